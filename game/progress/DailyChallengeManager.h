#pragma once
// The player's daily-challenge state, saved inside the progress record: the day's challenges,
// the day of the last visit, the login streak and whether today's login reward was claimed.
// The first set-up of a calendar day draws the day's list from the challenge catalogue; the
// manager then counts cleared blocks and awarded points of every level toward it. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Random.h"
#include "game/core/CubeColor.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DateTimes.h"

namespace pigmora {

class DailyChallengeManager {
  public:
    using ChallengeList = std::vector<std::shared_ptr<DailyChallenge>>;

    // The jump list used when the configured one cannot be read.
    static constexpr const char* DEFAULT_DIFFICULTY_JUMPS = "18,36,45,58,72,100";
    // Bounds on the configured slot count: a challenge row each must fit the view.
    static constexpr int32_t MAX_CHALLENGE_SLOTS = 6;

    DailyChallengeManager() = default;
    // Listeners point at this object, so it is neither copied nor moved.
    DailyChallengeManager(const DailyChallengeManager&) = delete;
    DailyChallengeManager& operator=(const DailyChallengeManager&) = delete;
    ~DailyChallengeManager();

    // The daily set-up, run when the menu starts and when a merged record hands its manager
    // over: on a new calendar day it counts the streak, draws the day's list, clears the
    // accepted flag and saves.
    void Initialize();
    // The day's list, set up first when there is none; null without catalogue data.
    const ChallengeList* GetCurrentChallenges();
    // Swaps an earned challenge for a new one of its difficulty, never one equal to it or to
    // another of today's. The new one is appended and answered; with nothing eligible the slot
    // keeps the old challenge and the answer is null.
    std::shared_ptr<DailyChallenge> ReplaceChallenge(const std::shared_ptr<DailyChallenge>& old);
    // Whether ReplaceChallenge would find a new one (asked before a video is offered for it).
    bool CanReplace(const std::shared_ptr<DailyChallenge>& old) const;
    // Something to collect: today's login reward unclaimed, or a complete challenge unclaimed.
    bool HasNewContent();

    // Listens to cleared blocks, awarded points and activated configuration; a second call adds
    // nothing.
    void InitListeners();
    // Stops listening (a merge retires this manager; so does its destruction).
    void OnDestroy();
    bool IsListening() const { return listening; }

    // Counts the lists drawn in this run, so that a view showing one can tell it was replaced
    // (a new day, or the first activation's draw); swapping one challenge does not count.
    uint32_t ListDraws() const { return listDraws; }

    // A negative stored streak counts as 0.
    int32_t GetLoginStreak() const { return loginStreak < 0 ? 0 : loginStreak; }
    bool AcceptedDailyReward() const { return acceptedDailyReward; }
    void SetAcceptedDailyReward(bool value) { acceptedDailyReward = value; }

    // Colours a block challenge may ask for at a story level: those the story has introduced.
    static std::vector<CubeColor> GetValidColors(int32_t storyLevel);
    // The configured jump list; a list that does not read as whole numbers gives the default
    // (reported once per configured text).
    static std::vector<int32_t> GetChallengeDifficultyJumps();
    // How many challenges of each difficulty a day holds; they are picked easy first, then
    // medium, then hard. A story level beyond the last jump counts as the step after it.
    struct Mix {
        int32_t easy = 0, medium = 0, hard = 0;
        bool operator==(const Mix&) const = default;
    };
    static Mix DifficultyMix(int32_t storyLevel, int32_t slots, const std::vector<int32_t>& jumps);
    // The seed of a day's picks: the run's seed mixed with the calendar day, so a seeded run
    // draws the same list for a date every time and a new list the next day, whatever else
    // the shared source was used for before.
    static uint32_t DaySeed(uint32_t runSeed, const DateTime& day);

    // Members, in declaration order of the record. No list until the first daily set-up.
    std::optional<ChallengeList> dailychallenges;
    // The local calendar day of the last daily set-up; "never" at first.
    DateTime lastLogin = DateTimes::MinValue();
    int32_t loginStreak = 0;

  private:
    void SetDailyChallenges();
    // The catalogue entries `old` may be swapped for: its difficulty, colours the story has
    // shown, equal to none of today's; empty when `old` is not one of today's.
    ChallengeList ReplacementPool(const std::shared_ptr<DailyChallenge>& old) const;
    // Up to `count` fresh copies of random eligible entries, drawn from `random` (the shared
    // source when null).
    static void SelectNFromList(size_t count, const ChallengeList& challenges,
                                const std::vector<CubeColor>& validColors, ChallengeList& out,
                                engine::XorShift128* random = nullptr);
    void CheckMatch(engine::GameObject* block);
    void CheckScore(int points);
    // The day is drawn at the menu's start, before this run's configuration is activated: the
    // first activation draws it again with the configured slots and jumps, unless the player
    // has made progress on it or changed it since.
    void OnConfigLoaded();
    bool UnchangedSinceDrawn() const;

    bool acceptedDailyReward = false;
    bool listening = false;
    uint32_t listDraws = 0;
    // The list as drawn on built-in configuration values, kept until the first activation.
    struct Drawn {
        ChallengeList list;
        std::vector<DailyChallenge::State> states;
    };
    std::optional<Drawn> drawnOnDefaults;
};

// Two challenges ask for the same thing (kind, colour, powered flag, target and difficulty).
bool SameChallenge(const DailyChallenge& a, const DailyChallenge& b);

}  // namespace pigmora
