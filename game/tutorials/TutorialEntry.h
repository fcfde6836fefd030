#pragma once
// One in-level tutorial: it watches the field, pauses the game to explain something, and ends
// when the player taps the highlighted spot. The level play controller drives it every frame.

#include <vector>

namespace engine {
class GameObject;
}

namespace pigmora {

class SuckerScript;

class TutorialEntry {
  public:
    virtual ~TutorialEntry() = default;
    virtual void Init() = 0;
    virtual bool ShouldTrigger(const std::vector<engine::GameObject*>& colorBlocks,
                               const std::vector<SuckerScript*>& suckers) = 0;
    virtual void Trigger(engine::GameObject* tutorialText, engine::GameObject* tutorialMask,
                         engine::GameObject* interactionIndicator) = 0;
    // True once, in the frame in which an active tutorial is ended by the player's touch.
    virtual bool IsDone() = 0;
};

}  // namespace pigmora
