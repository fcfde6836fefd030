#pragma once
// The achievements screen: every achievement of the game services with its name, what it asks
// for, whether it is unlocked and, for the incremental ones, the steps reached. Ten to a page,
// paged like the level selections. The options view's achievements button opens it through
// Open(), which asks the player to sign in first when nobody is.

#include <string>
#include <vector>

#include "engine/render/UI.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"
#include "game/ui/PageableContainer.h"
#include "sdk/GameServices.h"

namespace pigmora {

class AchievementsView : public PageableContainer<std::vector<sdk::AchievementState>> {
  public:
    static constexpr const char* SHOW_EVENT = "GoToAchievements";
    static constexpr size_t PER_PAGE = 10;

    const engine::Template* achievementRow = nullptr;
    engine::Handle<engine::ui::Button> leftArrow;
    engine::Handle<engine::ui::Button> rightArrow;
    engine::Handle<engine::UIText> headerText;
    engine::Handle<engine::UIText> summaryText;
    engine::Handle<engine::GameObject> rowPanel;

    // Signed in: shows this view; otherwise the sign-in popup.
    static void Open();

    void OnViewShown();
    void SetUpPanel() override;
    // Fills the view from the platform's answer (also used by tests).
    void Show(sdk::ServiceStatus status, const std::vector<sdk::AchievementState>& achievements);

    // "Unlocked", "12 / 50" or "Locked".
    static std::string StateText(const sdk::AchievementState& achievement);

  private:
    // Bumped by every request, so that only the newest answer fills the view.
    uint64_t request = 0;
};

}  // namespace pigmora
