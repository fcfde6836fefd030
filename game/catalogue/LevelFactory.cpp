/*
 * Holds the story in static members and answers look-ups by story number. The first use of
 * GetLevelList runs LoadLevels, which gives the file loader two callbacks: InitializeLevelGroups
 * builds the built-in story, and OnLoadComplete installs a list that was read. Such a list passes
 * through SetLevelGroups, which checks it whole before replacing anything. Look-ups count through
 * the groups in order, so a story number is a position and not the id a level carries.
 */
#include "game/catalogue/LevelFactory.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "engine/io/Log.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelGroup.h"
#include "game/catalogue/LevelTables.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelInfo.h"
#include "game/levels/SpawnInfo.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"
#include "game/levels/WinLoseGenerator.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"

namespace pigmora {

std::shared_ptr<FileSaveLoadHelper<LevelFactory::GroupList>> LevelFactory::FileHelper;
LevelFactory::GroupList LevelFactory::storyLevelGroupList;
int32_t LevelFactory::storyLevelCount = 0;

// An empty list means "not loaded yet", which is why Reset is enough to make the next call load
// again. The reference is to the live list, whose contents change when another list is installed;
// keep a shared_ptr to a group or level that must outlast that.
const LevelFactory::GroupList& LevelFactory::GetLevelList() {
    if (storyLevelGroupList.empty()) {
        LoadLevels();
    }
    return storyLevelGroupList;
}

void LevelFactory::Reset() {
    FileHelper.reset();
    storyLevelGroupList.clear();
    storyLevelCount = 0;
}

void LevelFactory::LoadLevels() {
    const GameState* gameState = Globals::GameState();
    // With no game state in memory, a default-constructed one supplies the name of the level data
    // in use.
    FileHelper = std::make_shared<FileSaveLoadHelper<GroupList>>(
        gameState != nullptr ? gameState->savedLevelData : GameState().savedLevelData);
    FileHelper->LoadDataFile("levelDataName", &LevelFactory::InitializeLevelGroups,
                             &LevelFactory::OnLoadComplete);
}

void LevelFactory::InitializeLevelGroups() {
    storyLevelCount = 0;
    storyLevelGroupList.clear();
    for (const LevelTables::StoryGroup& story : LevelTables::Story()) {
        auto group = std::make_shared<LevelGroup>();
        group->SetGroupName(story.name);
        // The id is made before the group is appended, so the list's size is this group's index:
        // the first becomes "levelGroup0".
        group->SetGroupId("levelGroup" + std::to_string(storyLevelGroupList.size()));
        for (std::shared_ptr<LevelImpl>& level : story.levels()) {
            AddStoryLevel(std::move(level), *group);
        }
        storyLevelGroupList.push_back(std::move(group));
    }
}

LevelFactory::GroupList LevelFactory::BuiltInLevelGroups() {
    GroupList story;
    // InitializeLevelGroups builds into the static list and clears it first, so the story in use
    // is parked in the local variable meanwhile. The second swap puts it back and leaves the new
    // groups in the local to be returned; the counter is restored the same way.
    std::swap(story, storyLevelGroupList);
    const int32_t count = storyLevelCount;
    InitializeLevelGroups();
    std::swap(story, storyLevelGroupList);
    storyLevelCount = count;
    return story;
}

void LevelFactory::AddStoryLevel(std::shared_ptr<LevelImpl> level, LevelGroup& group) {
    // The id is the count before it is raised, so numbering starts at 0 and carries on from one
    // group to the next.
    level->SetLevelId(storyLevelCount);
    group.AddLevel(std::move(level));
    ++storyLevelCount;
}

engine::Status LevelFactory::SetLevelGroups(GroupList groups) {
    auto refuse = [](const std::string& why) {
        engine::Debug::LogError("Level data refused: " + why);
        return engine::MakeError("level data refused: " + why);
    };
    if (groups.empty()) {
        return refuse("the list holds no level group");
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string where = "group " + std::to_string(g);
        if (!groups[g]) {
            return refuse(where + " is missing");
        }
        const auto& levels = groups[g]->GetLevels();
        if (levels.size() > LevelGroup::MAX_LEVELS) {
            return refuse(where + " holds " + std::to_string(levels.size()) + " levels");
        }
        for (size_t l = 0; l < levels.size(); ++l) {
            const std::string level = where + " level " + std::to_string(l);
            if (!levels[l]) {
                return refuse(level + " is missing");
            }
            if (auto st = levels[l]->Validate(); !st) {
                return refuse(level + ": " + st.GetError().message);
            }
        }
    }
    // Reached only when every group and level has passed, so a fault in the last level still
    // leaves the old story in place.
    storyLevelGroupList = std::move(groups);
    return {};
}

void LevelFactory::OnLoadComplete(GroupList groups, const std::string& fileName) {
    // The file name is stored only for an accepted list; otherwise the next LoadLevels would be
    // pointed at a file that had just been refused.
    if (!SetLevelGroups(std::move(groups))) {
        return;
    }
    if (GameState* gameState = Globals::GameState()) {
        gameState->savedLevelData = fileName;
    }
}

std::shared_ptr<LevelImpl> LevelFactory::FindLevel(int32_t storyLevel) {
    // The 64-bit sum keeps start + count from overflowing. With groups of nine and eight levels,
    // number 11 misses the first range (0 to 8), start becomes 9, and 11 - 9 gives index 2 of the
    // second group. Negative numbers fall below every range and give null.
    int64_t start = 0;
    for (const auto& group : GetLevelList()) {
        const auto count = static_cast<int64_t>(group->GetLevels().size());
        if (storyLevel >= start && storyLevel < start + count) {
            return group->GetLevels()[static_cast<size_t>(storyLevel - start)];
        }
        start += count;
    }
    return nullptr;
}

// The same walk as FindLevel. A group without levels spans no numbers, so it is never the answer.
std::shared_ptr<LevelGroup> LevelFactory::FindLevelGroup(int32_t storyLevel) {
    int64_t start = 0;
    for (const auto& group : GetLevelList()) {
        const auto count = static_cast<int64_t>(group->GetLevels().size());
        if (storyLevel >= start && storyLevel < start + count) {
            return group;
        }
        start += count;
    }
    return nullptr;
}

std::shared_ptr<LevelImpl> LevelFactory::GetLevel(int32_t levelNum) {
    auto level = FindLevel(levelNum);
    if (!level) {
        engine::Debug::LogError("Didn't find story level: " + std::to_string(levelNum));
    }
    return level;
}

bool LevelFactory::HasLevel(int32_t level) {
    return FindLevel(level) != nullptr;
}

std::shared_ptr<LevelImpl> LevelFactory::CreateLevel(
    const LevelInfo& levelInfo, const SpawnInfo& spawnInfo,
    const WinLoseGenerator& winLoseGenerator, std::shared_ptr<BlockGenerator> blockGenerator) {
    auto level = levelInfo.InitLevel();
    spawnInfo.ApplyToLevel(*level);
    auto conditions = winLoseGenerator.GetWinConditions();
    // The generator is attached while the conditions are still held here; the next statement moves
    // them into the level.
    conditions->SetBlockGenerator(std::move(blockGenerator));
    level->SetWinLoseConditions(std::move(conditions));
    return level;
}

LevelFactory::GroupList LevelFactory::GetSpecialModeLevels() {
    return LevelTables::SpecialModes();
}

}  // namespace pigmora
