#pragma once
// The leaderboards screen: pick a special mode and a sucker layout, see the player's best on
// that board (with its rank) and the board's top ten from the game services. Survivor and
// Time Challenge boards hold milliseconds and show seconds; Time Attack holds points. The
// special-mode selection's leaderboard button opens it through Open(), which asks the player
// to sign in first when nobody is.

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"
#include "game/levels/LevelInterface.h"
#include "sdk/GameServices.h"

namespace pigmora {

class LeaderboardsView : public engine::Component {
  public:
    static constexpr const char* SHOW_EVENT = "GoToLeaderboards";
    static constexpr int32_t TOP_COUNT = 10;

    const engine::Template* leaderboardRow = nullptr;
    engine::Handle<engine::UIText> boardTitle;
    engine::Handle<engine::UIText> playerBest;
    engine::Handle<engine::GameObject> rowPanel;
    // Buttons of the three modes and the six layouts, in the order of the pick methods.
    engine::Handle<engine::GameObject> modeButtons;
    engine::Handle<engine::GameObject> layoutButtons;

    // Signed in: shows this view; otherwise the sign-in popup.
    static void Open();

    void OnViewShown();
    void PickSurvivor() { Pick(LevelInterface::Type::Survivor, layout); }
    void PickTimeChallenge() { Pick(LevelInterface::Type::TimeChallenge, layout); }
    void PickTimeAttack() { Pick(LevelInterface::Type::TimeAttack, layout); }
    void PickEight() { Pick(type, LevelInterface::SuckerLayout::EIGHT); }
    void PickSix() { Pick(type, LevelInterface::SuckerLayout::SIX); }
    void PickFour() { Pick(type, LevelInterface::SuckerLayout::FOUR); }
    void PickThreeL() { Pick(type, LevelInterface::SuckerLayout::THREE_L); }
    void PickThreeR() { Pick(type, LevelInterface::SuckerLayout::THREE_R); }
    void PickTwo() { Pick(type, LevelInterface::SuckerLayout::TWO); }
    void Pick(LevelInterface::Type type, LevelInterface::SuckerLayout layout);

    // Fills the view from the platform's answer (also used by tests).
    void Show(sdk::ServiceStatus status, const sdk::LeaderboardScores& scores);

    // A board's value as the player reads it: "73.500 s" for the timed modes, "614" for
    // Time Attack.
    static std::string FormatScore(LevelInterface::Type type, int64_t value);
    LevelInterface::Type Type() const { return type; }
    LevelInterface::SuckerLayout Layout() const { return layout; }

  private:
    void MarkPicked();

    LevelInterface::Type type = LevelInterface::Type::Survivor;
    LevelInterface::SuckerLayout layout = LevelInterface::SuckerLayout::SIX;
    // Bumped by every request, so that only the newest answer fills the view.
    uint64_t request = 0;
};

}  // namespace pigmora
