/*
 * Counts blocks or points towards a target, pays the reward once and decides when a popup is due.
 * The base versions of both progress methods do nothing and each kind overrides its own, so a
 * caller can send either event to either kind. An override caps the count at the target and then
 * calls ShowProgressPopup, which compares the new ratio with the last quarter shown.
 */
#include "game/progress/DailyChallenge.h"

#include <algorithm>
#include <cmath>

#include "game/progress/DailyReward.h"
#include "game/progress/Globals.h"

namespace pigmora {
namespace {

DailyChallenge::ProgressPopupShower& Shower() {
    static DailyChallenge::ProgressPopupShower shower;
    return shower;
}

std::string RewardDescription(const std::shared_ptr<DailyReward>& reward) {
    return reward ? reward->GetEventDescription() : std::string();
}

}  // namespace

void DailyChallenge::SetProgressPopupShower(ProgressPopupShower shower) {
    Shower() = std::move(shower);
}

std::string DailyChallenge::GetProgressText() const {
    return std::to_string(Progress()) + " / " + std::to_string(Target());
}

float DailyChallenge::ProgressRatio() const {
    if (Target() <= 0) {
        return 0.0f;
    }
    const float ratio = static_cast<float>(Progress()) / static_cast<float>(Target());
    return std::clamp(ratio, 0.0f, 1.0f);
}

void DailyChallenge::DoScoreProgress(int64_t) {}

void DailyChallenge::DoMatchProgress(CubeColor, bool) {}

bool DailyChallenge::EarnReward() {
    // Only a repeated claim is refused; whether the challenge is complete is for the caller to
    // check. The state changes before the credit, and a null reward still counts as claimed.
    if (state == State::EARNED) {
        return false;
    }
    state = State::EARNED;
    if (const auto& reward = GetReward()) {
        reward->EarnReward(Globals::Economy());
    }
    return true;
}

void DailyChallenge::ShowProgressPopup() {
    const float ratio = ProgressRatio();
    // A stored value is only trusted within [0, 1]: a huge negative one would otherwise ask
    // for millions of steps.
    const float shown =
        std::isfinite(progressDisplayed) ? std::clamp(progressDisplayed, 0.0f, 1.0f) : 0.0f;
    if (ratio < shown + PROGRESS_DISPLAY_INCREMENTS) {
        progressDisplayed = shown;
        return;
    }
    // Progress 30 of 100 from 0 gives floor(1.2) = 1 step: 0.25 is stored and one popup is due. A
    // jump to 80 then gives floor(2.2) = 2 steps, 0.75 and again one popup.
    const float steps = std::floor((ratio - shown) / PROGRESS_DISPLAY_INCREMENTS);
    progressDisplayed = shown + steps * PROGRESS_DISPLAY_INCREMENTS;
    // An object not owned by a shared_ptr locks to null: the crossing is recorded without a popup.
    if (auto self = weak_from_this().lock(); self && Shower()) {
        Shower()(self);
    }
}

std::shared_ptr<DailyChallenge> BlockChallenge::FreshCopy() const {
    return std::make_shared<BlockChallenge>(difficulty, color, isPowered, number, reward);
}

std::string BlockChallenge::GetEventDescription() const {
    return "Block" + GetNameForColor(color) + std::to_string(number) +
           (isPowered ? "Powered_" : "_") + RewardDescription(reward);
}

std::string BlockChallenge::GetDescription() const {
    return "Match " + std::to_string(number) + (isPowered ? " powered " : " ") +
           GetNameForColor(color) + " blocks.";
}

void BlockChallenge::DoMatchProgress(CubeColor blockColor, bool blockPowered) {
    // Powered blocks also count for an unpowered challenge. A negative stored count is taken as 0,
    // so the next match makes it 1.
    if (blockColor == color && (!isPowered || blockPowered) && progress < number) {
        progress = std::max(progress, 0) + 1;
    }
    progress = std::min(progress, number);
    ShowProgressPopup();
}

std::shared_ptr<DailyChallenge> ScoreChallenge::FreshCopy() const {
    return std::make_shared<ScoreChallenge>(difficulty, number, reward);
}

std::string ScoreChallenge::GetEventDescription() const {
    return "Score" + std::to_string(number) + "_" + RewardDescription(reward);
}

std::string ScoreChallenge::GetDescription() const {
    return "Score " + std::to_string(number) + " points.";
}

void ScoreChallenge::DoScoreProgress(int64_t score) {
    if (score > 0) {
        // Added in 64 bits and capped before narrowing: 450 plus 120 with a target of 500 gives
        // 570, stored as 500.
        const int64_t sum = static_cast<int64_t>(std::max(progress, 0)) + score;
        progress = static_cast<int32_t>(std::min<int64_t>(sum, number));
    }
    ShowProgressPopup();
}

}  // namespace pigmora
