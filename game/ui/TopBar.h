#pragma once
// The bar along the top of the menu views: the player's gold (kept current every frame, so a
// purchase in any popup shows within a frame), the announcement button (usable while an
// announcement is configured) and the daily-challenge button (pulsing while the challenges
// have something new). Views initialise it again each time they are shown.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/View.h"

namespace pigmora {

class TopBar : public engine::Component {
  public:
    engine::Handle<engine::UIText> GoldAmount;
    engine::Handle<engine::ui::Button> AnnouncementButton;
    engine::Handle<engine::ui::Button> DailyChallengeButton;
    bool Initialized = false;

    void Initialize();
    // The challenge and login-reward views have no use for the challenge button. The views
    // share one bar, so a view hides it only while it is shown itself.
    void HideDailyChallengeFor(const engine::GameObject* view);
    // Hides it with no view to bring it back (a layout's call).
    void HideDailyChallenge();

    void Update() override;

    // The top bar of a view: the one below the view's parent (the bar the views share).
    static TopBar* FindFor(const engine::GameObject* view);

  private:
    void ShowDailyChallenge();

    bool dailyPulsing = false;
    // The view the challenge button is hidden for.
    engine::Handle<engine::ui::View> dailyHiddenFor;
};

}  // namespace pigmora
