#pragma once
// The special-mode selection: one page per mode (Survivor, Time Attack, Time Challenge) with
// one button per sucker layout. A layout not yet unlocked shows its lock, which offers it for
// gold. The leaderboard button opens the game services' leaderboards, or asks the player to
// sign in first. Layout buttons are named "Layout" and the layout's text ("Layout3L").

#include <memory>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"
#include "game/catalogue/LevelFactory.h"
#include "game/ui/PageableContainer.h"

namespace pigmora {

class LevelGroup;
class LevelImpl;

class LeaderboardLevelSelectComponent : public PageableContainer<std::shared_ptr<LevelGroup>> {
  public:
    const engine::Template* levelSelectButton = nullptr;
    engine::Handle<engine::ui::Button> leftArrow;
    engine::Handle<engine::ui::Button> rightArrow;
    engine::Handle<engine::UIText> headerText;
    engine::Handle<engine::GameObject> levelButtonPanel;

    void Start() override;
    void OnViewShown();
    void ShowLeaderboards();
    void SetUpPanel() override;

    // "8", "6", "4", "3L", "3R", "2", or "?" for another layout.
    static std::string GetLevelDisplayName(const LevelImpl& level);
    // The type's name then the layout's: "Survivor8", "TimeAttack3L".
    static std::string UnlockIdOf(const LevelImpl& level);
    // "TimeAttack with 3L suckers".
    static std::string ToUnlockName(const LevelImpl& level);

  private:
    void AddChallengeLevel(const std::shared_ptr<LevelImpl>& level);
    void OpenChallengeBuyScreen(const std::shared_ptr<LevelImpl>& level);
    engine::ui::Button* CreateButton(const std::string& text, std::function<void()> onClick);
};

}  // namespace pigmora
