#pragma once
// Levels to and from their stored records, as the level-data file holds them. Objects shared in
// memory (a level's two point maps, one conditions object used twice) are one record in the
// file and come back shared. The file's outer list belongs to whoever owns the groups.

#include <memory>
#include <string>
#include <utility>

#include "engine/io/Result.h"
#include "engine/nrbf/OrderedMap.h"
#include "game/progress/StoredRecords.h"

namespace pigmora {

class BlockGenerator;
class LevelImpl;
class WinLoseConditions;

// Keeps objects shared in both directions: one stored record per object and back.
struct RecordSharing {
    // An open table: a long level-data file has a dozen objects per level.
    engine::nrbf::OrderedMap<const void*, std::shared_ptr<void>> seen;

    template <typename To, typename From, typename Make>
    std::shared_ptr<To> Once(const From* from, Make&& make) {
        if (from == nullptr) {
            return nullptr;
        }
        auto it = seen.find(from);
        if (it != seen.end()) {
            return std::static_pointer_cast<To>(it->second);
        }
        std::shared_ptr<To> made = make();
        seen.emplace(from, made);
        return made;
    }
    // The same for an object held by shared pointers. One that this pointer alone holds is in
    // no other slot, and is made without a look-up. What it buys: the table keeps only the
    // objects that are shared (a few per file, not a dozen objects per level), so a long
    // level-data file no longer fills and rehashes a table of every object it holds.
    template <typename To, typename From, typename Make>
    std::shared_ptr<To> Once(const std::shared_ptr<From>& from, Make&& make) {
        if (from != nullptr && from.use_count() == 1) {
            return make();
        }
        return Once<To>(from.get(), std::forward<Make>(make));
    }
};

std::shared_ptr<stored::LevelImpl> ToStoredLevel(const std::shared_ptr<LevelImpl>& level,
                                                 RecordSharing& sharing);

// Reading level records: a null member takes the value a new record has; what cannot be
// represented (an empty slot in a list of blocks or bands) is kept as the first error.
struct LevelRecordReader {
    RecordSharing sharing;
    std::string error;

    std::shared_ptr<LevelImpl> Level(const std::shared_ptr<stored::LevelImpl>& s);
    std::shared_ptr<WinLoseConditions> Conditions(
        const std::shared_ptr<stored::WinLoseConditions>& s);
    std::shared_ptr<BlockGenerator> Generator(const std::shared_ptr<stored::BlockGenerator>& s);
    void Fail(std::string why);
};

// Whether a level read from a data file can be played: requirements and spawn colours, every
// colour, layout, type, spawn place, tutorial and pattern a known value, every starting block
// inside the grid, every pattern's palette usable, every number finite. `where` leads the
// error's message.
engine::Status CheckLevelRecord(const LevelImpl& level, const std::string& where);

}  // namespace pigmora
