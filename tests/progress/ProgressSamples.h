/*
 * Builds two fixed object graphs, one of game progress and one of the player's economy, for tests
 * to write out and compare. Each call allocates a fresh graph, so a test may change its copy
 * without touching another's. Both end by setting a save stamp through the one tick helper, so no
 * clock is read and the values repeat on every run.
 */
#pragma once
// Records with something in every member, for the file and interop tests. The interop peer
// (interop/Cases.cs) builds the same values in C#; keep the two in step.

#include <memory>
#include <string>

#include "game/catalogue/LevelFactory.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/RewardData.h"

namespace pigmora::test {

// Fixes the kind to LOCAL, the kind Globals::Save stamps. A tick is 100 ns, so 10000000 make one
// second.
inline DateTime LocalTicks(int64_t ticks) {
    return DateTime::FromTicks(ticks, engine::nrbf::DateTimeKind::LOCAL);
}

// Every member set, a daily list whose two block challenges share one reward, a set with a
// non-ASCII id.
inline std::shared_ptr<GameState> FullGameState() {
    using Type = LevelInterface::Type;
    using Layout = LevelInterface::SuckerLayout;
    using Tut = GameState::TutorialState;
    auto s = std::make_shared<GameState>();
    s->storyLevel = 23;
    s->curMusicVolume = 0.25f;
    s->curGameVolume = 0.75f;
    // The initialisers are positional: type, number, stars, score, seconds left, seconds used,
    // layout, attempts. Here 61.5 + 58.5 gives 120. The fractions are exact in binary, so equality
    // checks meet no rounding.
    s->levelStats.emplace(
        4, GameState::LevelStats{Type::Story, 4, 3, 410, 61.5f, 58.5f, Layout::SIX, 2});
    // Started five times and never won: only the attempts differ from zero.
    s->levelStats.emplace(22, GameState::LevelStats{Type::Story, 22, 0, 0, 0, 0, Layout::SIX, 5});
    // Non-story records are keyed by type name plus layout name, and their level number stays 0.
    s->nonStoryLevelStats.emplace(
        "SurvivorFOUR",
        GameState::LevelStats{Type::Survivor, 0, 1, 1200, 0, 95.25f, Layout::FOUR, 3});
    s->nonStoryLevelStats.emplace(
        "TimeAttackTHREE_L",
        GameState::LevelStats{Type::TimeAttack, 0, 2, 640, 0.5f, 119.5f, Layout::THREE_L, 1});
    s->tutorialState.emplace("INITIAL_SUCK", Tut{Tut::State::COMPLETED, 3});
    s->tutorialState.emplace("GREY_BLOCKS", Tut{Tut::State::VISIBLE, 1});
    s->graphicsQualityLevel = GameState::GraphicsQualityLevel::LOW;
    s->savedLevelData = "levels7.ld";
    s->rewardData = "rewards7.rd";
    s->challengeData = "challenges7.cd";
    s->declinedSignIn = true;
    s->announcementsSeen.insert("spring-sale");
    // The literal is split because a hex escape takes every hex digit after it: "d" and "e" would
    // otherwise join \xB8.
    s->announcementsSeen.insert(
        "\xC3\x9Cnic\xC3\xB8"
        "de \xE2\x9C\x93");
    auto manager = std::make_shared<DailyChallengeManager>();
    auto gold = std::make_shared<GoldReward>(100);
    auto blue = std::make_shared<BlockChallenge>(DailyChallenge::Difficulty::MEDIUM,
                                                 CubeColor::BLUE, true, 100, gold);
    blue->progress = 40;
    // Displayed progress is set apart from the real progress, so mixing up the two shows.
    blue->SetProgressDisplayed(0.25f);
    auto score = std::make_shared<ScoreChallenge>(
        DailyChallenge::Difficulty::EASY, 500,
        std::make_shared<PowerupReward>(PowerUps::ID::BONUS_TIME_15, 1));
    score->progress = 500;
    score->state = DailyChallenge::State::EARNED;
    score->SetProgressDisplayed(1.0f);
    auto grey = std::make_shared<BlockChallenge>(DailyChallenge::Difficulty::MEDIUM,
                                                 CubeColor::GREY, false, 400, gold);
    grey->state = DailyChallenge::State::LOCKED;
    // The score challenge sits between the two that share a reward, so the repeated reference is
    // not adjacent.
    manager->dailychallenges = std::vector<std::shared_ptr<DailyChallenge>>{blue, score, grey};
    // UNSPECIFIED here and LOCAL in the save stamp put both kinds in one record.
    manager->lastLogin =
        DateTime::FromTicks(638515584000000000, engine::nrbf::DateTimeKind::UNSPECIFIED);
    manager->loginStreak = 4;
    manager->SetAcceptedDailyReward(true);
    s->dailyChallengeManager = manager;
    // Non-zero down to the last tick, so any rounding to milliseconds or through a double changes
    // the value.
    s->SetSaveTimestamp(LocalTicks(638515717271234567));
    return s;
}

inline std::shared_ptr<PlayerEconomyState> FullEconomyState() {
    PlayerEconomyState::StashMap stash;
    stash.emplace("bonustime15", 3);
    stash.emplace("powered50", 1);
    PlayerEconomyState::UnlockMap unlocks;
    for (const char* id : {"levelGroup0", "Survivor6", "TimeAttack6", "TimeChallenge6"}) {
        unlocks.emplace(id, true);
    }
    unlocks.emplace("levelGroup1", true);
    // An entry holding false, which must stay distinct from an absent id.
    unlocks.emplace("Survivor4", false);
    auto e = std::make_shared<PlayerEconomyState>(1234, std::move(stash), std::move(unlocks));
    e->SetSaveTimestamp(LocalTicks(638515717300000000));
    return e;
}

}  // namespace pigmora::test
