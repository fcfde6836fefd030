#pragma once
// Level groups as one readable JSON document, for the people who design levels: what
// `pigmora-data levels export|build|check` read and write.
//
// The document is {"groups": [{"groupId", "groupName", "unlockPrice", "levels": [...]}]}, each
// level in the form of `--level-file` (LevelJson) with its "LevelId". `unlockPrice` is the
// group's built-in price in gold (null for the first group, which is always open); it is shown
// for the designer and not stored in the level-data file, whose prices come from remote
// configuration.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "game/catalogue/LevelFactory.h"

namespace pigmora::data {

using LevelsJson = nlohmann::ordered_json;

LevelsJson ExportLevels(const LevelFactory::GroupList& groups);
// Reads a document; the first fault is an error naming its path.
engine::Result<LevelFactory::GroupList> ImportLevels(const LevelsJson& document);

// One fault of a level: `level` says which (its group, index and LevelId), `path` the member.
struct LevelFinding {
    std::string level;
    std::string path;
    std::string message;

    std::string Describe() const;
};

// Every fault of every level, as the game's loader sees them and beyond: unknown names, no
// spawn colour, starting blocks outside the grid or above the lose height, palettes a pattern
// cannot use, tutorials whose suckers the layout lacks, star conditions that every win meets,
// duplicate LevelIds. An empty list means the levels are sound.
std::vector<LevelFinding> CheckLevels(const LevelsJson& document);
std::vector<LevelFinding> CheckLevels(const LevelFactory::GroupList& groups);

}  // namespace pigmora::data
