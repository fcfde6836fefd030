#pragma once
// The daily login rewards in the menu: one item per day of the login schedule. Days before
// today are collected, today's waits to be collected (its button pulses) unless it already
// was, later days are locked. Collecting credits the reward once a day.

#include <cstdint>
#include <memory>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"

namespace pigmora {

class DailyReward;

class DailyLoginItem : public engine::Component {
  public:
    enum class DailyLoginRewardState : int32_t { EARNED = 0, AVAILABLE = 1, LOCKED = 2 };

    engine::Handle<engine::UIText> DayLabel;
    engine::Handle<engine::UIText> RewardAmount;
    engine::Handle<engine::GameObject> RewardImage;
    engine::Handle<engine::ui::Button> RewardButton;
    engine::Handle<engine::GameObject> Highlight;

    void Initialize(int32_t dayCount, std::shared_ptr<DailyReward> rewardItem,
                    DailyLoginRewardState state, bool isToday);
    // Collects today's reward; other days do nothing.
    void OnClickReward();
    void FadeCompleted();

    DailyLoginRewardState State() const { return state; }

    // The state of day `day` when today is `today` of the schedule.
    static DailyLoginRewardState StateOf(size_t day, size_t today, bool acceptedToday);

    void Start() override;

  private:
    std::shared_ptr<DailyReward> reward;
    DailyLoginRewardState state = DailyLoginRewardState::LOCKED;
    bool listenerAdded = false;
};

class DailyLoginView : public engine::Component {
  public:
    static constexpr const char* ITEM_NAME = "Day";

    engine::Handle<engine::GameObject> RewardPanel;
    const engine::Template* DailyLoginRewardPrototype = nullptr;

    void OnViewShown();
    void SetUpLoginRewards();
};

}  // namespace pigmora
