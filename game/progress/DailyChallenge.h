#pragma once
// The daily challenges' records: clear a number of blocks of one colour (optionally powered),
// or score a number of points. They are kept in the challenge catalogue and, once drawn for a
// day, inside the saved daily-challenge manager. The rules that make progress and show it
// belong to the daily challenges; these are the records the files keep.

#include <cstdint>
#include <memory>

#include "game/core/CubeColor.h"

namespace pigmora {

class DailyReward;

class DailyChallenge {
  public:
    enum class Difficulty : int32_t { EASY = 0, MEDIUM = 1, HARD = 2 };
    enum class State : int32_t { IN_PROGRESS = 0, EARNED = 1, LOCKED = 2 };

    // Progress popups are shown at each crossing of a quarter.
    static constexpr float PROGRESS_DISPLAY_INCREMENTS = 0.25f;

    explicit DailyChallenge(Difficulty difficulty = Difficulty::EASY) : difficulty(difficulty) {}
    virtual ~DailyChallenge() = default;

    // Progress counted so far and its target, whatever the kind.
    virtual int32_t Progress() const = 0;
    virtual int32_t Target() const = 0;
    virtual const std::shared_ptr<DailyReward>& GetReward() const = 0;

    // The progress ratio up to which progress popups have been shown.
    float ProgressDisplayed() const { return progressDisplayed; }
    void SetProgressDisplayed(float value) { progressDisplayed = value; }

    Difficulty difficulty = Difficulty::EASY;
    State state = State::IN_PROGRESS;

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

    int32_t number = 0;
    int32_t progress = 0;
    std::shared_ptr<DailyReward> reward;
};

}  // namespace pigmora
