#pragma once
// The level-data file ("levelData.ld"): the story's groups with their levels, in the form the
// save files use (SaveFormat.h), and the whole-file check a downloaded one passes before it
// replaces the story.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/Result.h"
#include "game/catalogue/LevelFactory.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/StoredRecords.h"

namespace pigmora {

class LevelDataFormat {
  public:
    using Bytes = std::vector<uint8_t>;
    using ByteSpan = std::span<const uint8_t>;

    static engine::Result<Bytes> Write(const LevelFactory::GroupList& levelData);
    // Decoding only; a list read from a data file is checked by DataFileFormat below.
    static engine::Result<LevelFactory::GroupList> Read(ByteSpan bytes);
    // The same within other bounds than a downloaded file's 16 MB (a tool reading a long file of
    // its own making).
    static engine::Result<LevelFactory::GroupList> Read(ByteSpan bytes,
                                                        const engine::nrbf::ReadLimits& limits);
    // The records themselves, for tests and tools that need files of unusual shape.
    static stored::LevelGroupList ToStored(const LevelFactory::GroupList& levelData);
};

template <>
struct DataFileFormat<LevelFactory::GroupList> {
    static engine::Result<LevelFactory::GroupList> Read(std::span<const uint8_t> bytes);
};

// Whether a level-data list can replace the story: at least one group, each with one to nine
// levels, every level passing CheckLevelRecord. Levels keep their stored ids; one that differs
// from its story number is logged, not refused.
engine::Status CheckLevelData(const LevelFactory::GroupList& levelData);

}  // namespace pigmora
