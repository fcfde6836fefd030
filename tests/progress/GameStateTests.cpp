// Progress records: folding results into the stored bests, merging two copies of the progress
// (a loaded file, a cloud copy) and of the economy, and the root record's missing sides.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveState.h"
#include "game/ui/GameStatics.h"
#include "tests/support/TestDataFolder.h"

using namespace pigmora;

namespace {

using Stats = GameState::LevelStats;
using Type = LevelInterface::Type;
using Layout = LevelInterface::SuckerLayout;
using Tut = GameState::TutorialState;
using TutState = GameState::TutorialState::State;
using Quality = GameState::GraphicsQualityLevel;

// Builds stats with the mode and layout moved to the end, as most story results can leave them
// out. Note that the order differs from the struct, where the type comes first and the layout
// stands before the attempts.
Stats Result(int num, int stars, int score, float remaining, float used, int attempts,
             Type type = Type::Story, Layout layout = Layout::SIX) {
    return Stats{type, num, stars, score, remaining, used, layout, attempts};
}

// Turns a small tick number into a local time. The tests care just about which stamp is later, so
// values such as 500, 1000 and 2000 are enough.
DateTime At(int64_t ticks) {
    return DateTime::FromTicks(ticks, engine::nrbf::DateTimeKind::LOCAL);
}

// Everything a merge may change, for before/after comparisons.
struct Snapshot {
    // Equality is member by member, and containers are copied out in their iteration order. The
    // manager is compared as a pointer, so swapping it for an equal one counts as a change. A new
    // member of GameState that merging touches must be added here and in Snap.
    int32_t storyLevel;
    float music, sfx;
    std::vector<std::pair<int32_t, Stats>> levelStats;
    std::vector<std::pair<std::string, Stats>> nonStory;
    std::vector<std::pair<std::string, Tut>> tutorials;
    Quality quality;
    std::string levelData, rewardData, challengeData;
    bool declined;
    std::vector<std::string> seen;
    std::shared_ptr<DailyChallengeManager> manager;
    int64_t stamp;
    bool operator==(const Snapshot&) const = default;
};
// Fills the struct by position. The two volumes are both floats, so exchanging them would compile
// and go unnoticed in comparisons of two snapshots. The snapshot also shares ownership of the
// manager and keeps it alive.
Snapshot Snap(const GameState& s) {
    return {s.storyLevel,
            s.curMusicVolume,
            s.curGameVolume,
            {s.levelStats.begin(), s.levelStats.end()},
            {s.nonStoryLevelStats.begin(), s.nonStoryLevelStats.end()},
            {s.tutorialState.begin(), s.tutorialState.end()},
            s.graphicsQualityLevel,
            s.savedLevelData,
            s.rewardData,
            s.challengeData,
            s.declinedSignIn,
            {s.announcementsSeen.begin(), s.announcementsSeen.end()},
            s.dailyChallengeManager,
            s.SaveTimeStamp().Ticks()};
}

// A record with something in every member.
std::shared_ptr<GameState> Filled(int64_t stamp) {
    // The values are picked to differ from those the tests put in the other copy, so that each
    // assertion can tell whose value won. Level 3 is a finished level and level 7 one that was
    // started four times without a result.
    auto s = std::make_shared<GameState>();
    s->storyLevel = 12;
    s->curMusicVolume = 0.3f;
    s->curGameVolume = 0.6f;
    s->StoreLevelStats(Result(3, 2, 120, 40, 80, 2));
    s->StoreLevelStats(Result(7, 0, 0, 0, 0, 4));
    s->StoreNonStoryStats(Result(0, 1, 900, 0, 61, 3, Type::Survivor, Layout::FOUR));
    s->tutorialState.emplace("INITIAL_SUCK", Tut{TutState::COMPLETED, 2});
    s->tutorialState.emplace("REQUIRED_BLOCKS", Tut{TutState::VISIBLE, 1});
    s->graphicsQualityLevel = Quality::MEDIUM;
    s->savedLevelData = "levelsA.ld";
    s->rewardData = "rewardsA.rd";
    s->challengeData = "challengesA.cd";
    s->declinedSignIn = true;
    s->announcementsSeen.insert("news1");
    s->dailyChallengeManager = std::make_shared<DailyChallengeManager>();
    // The manager has to be listening already, so that tests can see a merge leave it running or
    // stop it when another takes its place.
    s->dailyChallengeManager->InitListeners();
    s->SetSaveTimestamp(At(stamp));
    return s;
}

// Statics are reset both before and after, since events and the global records outlive a test and
// a leftover listener would change the counts checked here.
class GameStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGameStatics(); }
    void TearDown() override { ResetGameStatics(); }
    test::TestDataFolder dataFolder;  // made before SetUp runs
    engine::Engine engine;
};

// Stars, score, remaining seconds and attempts take the larger value, seconds used the smaller.
// Type, number and layout come from the second argument, so the two arguments can't be exchanged
// freely.
TEST_F(GameStateTest, MergingAResultKeepsTheBetterOfEachValue) {
    struct Case {
        const char* what;
        Stats newStats, curBests, merged;
    };
    // In the third case 3 and 2 stars give 3, scores 100 and 200 give 200, remaining 80 and 60
    // give 80, used 45 and 30 give 30, attempts 9 and 2 give 9. In the first, used 84.5 and 0 give
    // 0, since a started level already has 0 stored.
    const std::vector<Case> cases = {
        {"a started level finished later keeps 0 seconds used", Result(4, 2, 150, 35.5f, 84.5f, 0),
         Result(4, 0, 0, 0, 0, 3), Result(4, 2, 150, 35.5f, 0, 3)},
        {"a worse replay changes nothing", Result(4, 1, 90, 10, 110, 1),
         Result(4, 3, 300, 70, 50, 5), Result(4, 3, 300, 70, 50, 5)},
        {"each value on its own", Result(4, 3, 100, 80, 45, 9), Result(4, 2, 200, 60, 30, 2),
         Result(4, 3, 200, 80, 30, 9)},
        {"type, number and layout come from the stored best",
         Result(9, 1, 5, 0, 9, 1, Type::TimeAttack, Layout::TWO),
         Result(4, 1, 5, 0, 9, 1, Type::Story, Layout::SIX), Result(4, 1, 5, 0, 9, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameState::MergeStats(c.newStats, c.curBests), c.merged) << c.what;
    }
}

TEST_F(GameStateTest, StoringAResultFoldsItUnderItsKey) {
    GameState state;
    // A start is stored as a result with nothing but attempts. The finish that follows adds 2
    // stars, 180 points and 20 seconds left, while attempts stay at 2 and seconds used at the
    // smaller value, 0.
    state.StoreLevelStats(Result(5, 0, 0, 0, 0, 2));
    state.StoreLevelStats(Result(5, 2, 180, 20, 100, 0));
    ASSERT_EQ(state.levelStats.size(), 1u);
    EXPECT_EQ(state.levelStats.find(5)->second, Result(5, 2, 180, 20, 0, 2));

    // Modes other than the story have no level number to go by. Their key is the name of the type
    // followed by the name of the layout, so one mode has a separate best for each layout.
    const Stats survivor = Result(0, 0, 700, 0, 95, 1, Type::Survivor, Layout::FOUR);
    state.StoreNonStoryStats(survivor);
    state.StoreNonStoryStats(Result(0, 0, 500, 0, 80, 0, Type::TimeChallenge, Layout::THREE_L));
    EXPECT_EQ(GameState::ModeKey(survivor), "SurvivorFOUR");
    ASSERT_TRUE(state.nonStoryLevelStats.contains("SurvivorFOUR"));
    EXPECT_EQ(state.nonStoryLevelStats.find("SurvivorFOUR")->second, survivor);
    EXPECT_TRUE(state.nonStoryLevelStats.contains("TimeChallengeTHREE_L"));
    // The results of the other modes went into their own map, and the story map still has just
    // level 5. Both survivor and time challenge results carry number 0, which must not turn up
    // there.
    EXPECT_TRUE(state.levelStats.size() == 1u);
}

TEST_F(GameStateTest, MergingARecordWithItselfOrAnEqualCopyChangesNothing) {
    auto state = Filled(1000);
    const Snapshot before = Snap(*state);
    // Source and target are one object, so a merge that changed a value before it had finished
    // reading would show up in the snapshot.
    state->MergeWith(*state, true);
    EXPECT_EQ(Snap(*state), before);

    // The copy points to the same manager as the original. A merge that stopped the old manager
    // while taking over the new one would silence the one still in use, hence the check that it is
    // listening.
    GameState copy = *state;  // the same content (and manager) in another object
    state->MergeWith(copy, true);
    state->MergeWith(copy, false);
    EXPECT_EQ(Snap(*state), before);
    EXPECT_TRUE(state->dailyChallengeManager->IsListening());

    SaveState save;
    save.gameState = state;
    save.InitEconomy();
    // Puts something in the stash, so that the comparison below would notice powerups being added
    // twice or lost.
    save.EconomyState()->ModifyPowerUpCount("powered25", 2);
    // Makes a copy of the economy and not a reference. A reference would follow the changes and
    // always compare equal.
    const auto economyBefore = *save.EconomyState();
    save.MergeWith(save, true);
    EXPECT_EQ(Snap(*save.gameState), before);
    EXPECT_EQ(save.EconomyState()->PowerupStash(), economyBefore.PowerupStash());
    EXPECT_EQ(save.EconomyState()->UnlocksAvailable(), economyBefore.UnlocksAvailable());
    EXPECT_EQ(save.EconomyState()->Gold(), economyBefore.Gold());
}

// Two rules are tested together. Volumes, the declined sign-in and daily challenges follow the
// copy with the later stamp. Quality and data file names need a later stamp and a local file, so
// they stay ours when the copy comes from the cloud.
TEST_F(GameStateTest, ACopySavedLaterBringsItsOptionsAndDailyChallenges) {
    struct Case {
        const char* what;
        int64_t otherStamp;
        bool isLocal;
        bool takesOptions;
        bool takesFiles;
    };
    const std::vector<Case> cases = {
        {"newer local file", 2000, true, true, true},
        {"newer cloud copy never changes quality or data files", 2000, false, true, false},
        {"equal stamps: the copy in memory keeps its choices", 1000, true, false, false},
        {"older copy", 500, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the events before this round's listeners and manager subscribe, so nothing from
        // the round before is called.
        MyEventSystem::ClearAll();
        std::vector<std::string> volumes;
        struct Listener {
            std::vector<std::string>* out;
            void Game(float v) { out->push_back("game " + std::to_string(v)); }
            void Music(float v) { out->push_back("music " + std::to_string(v)); }
        } listener{&volumes};
        // The events hold the address of a local object. It must be unsubscribed before the round
        // ends, which the ClearAll at the bottom of the loop does.
        MyEventSystem::OnSetGameVolume.Subscribe(SetGameVolume::Of<&Listener::Game>(&listener));
        MyEventSystem::OnSetMusicVolume.Subscribe(SetMusicVolume::Of<&Listener::Music>(&listener));

        auto mine = Filled(1000);
        // Keeps the old manager alive after the merge has replaced it, so that it can still be
        // asked whether it stopped listening.
        auto myManager = mine->dailyChallengeManager;
        GameState other;
        other.curMusicVolume = 0.9f;
        other.curGameVolume = 0.1f;
        other.declinedSignIn = false;
        other.graphicsQualityLevel = Quality::LOWEST;
        other.savedLevelData = "levelsB.ld";
        other.rewardData = "rewardsB.rd";
        other.challengeData = "challengesB.cd";
        // This manager has not been told to listen. When it is taken over, the merge itself has to
        // start it, and the check on IsListening below shows that it did.
        other.dailyChallengeManager = std::make_shared<DailyChallengeManager>();
        other.SetSaveTimestamp(At(c.otherStamp));

        mine->MergeWith(other, c.isLocal);
        EXPECT_FLOAT_EQ(mine->curMusicVolume, c.takesOptions ? 0.9f : 0.3f);
        EXPECT_FLOAT_EQ(mine->curGameVolume, c.takesOptions ? 0.1f : 0.6f);
        // Ours is true and the other's false, so the expected value is true exactly when our
        // options stay.
        EXPECT_EQ(mine->declinedSignIn, !c.takesOptions);
        EXPECT_EQ(mine->dailyChallengeManager,
                  c.takesOptions ? other.dailyChallengeManager : myManager);
        EXPECT_TRUE(mine->dailyChallengeManager->IsListening());
        EXPECT_EQ(myManager->IsListening(), !c.takesOptions);  // a retired manager stops
        // Taking over the volumes raises one event for each, game before music, with the new
        // value. The texts are built with the same conversion as in the listener, so rounding
        // can't make them differ. When our options stay, no event may be raised.
        const std::vector<std::string> raised = {"game " + std::to_string(0.1f),
                                                 "music " + std::to_string(0.9f)};
        EXPECT_EQ(volumes, c.takesOptions ? raised : std::vector<std::string>{});
        EXPECT_EQ(mine->graphicsQualityLevel, c.takesFiles ? Quality::LOWEST : Quality::MEDIUM);
        EXPECT_EQ(mine->savedLevelData, c.takesFiles ? "levelsB.ld" : "levelsA.ld");
        EXPECT_EQ(mine->rewardData, c.takesFiles ? "rewardsB.rd" : "rewardsA.rd");
        EXPECT_EQ(mine->challengeData, c.takesFiles ? "challengesB.cd" : "challengesA.cd");
        EXPECT_EQ(mine->SaveTimeStamp().Ticks(), 1000);  // never taken over
        MyEventSystem::ClearAll();
    }
}

// The later stamp alone would let the other copy win. Since it has no manager to offer, ours must
// stay and go on listening, or the record would be left without one.
TEST_F(GameStateTest, ANewerCopyWithoutDailyChallengesLeavesOursInPlace) {
    auto mine = Filled(1000);
    auto manager = mine->dailyChallengeManager;
    GameState other;
    other.SetSaveTimestamp(At(5000));
    mine->MergeWith(other, true);
    EXPECT_EQ(mine->dailyChallengeManager, manager);
    EXPECT_TRUE(manager->IsListening());
}

// The other copy is older, with stamp 10 against 1000, and comes from the cloud. Progress must
// still be merged value by value, because stamps decide about options and not about results.
TEST_F(GameStateTest, ProgressFromBothCopiesIsKept) {
    auto mine = Filled(1000);
    GameState other;
    other.storyLevel = 30;
    other.StoreLevelStats(Result(3, 3, 100, 90, 25, 1));
    other.StoreLevelStats(Result(20, 1, 60, 0, 118, 6));
    other.StoreNonStoryStats(Result(0, 0, 400, 0, 200, 8, Type::Survivor, Layout::FOUR));
    other.StoreNonStoryStats(Result(0, 2, 500, 0, 70, 1, Type::TimeChallenge, Layout::TWO));
    other.announcementsSeen.insert("news2");
    other.announcementsSeen.insert("news1");
    // Later in the order of progress wins, with its stage; ties keep ours.
    other.tutorialState.emplace("INITIAL_SUCK", Tut{TutState::ACTIVE, 7});
    other.tutorialState.emplace("REQUIRED_BLOCKS", Tut{TutState::ACTIVE, 4});
    other.tutorialState.emplace("GREY_BLOCKS", Tut{TutState::INACTIVE, 0});
    other.SetSaveTimestamp(At(10));

    mine->MergeWith(other, false);
    EXPECT_EQ(mine->storyLevel, 30);
    // Level 3 takes 3 stars, 90 seconds left and 25 used from the other copy, and keeps 120 points
    // and 2 attempts of ours. Level 7 exists just here and level 20 just there, so both pass
    // unchanged.
    EXPECT_EQ(mine->levelStats.find(3)->second, Result(3, 3, 120, 90, 25, 2));
    EXPECT_EQ(mine->levelStats.find(7)->second, Result(7, 0, 0, 0, 0, 4));
    EXPECT_EQ(mine->levelStats.find(20)->second, Result(20, 1, 60, 0, 118, 6));
    EXPECT_EQ(mine->nonStoryLevelStats.find("SurvivorFOUR")->second,
              Result(0, 1, 900, 0, 61, 8, Type::Survivor, Layout::FOUR));
    EXPECT_TRUE(mine->nonStoryLevelStats.contains("TimeChallengeTWO"));
    EXPECT_EQ(
        std::vector<std::string>(mine->announcementsSeen.begin(), mine->announcementsSeen.end()),
        (std::vector<std::string>{"news1", "news2"}));
    // State and stage travel together. Our COMPLETED beats ACTIVE, so stage 2 stays although the
    // other has 7. ACTIVE beats our VISIBLE and brings stage 4. The third tutorial is new to us
    // and is added even though it is INACTIVE.
    EXPECT_EQ(mine->tutorialState.find("INITIAL_SUCK")->second, (Tut{TutState::COMPLETED, 2}));
    EXPECT_EQ(mine->tutorialState.find("REQUIRED_BLOCKS")->second, (Tut{TutState::ACTIVE, 4}));
    EXPECT_EQ(mine->tutorialState.find("GREY_BLOCKS")->second, (Tut{TutState::INACTIVE, 0}));

    // Both sides are COMPLETED here, so the higher stage 9 must not replace our 2. The stage is
    // not compared on its own.
    GameState tie;
    tie.tutorialState.emplace("INITIAL_SUCK", Tut{TutState::COMPLETED, 9});
    mine->MergeWith(tie, true);
    EXPECT_EQ(mine->tutorialState.find("INITIAL_SUCK")->second.stage, 2);
}

TEST_F(GameStateTest, ASideTheOtherCopyLacksAddsNothing) {
    SaveState save;
    auto mine = Filled(1000);
    save.gameState = mine;
    save.InitEconomy();
    const Snapshot before = Snap(*mine);
    const int32_t gold = save.EconomyState()->Gold();

    SaveState empty;  // a cloud copy with neither record
    // The three calls cover a whole state without records and each record passed as null. Our
    // records must keep both their content and their identity.
    save.MergeWith(empty, false);
    save.MergeGameState(nullptr, true);
    save.MergeEconomyState(nullptr);
    EXPECT_EQ(save.gameState, mine);
    EXPECT_EQ(Snap(*mine), before);
    EXPECT_EQ(save.EconomyState()->Gold(), gold);

    // Without records of its own the root takes the other's as they are.
    SaveState fresh;
    fresh.MergeWith(save, false);
    EXPECT_EQ(fresh.gameState, mine);
    EXPECT_EQ(fresh.EconomyState(), save.EconomyState());
}

TEST_F(GameStateTest, EconomyCopiesMergeByAgeAndKeepEveryUnlock) {
    // Builds an economy with a given amount of gold, one kind of powerup, some unlocks and a
    // stamp. It is returned by value, so each copy in the test is independent.
    auto Economy = [](int32_t gold, int32_t bonus, std::vector<std::string> unlocks,
                      int64_t stamp) {
        PlayerEconomyState e(gold, {}, {});
        e.ModifyPowerUpCount("bonustime15", bonus);
        for (auto& u : unlocks) {
            e.Unlock(u);
        }
        e.SetSaveTimestamp(At(stamp));
        return e;
    };
    // An older cloud copy that has unlocked another group.
    PlayerEconomyState local = Economy(300, 2, {"levelGroup0", "Survivor4"}, 2000);
    // Our stamp 2000 is later than 1000, so 300 gold and 2 powerups stay and the 9 are neither
    // added nor taken. The one thing gained is levelGroup2.
    local.MergeWith(Economy(20, 9, {"levelGroup0", "levelGroup2"}, 1000));
    EXPECT_EQ(local.Gold(), 300);
    EXPECT_EQ(local.GetPowerUpCount("bonustime15"), 2);
    EXPECT_TRUE(local.IsUnlocked("levelGroup2"));
    EXPECT_TRUE(local.IsUnlocked("Survivor4"));
    EXPECT_EQ(local.SaveTimeStamp().Ticks(), 2000);

    // A newer copy brings its gold and its whole stash; an unlock it lacks stays.
    PlayerEconomyState newer(75, {}, {});
    newer.ModifyPowerUpCount("powered50", 1);
    newer.Unlock("levelGroup3");
    newer.SetSaveTimestamp(At(3000));
    PlayerEconomyState::UnlockMap locked;
    // An entry can exist and be false. This older copy says Survivor4 is locked, and merging it
    // must not take back an unlock we already have.
    locked.emplace("Survivor4", false);
    PlayerEconomyState denies(0, {}, locked);
    denies.SetSaveTimestamp(At(1));
    local.MergeWith(newer);
    local.MergeWith(denies);
    EXPECT_EQ(local.Gold(), 75);
    EXPECT_EQ(local.GetPowerUpCount("bonustime15"), 0);
    EXPECT_EQ(local.GetPowerUpCount("powered50"), 1);
    EXPECT_TRUE(local.IsUnlocked("levelGroup3"));
    EXPECT_TRUE(local.IsUnlocked("Survivor4"));
    // The stamp stays at 2000 even after the gold came from a copy stamped 3000. Merging takes
    // over content and leaves the time of saving alone.
    EXPECT_EQ(local.SaveTimeStamp().Ticks(), 2000);
}

TEST_F(GameStateTest, NewRecordsStartAsANewGameDoes) {
    SaveState save;
    save.InitEconomy();
    const auto& economy = *save.EconomyState();
    EXPECT_EQ(economy.Gold(), 100);
    EXPECT_TRUE(economy.PowerupStash().empty());
    std::vector<std::string> unlocked;
    // Marks entries that are present but off, so such an entry would make the comparison fail
    // instead of passing as an unlock.
    for (const auto& [id, on] : economy.UnlocksAvailable()) {
        unlocked.push_back(id + (on ? "" : " (locked)"));
    }
    EXPECT_EQ(unlocked, (std::vector<std::string>{"levelGroup0", "Survivor6", "TimeAttack6",
                                                  "TimeChallenge6"}));
    // Holds the first economy so that its address can't be used again. The second InitEconomy must
    // find a record in place and leave it, not start the player over.
    auto first = save.EconomyState();
    save.InitEconomy();
    EXPECT_EQ(save.EconomyState(), first);

    Globals::State().InitGameState();
    const GameState* state = Globals::GameState();
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->curGameVolume, 0.4f);
    EXPECT_FLOAT_EQ(state->curMusicVolume, 0.4f);
    EXPECT_EQ(state->storyLevel, 0);
    EXPECT_EQ(state->graphicsQualityLevel, Quality::HIGHEST);
    EXPECT_EQ(state->savedLevelData, "levelData.ld");
    EXPECT_EQ(state->rewardData, "rewardData.rd");
    EXPECT_EQ(state->challengeData, "challengeData.cd");
    // A new record has the earliest possible stamp, even though setting the volumes has already
    // saved it. A copy with a real stamp therefore counts as later when it is merged in.
    EXPECT_EQ(state->SaveTimeStamp(), DateTimes::MinValue());
    ASSERT_TRUE(state->dailyChallengeManager);
    EXPECT_TRUE(state->dailyChallengeManager->IsListening());
    // The one subscriber is the manager made with the record. A second InitGameState that made
    // another manager would raise this count and the number of saves.
    EXPECT_EQ(MyEventSystem::OnUsed.Count(), 1u);
    EXPECT_EQ(Globals::LocalSaveCount(), 2);  // once per volume
    Globals::State().InitGameState();
    EXPECT_EQ(Globals::GameState(), state);
    EXPECT_EQ(Globals::LocalSaveCount(), 2);

    // The raw pointer in state must not be used after this line, as the record it points to is
    // gone. The counts of 0 show that the manager unsubscribed, so the events hold no pointer to
    // it.
    Globals::Reset();  // the record and its manager go; so do its listeners
    EXPECT_EQ(MyEventSystem::OnUsed.Count(), 0u);
    EXPECT_EQ(MyEventSystem::OnIncrementalPoints.Count(), 0u);
}

}  // namespace
