#pragma once
// The daily challenges: clear a number of blocks of one colour (optionally powered), or score
// a number of points. They are kept in the challenge catalogue and, once drawn for a day,
// inside the saved daily-challenge manager; the day's copies count progress from every level
// and report each quarter of it with a popup.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/core/CubeColor.h"

namespace pigmora {

class DailyReward;

class DailyChallenge : public std::enable_shared_from_this<DailyChallenge> {
  public:
    enum class Difficulty : int32_t { EASY = 0, MEDIUM = 1, HARD = 2 };
    enum class State : int32_t { IN_PROGRESS = 0, EARNED = 1, LOCKED = 2 };

    // Progress popups are shown at each crossing of a quarter.
    static constexpr float PROGRESS_DISPLAY_INCREMENTS = 0.25f;

    // Shows the "ChallengeProgress" popup for a challenge; the menu's screens install it (the
    // challenge itself knows no views). Without one, crossings are only recorded.
    using ProgressPopupShower = std::function<void(const std::shared_ptr<DailyChallenge>&)>;
    static void SetProgressPopupShower(ProgressPopupShower shower);

    explicit DailyChallenge(Difficulty difficulty = Difficulty::EASY) : difficulty(difficulty) {}
    virtual ~DailyChallenge() = default;

    // Progress counted so far and its target, whatever the kind.
    virtual int32_t Progress() const = 0;
    virtual int32_t Target() const = 0;
    virtual const std::shared_ptr<DailyReward>& GetReward() const = 0;
    // A new challenge like this one, as a day's pick starts it: no progress, in progress, no
    // popup shown. The reward is shared (rewards hold no state).
    virtual std::shared_ptr<DailyChallenge> FreshCopy() const = 0;

    // The analytics id of the claimed challenge: "Block" + colour + number + "_" or "Powered_"
    // + the reward's event description; "Score" + number + "_" + the reward's.
    virtual std::string GetEventDescription() const = 0;
    // "Match 25 powered blue blocks.", "Score 500 points."
    virtual std::string GetDescription() const = 0;
    // "12 / 100"
    std::string GetProgressText() const;
    // progress / target within [0, 1]; 0 for a target that is not positive.
    float ProgressRatio() const;
    virtual void DoScoreProgress(int64_t score);
    virtual void DoMatchProgress(CubeColor color, bool isPowered);
    // A target that is not positive is never complete (no reward for nothing).
    bool IsComplete() const { return Target() > 0 && Progress() >= Target(); }
    // Claims the reward once: the state becomes EARNED and the reward goes to the economy.
    // Answers whether it was credited now.
    bool EarnReward();

    // The progress ratio up to which progress popups have been shown.
    float ProgressDisplayed() const { return progressDisplayed; }
    void SetProgressDisplayed(float value) { progressDisplayed = value; }

    Difficulty difficulty = Difficulty::EASY;
    State state = State::IN_PROGRESS;

  protected:
    // After progress: one popup when the ratio has crossed one or more quarters since the last.
    void ShowProgressPopup();

  private:
    float progressDisplayed = 0;
};

class BlockChallenge final : public DailyChallenge {
  public:
    BlockChallenge() = default;
    BlockChallenge(Difficulty difficulty, CubeColor color, bool isPowered, int32_t number,
                   std::shared_ptr<DailyReward> reward)
        : DailyChallenge(difficulty),
          color(color),
          isPowered(isPowered),
          number(number),
          reward(std::move(reward)) {}

    int32_t Progress() const override { return progress; }
    int32_t Target() const override { return number; }
    const std::shared_ptr<DailyReward>& GetReward() const override { return reward; }
    std::shared_ptr<DailyChallenge> FreshCopy() const override;
    std::string GetEventDescription() const override;
    std::string GetDescription() const override;
    // Counts a cleared block of this colour; a powered-only challenge ignores unpowered ones.
    void DoMatchProgress(CubeColor color, bool isPowered) override;
    CubeColor GetColor() const { return color; }

    CubeColor color = CubeColor::BLUE;
    // Only powered blocks count.
    bool isPowered = false;
    int32_t number = 0;
    int32_t progress = 0;
    std::shared_ptr<DailyReward> reward;
};

class ScoreChallenge final : public DailyChallenge {
  public:
    ScoreChallenge() = default;
    ScoreChallenge(Difficulty difficulty, int32_t number, std::shared_ptr<DailyReward> reward)
        : DailyChallenge(difficulty), number(number), reward(std::move(reward)) {}

    int32_t Progress() const override { return progress; }
    int32_t Target() const override { return number; }
    const std::shared_ptr<DailyReward>& GetReward() const override { return reward; }
    std::shared_ptr<DailyChallenge> FreshCopy() const override;
    std::string GetEventDescription() const override;
    std::string GetDescription() const override;
    // Adds one award of points, capped at the target; awards that are not positive add nothing.
    void DoScoreProgress(int64_t score) override;

    int32_t number = 0;
    int32_t progress = 0;
    std::shared_ptr<DailyReward> reward;
};

}  // namespace pigmora
