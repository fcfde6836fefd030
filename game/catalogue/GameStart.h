#pragma once
// The game's own start before a level is chosen, and the two ways to start a level by name
// from outside the menus (the `--level` and `--mode` options).

#include <cstdint>
#include <string_view>

#include "engine/io/Result.h"

namespace pigmora {

class GameStart {
  public:
    // What the menu runs when it starts: the saved progress is loaded when none is in memory,
    // the online services are asked to start (their dependency check, then the configuration
    // fetch) and the daily challenges are set up for the day.
    static void RunMenuStart();

    // Makes story level `levelNum` (numbered across the groups from 0) the current level
    // through LevelSelectManager::GoToLevel, whatever its group's unlock state. A number no
    // group holds is an error naming the story's range.
    static engine::Status StartStoryLevel(int32_t levelNum);
    // The same for the special-mode level of a type and a layout, by their enumeration names
    // (Survivor SIX, TimeAttack THREE_L).
    static engine::Status StartSpecialMode(std::string_view type, std::string_view layout);
};

}  // namespace pigmora
