#pragma once
// The level catalogue: the story as an ordered list of level groups, numbered 0, 1, 2, ...
// across the groups in order, and the special-mode levels made on request. The story comes
// from the level-data file when one is on the device, else from the built-in catalogue
// (ten groups, 82 levels). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "game/core/ColorMap.h"

namespace pigmora {

class BlockGenerator;
template <typename T>
class FileSaveLoadHelper;
class LevelGroup;
class LevelImpl;
class LevelInfo;
class SpawnInfo;
class WinLoseGenerator;

class LevelFactory {
  public:
    using GroupList = std::vector<std::shared_ptr<LevelGroup>>;

    // Loader of the level-data file.
    static std::shared_ptr<FileSaveLoadHelper<GroupList>> FileHelper;

    // The story; loaded on first use.
    static const GroupList& GetLevelList();
    // Fills the story: the level-data file named by "levelDataName" when it is on the device
    // and passes its check, else the one in use, else the built-in catalogue (while the named
    // file is downloaded; it replaces the story once it has arrived and passed its check).
    static void LoadLevels();
    // Replaces the story by a list handed in (a level-data file that was read). A list that
    // cannot be played (no group, a missing level, more than nine levels in a group, a level
    // that fails its own check) is refused with a logged error and the story stays as it was.
    // Levels keep the LevelIds they carry.
    static engine::Status SetLevelGroups(GroupList groups);
    // The loader's completion: the list becomes the story and, once it is in place, the
    // file's name is remembered as the level data in use.
    static void OnLoadComplete(GroupList groups, const std::string& fileName);

    // Story level by number; logs "Didn't find story level: N" and answers none when no group
    // holds the number.
    static std::shared_ptr<LevelImpl> GetLevel(int32_t levelNum);
    static std::shared_ptr<LevelGroup> FindLevelGroup(int32_t storyLevel);
    static bool HasLevel(int32_t level);

    // Assembles a level from the builder records; `blockGenerator` may be unset.
    static std::shared_ptr<LevelImpl> CreateLevel(const LevelInfo& levelInfo,
                                                  const SpawnInfo& spawnInfo,
                                                  const WinLoseGenerator& winLoseGenerator,
                                                  std::shared_ptr<BlockGenerator> blockGenerator);

    // "Survivor", "Time Attack" and "Time Challenge", six levels each in the layout order
    // SIX, EIGHT, FOUR, THREE_L, THREE_R, TWO; new objects on every call.
    static GroupList GetSpecialModeLevels();
    // The built-in story as new objects, numbered from 0, whatever the story in use is (the
    // level tools export it).
    static GroupList BuiltInLevelGroups();

    // The catalogue's spawn palettes, each a new array on every read.
    static ColorArrayRef BRYArray();
    static ColorArrayRef BRYGArray();
    static ColorArrayRef BRYPArray();
    static ColorArrayRef BRYGPArray();
    static ColorArrayRef BRYPGOArray();
    static ColorArrayRef BRYPGOWArray();
    // The extra colour first, then BLUE, RED, YELLOW: an extra primary spawns twice as often.
    static ColorArrayRef GetExtraBRYArray(CubeColor extraColor);

    // No story and no loader until the next use (a new run).
    static void Reset();

  private:
    static void InitializeLevelGroups();
    static void AddStoryLevel(std::shared_ptr<LevelImpl> level, LevelGroup& group);
    static std::shared_ptr<LevelImpl> FindLevel(int32_t storyLevel);

    static GroupList storyLevelGroupList;
    // Next story number to hand out while the built-in catalogue is built.
    static int32_t storyLevelCount;
};

}  // namespace pigmora
