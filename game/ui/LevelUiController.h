#pragma once
// The HUD of a level: score, time, the level's name and one progress display per requirement,
// kept up to date from the gameplay event bus. It is rebuilt when it first runs and whenever
// the layout sends "SetupLevelUi".

#include <string>
#include <vector>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/UIEvents.h"

namespace pigmora {

class IWinConditionDisplay;
class WinLoseConditions;

class LevelUiController : public engine::Component {
  public:
    static constexpr const char* SETUP_EVENT = "SetupLevelUi";

    const engine::Template* matchWinConditionTemplate = nullptr;
    const engine::Template* scoreWinConditionTemplate = nullptr;
    engine::Handle<engine::UIText> time;
    engine::Handle<engine::UIText> scoreText;
    engine::Handle<engine::GameObject> winConditionsContainer;
    engine::Handle<engine::UIText> levelName;
    // The displays of the latest build, in build order.
    std::vector<engine::Handle<engine::Component>> winConditionDisplays;
    // Each one's display interface, found once when built: the cross-cast is a search of the
    // type's bases, and the displays are visited every frame.
    std::vector<IWinConditionDisplay*> displayInterfaces;
    int lastTime = 0;

    void Start() override;
    void OnDestroy() override;

    // Rebuilds the HUD for the current level.
    void ViewShown();
    void SetupLevelUi(const std::string& message);
    void SetupWinConditions(engine::GameObject* container, bool inLevel);

    void OnScore(int score);
    void OnTimeChange(int timeValue);
    void OnStateChanged(WinLoseConditions& currentState);

    // The live displays of the latest build.
    std::vector<IWinConditionDisplay*> Displays() const;

  private:
    // The live displays, in order (a destroyed or foreign component is passed over).
    template <typename F>
    void ForEachDisplay(F visit) const;

    engine::UIListenerId setupListener = 0;
    bool subscribed = false;
};

}  // namespace pigmora
