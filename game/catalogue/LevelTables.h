#pragma once
// The built-in catalogue as data: the story groups in their order and the special modes. Kept
// apart from the factory so that editing a level never touches the code that loads them.

#include <memory>
#include <span>
#include <vector>

#include "game/catalogue/LevelFactory.h"

namespace pigmora {

class LevelImpl;

namespace LevelTables {

struct StoryGroup {
    const char* name;
    // New level objects on every call, without story numbers (the factory numbers them).
    std::vector<std::shared_ptr<LevelImpl>> (*levels)();
};

// The ten story groups, in order.
std::span<const StoryGroup> Story();
// "Survivor", "Time Attack" and "Time Challenge", six levels each; new objects on every call.
LevelFactory::GroupList SpecialModes();

}  // namespace LevelTables
}  // namespace pigmora
