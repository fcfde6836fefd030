#pragma once
// The daily challenges in the menu: one item per challenge of the day (its task, its progress,
// its reward, a button that collects a completed one and, on a locked or collected slot, a
// button that offers a video for a new or unlocked challenge), the button to the login
// rewards, and the popup that reports progress during play.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"

namespace pigmora {

class DailyChallenge;

class ChallengeItemDisplay : public engine::Component {
  public:
    engine::Handle<engine::UIText> ChallengeTitle;
    engine::Handle<engine::UIText> ProgressText;
    engine::Handle<engine::UIText> RewardAmount;
    engine::Handle<engine::GameObject> ChallengeImage;
    engine::Handle<engine::GameObject> RewardImage;
    engine::Handle<engine::ui::Button> RewardButton;
    engine::Handle<engine::ui::Button> TriggerAdButton;

    void Initialize(std::shared_ptr<DailyChallenge> challenge, bool allowInteraction);
    // Collects a complete challenge still in progress; anything else does nothing.
    void OnClickReward();
    // Offers the slot video, or says that none is available.
    void HandleAdButtonClicked();
    void UserConfirmShowAd();
    // The ad network's word that the video was watched: acted on in the next frame.
    void HandleRewardBasedVideoRewarded();
    void DoHandleReward();
    void FadeCompleted();
    void NoFade();

    const std::shared_ptr<DailyChallenge>& Challenge() const { return challenge; }
    bool AllowsInteraction() const { return allowInteraction; }

    void Start() override;
    void Update() override;

  private:
    // The collect and video buttons as the challenge's state and progress allow.
    void ShowButtons();

    // Held, not owned in spirit: the manager's list decides; holding keeps an item whose
    // challenge was replaced from pointing at nothing.
    std::shared_ptr<DailyChallenge> challenge;
    bool allowInteraction = true;
    bool listenersAdded = false;
    engine::Handle<engine::GameObject> m_uiPopup;
    // Set by the video's reward, taken up by the next frame.
    std::atomic<bool> doRewardUpdate{false};
};

class ChallengeView : public engine::Component {
  public:
    static constexpr const char* ITEM_NAME = "Challenge";

    engine::Handle<engine::GameObject> ChallengeDisplayList;
    const engine::Template* DailyChallengeDisplayPrototype = nullptr;
    engine::Handle<engine::ui::Button> DailyLoginButton;

    void OnViewShown();
    void SetupChallengeView();
    // A list drawn again while the view is shown (the first activation of the configuration)
    // is shown at once: the items would otherwise act on challenges the day no longer has.
    void Update() override;

  private:
    uint32_t shownDraws = 0;
};

class ProgressPopup : public engine::Component {
  public:
    static constexpr const char* TEMPLATE_NAME = "ChallengeProgressPopup";
    static constexpr const char* POPUP_NAME = "ChallengeProgress";
    // A notice during play: it closes itself after this long (real time).
    static constexpr float SHOW_SECONDS = 2.5f;

    engine::Handle<pigmora::ChallengeItemDisplay> ChallengeItemDisplay;

    void Initialize(std::shared_ptr<DailyChallenge> challenge);
    void Update() override;

    // Makes the popup for a challenge and hands it to the popup queue; installed as the
    // challenges' popup shower.
    static void Show(const std::shared_ptr<DailyChallenge>& challenge);

  private:
    std::shared_ptr<DailyChallenge> dailyChallenge;
    float shownFor = 0.0f;
};

}  // namespace pigmora
