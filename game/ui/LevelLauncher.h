#pragma once
// The menu's way into a level until the menu screens arrive: the big play button starts the
// player's next story level (level 0 for a new player) through the level select, which sends
// the UI event that opens the level scene; the win view's next button starts the level after
// the one just played.

#include "engine/scene/Component.h"

namespace pigmora {

class LevelLauncher : public engine::Component {
  public:
    void PlayStory();
    void PlayStoryLevel(int levelNum);
    void PlayNext();
};

}  // namespace pigmora
