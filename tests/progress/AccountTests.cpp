// The player's account: sign-in at start and by the player, sign-out, the cloud copy written
// and read back, its merge into the progress in memory, and what a special-mode result posts.
// The game services run on a store of the test's own; a second service on the same store and
// account plays the other device.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/CloudSaveManager.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/ui/AchievementsView.h"
#include "game/ui/LeaderboardLevelComplete.h"
#include "game/ui/LeaderboardsView.h"
#include "sdk/Sdk.h"
#include "tests/support/FrameRunner.h"
#include "tests/support/LocalServices.h"
#include "tests/support/TestDataFolder.h"

namespace pigmora::test {
namespace {

using sdk::ServiceStatus;
using testsupport::FrameRunner;

// Builds a local-time stamp from a raw tick count, so that saves can be ordered in time without
// asking the clock.
DateTime At(int64_t ticks) {
    return DateTime::FromTicks(ticks, engine::nrbf::DateTimeKind::LOCAL);
}
// Only the order of the two stamps matters. Their midpoint, 635000000000000000 ticks, is the stamp
// the device itself gets in the merge cases, so a copy stamped OLDER loses to it and one stamped
// NEWER wins.
constexpr int64_t OLDER = 630000000000000000;
constexpr int64_t NEWER = 640000000000000000;

// Holds two game services over one store file: `services` is what the game itself talks to,
// `other` is the second device. Both are built from Settings(), which gives them the same store
// path and player. Results arrive through callbacks, so the helpers start a call, let it write
// into a local optional and run frames until that is filled. Tests imitate a new start with
// Reset() followed by Globals::Load(), the data folder staying in place.
class AccountTest : public ::testing::Test, protected FrameRunner {
  protected:
    // The static state is cleared before the engine is built, so that nothing an earlier test left
    // behind is seen. The fixed seed keeps the run repeatable.
    void SetUp() override {
        Reset();
        engine = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 5});
    }
    // The order matters: the game's pointer to the SDK is cleared before the SDK it points to is
    // destroyed, and both services go before the engine. The merge test also calls this in
    // mid-test and then SetUp() again, so everything built here or on demand has to be dropped,
    // including `other`, whose store file that test deletes.
    void TearDown() override {
        ServicesManager::SetSdk(nullptr);
        other.reset();
        services.reset();
        engine.reset();
        Reset();
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
    }
    // Clears progress, services and event subscriptions, which are static and outlive a test.
    // Files are not touched here, so a Globals::Load() afterwards reads what the previous run
    // saved.
    static void Reset() {
        Globals::Reset();
        ServicesManager::Reset();
        MyEventSystem::ClearAll();
    }
    // Both devices start from these values. Install() changes a copy, so a delay or a failure
    // given to the game's services does not reach the other device.
    sdk::LocalGameServicesSettings Settings() const {
        sdk::LocalGameServicesSettings s;
        s.storePath = dataFolder.Beside() / "account.db";
        s.playerName = "Ada";
        s.achievements = PlayGamesConfiguration::AchievementDefinitions();
        s.leaderboards = PlayGamesConfiguration::LeaderboardDefinitions();
        return s;
    }
    // The game's services, as the app installs them.
    void Install(const std::function<void(sdk::LocalGameServicesSettings&)>& tweak = {}) {
        auto s = Settings();
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (tweak) {
            tweak(s);
        }
        // The fixture owns the returned Sdk. Assigning over an earlier one destroys it, so a test
        // that installs twice first detaches the game with ServicesManager::SetSdk(nullptr).
        services = testsupport::InstallLocalGameServices(s);
    }
    // The other device of the same account, signed in.
    sdk::GameServices& Other() {
        // Built and signed in on first use, then kept until TearDown(). The first call therefore
        // runs frames, which a test that counts frames has to allow for.
        if (!other) {
            other = std::make_unique<sdk::LocalGameServices>(Settings());
            std::optional<ServiceStatus> got;
            other->SignIn([&](ServiceStatus s, const sdk::Player&) { got = s; });
            // An EXPECT, because the ASSERT macros contain a plain return and do not compile in a
            // function that returns a value.
            EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        }
        return *other;
    }
    // What the account's saved game holds now (empty: never written).
    std::vector<uint8_t> CloudCopy() {
        // Opens the saved game, reads its bytes and closes it again, waiting after each step
        // because the next one needs its result. The callbacks write into locals of this function,
        // so it must not return while one is outstanding.
        std::optional<sdk::SavedGame> game;
        Other().OpenSavedGame(CloudSaveManager::SAVE_NAME,
                              sdk::ConflictResolution::LONGEST_PLAYTIME,
                              [&](ServiceStatus, const sdk::SavedGame& g) { game = g; });
        EXPECT_TRUE(RunUntil([&] { return game.has_value(); }));
        std::optional<std::vector<uint8_t>> data;
        Other().ReadSavedGame(*game,
                              [&](ServiceStatus, const std::vector<uint8_t>& d) { data = d; });
        EXPECT_TRUE(RunUntil([&] { return data.has_value(); }));
        // Nothing was changed, so the opened game is given up without a commit.
        Other().DiscardSavedGame(*game);
        return data.value_or(std::vector<uint8_t>{});
    }
    // The other device writes `bytes` as the account's copy.
    void PutCloudCopy(std::vector<uint8_t> bytes) {
        // Opens and commits as the other device. A failed ASSERT leaves this helper only, not the
        // test that called it; the test goes on with the failure recorded.
        std::optional<sdk::SavedGame> game;
        Other().OpenSavedGame(CloudSaveManager::SAVE_NAME,
                              sdk::ConflictResolution::LONGEST_PLAYTIME,
                              [&](ServiceStatus, const sdk::SavedGame& g) { game = g; });
        ASSERT_TRUE(RunUntil([&] { return game.has_value(); }));
        std::optional<ServiceStatus> done;
        Other().CommitSavedGame(*game, {}, std::move(bytes),
                                [&](ServiceStatus s, const sdk::SavedGame&) { done = s; });
        ASSERT_TRUE(RunUntil([&] { return done.has_value(); }));
        ASSERT_EQ(*done, ServiceStatus::SUCCESS);
    }
    // Bytes that cannot be decoded are recorded as a failure and give a default SaveState, so
    // callers check that the progress part is there before they use it.
    SaveState ReadCloud() {
        auto read = SaveFormat::ReadSaveState(CloudCopy());
        EXPECT_TRUE(read.Ok());
        return read ? std::move(*read) : SaveState();
    }
    // A copy of another device's progress: story level, volumes and stamps as given.
    static std::vector<uint8_t> CopyOf(const std::function<void(SaveState&)>& fill) {
        // `fill` gets an empty SaveState and merges in the parts it wants. A part it leaves out
        // stays absent, which is how the merge cases get a copy with progress but no economy, or
        // the reverse.
        SaveState s;
        fill(s);
        auto bytes = SaveFormat::Write(s);
        EXPECT_TRUE(bytes.Ok());
        return bytes ? *bytes : std::vector<uint8_t>{};
    }
    // Both volumes get the same value, so one number per case is enough to tell whose settings
    // won.
    static std::shared_ptr<GameState> Progress(int32_t storyLevel, float volume, int64_t stamp) {
        auto g = std::make_shared<GameState>();
        g->storyLevel = storyLevel;
        g->curMusicVolume = volume;
        g->curGameVolume = volume;
        g->SetSaveTimestamp(At(stamp));
        return g;
    }
    // Starts from empty stash and unlock maps, so `unlock` is the one thing this economy can add
    // to the device's unlocks. The stamp is set last and is the one the copy carries.
    static std::shared_ptr<PlayerEconomyState> Economy(int32_t gold, const std::string& unlock,
                                                       int64_t stamp) {
        auto e = std::make_shared<PlayerEconomyState>(gold, PlayerEconomyState::StashMap(),
                                                      PlayerEconomyState::UnlockMap());
        e->Unlock(unlock);
        e->SetSaveTimestamp(At(stamp));
        return e;
    }
    // The game signs in as at start and the cloud load ends.
    void SignInAtStart() {
        // Both conditions are needed: right after authentication the read of the account's copy
        // can still be running. A read that failed also ends the wait, which the timeout test
        // relies on.
        PlayGamesConfiguration::Initialize();
        ASSERT_TRUE(RunUntil([] {
            return PlayGamesConfiguration::Authenticated() &&
                   !CloudSaveManager::Instance().LoadPending();
        }));
    }
    // Counts captured "service" events with this call name. It sees nothing unless
    // EventLog::SetCapture(true) came first, so where a test switches capture on decides which
    // calls are counted. The default values let events without these fields pass as no match
    // instead of throwing.
    static int ServiceCalls(std::string_view call) {
        int n = 0;
        for (const auto& line : engine::EventLog::Captured()) {
            n += line.value("kind", "") == "service" && line.value("call", "") == call;
        }
        return n;
    }

    // Declared first and so destroyed last, after the services whose store path comes from it.
    // TearDown() does not replace it, so files survive a simulated restart and must be deleted by
    // hand where a case needs a new player.
    TestDataFolder dataFolder;
    std::unique_ptr<sdk::Sdk> services;
    std::unique_ptr<sdk::LocalGameServices> other;
};

TEST_F(AccountTest, SignInFollowsThePlayersChoiceAcrossStarts) {
    Install();
    Globals::Load();
    // Set after the load, which would replace it, and before Initialize(), which acts on it.
    Globals::GameState()->declinedSignIn = true;
    PlayGamesConfiguration::Initialize();
    Frames(5);
    EXPECT_TRUE(PlayGamesConfiguration::Initialized());
    EXPECT_FALSE(PlayGamesConfiguration::Authenticated()) << "a player who declined is not asked";

    engine::LogCapture log;
    // Taken before the player's two choices. The later checks for one and then two more saves show
    // that each choice is stored at once, and that the sign-in and the empty cloud read between
    // them save nothing locally.
    const int saves = Globals::LocalSaveCount();
    PlayGamesConfiguration::UserRequestLogIn();
    EXPECT_FALSE(Globals::GameState()->declinedSignIn);
    EXPECT_EQ(Globals::LocalSaveCount(), saves + 1);
    ASSERT_TRUE(RunUntil([] { return PlayGamesConfiguration::Authenticated(); }));
    ASSERT_TRUE(RunUntil([] { return !CloudSaveManager::Instance().LoadPending(); }));
    EXPECT_TRUE(log.Contains("Loading game progress from the cloud."));
    // The store is new, so the read succeeds and finds no copy. That is a different outcome from a
    // failed read, which would hold back later writes.
    EXPECT_TRUE(log.Contains("No data saved to the cloud yet..."));

    PlayGamesConfiguration::SignOut();
    EXPECT_FALSE(PlayGamesConfiguration::Authenticated());
    EXPECT_TRUE(Globals::GameState()->declinedSignIn);
    EXPECT_EQ(Globals::LocalSaveCount(), saves + 2);

    // The next start reads the choice from the progress file.
    ServicesManager::SetSdk(nullptr);
    // With the static state gone, the declined flag seen after the next load can only have come
    // from the file that SignOut() saved.
    Reset();
    Install();
    Globals::Load();
    EXPECT_TRUE(Globals::GameState()->declinedSignIn);
    PlayGamesConfiguration::Initialize();
    Frames(5);
    EXPECT_FALSE(PlayGamesConfiguration::Authenticated());
}

TEST_F(AccountTest, AFailedSignInChangesNothing) {
    // The service answers the sign-in request with a failure.
    Install([](auto& s) { s.signInSucceeds = false; });
    Globals::Load();
    engine::LogCapture log;
    PlayGamesConfiguration::Initialize();
    Frames(5);
    EXPECT_FALSE(PlayGamesConfiguration::Authenticated());
    // A failure is not the player's choice. Were the flag set here, the next start would no longer
    // try to sign in.
    EXPECT_FALSE(Globals::GameState()->declinedSignIn);
    EXPECT_FALSE(log.Contains("Loading game progress from the cloud."));
}

TEST_F(AccountTest, SignedOutNothingIsOpenedAndNothingStored) {
    Install();
    Globals::Load();
    // Capture starts after the load, so the counts below cover just the save and the two
    // achievement calls.
    engine::EventLog::SetCapture(true);
    engine::LogCapture log;
    Globals::Save();
    PlayGamesConfiguration::UnlockAchievement("ACH_MATCH_4");
    PlayGamesConfiguration::IncrementMatch(CubeColor::RED, false);
    Frames(4);
    EXPECT_TRUE(log.Contains("Not authenticated!"));
    // The save reaches the cloud code and stops at the sign-in check, before the saved game is
    // opened.
    EXPECT_EQ(ServiceCalls("openSavedGame"), 0);
    // Reported, and refused by the platform for nobody.
    for (const auto& line : engine::EventLog::Captured()) {
        if (line.value("kind", "") == "service") {
            EXPECT_EQ(line.value("status", ""), "NotAuthenticated") << line.dump();
        }
    }
    EXPECT_EQ(ServiceCalls("unlockAchievement"), 1);
    // One plain red block reports three increments, although IncrementMatch was called once.
    EXPECT_EQ(ServiceCalls("incrementAchievement"), 3);
}

// The merge cases: what a cloud copy of the other device changes in memory.
TEST_F(AccountTest, TheCloudCopyIsMergedPartByPart) {
    // `cloud` is a function and not ready bytes, so the copy is built inside the loop and a
    // failure while building it is reported under the case's own trace.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> cloud;
        int32_t storyLevel;
        float volume;
        int32_t gold;
        std::vector<std::string> unlocks;  // besides the new game's own
        bool merged;
    };
    // Before each merge the device has story level 2, volume 0.4, 100 gold and a stamp midway
    // between OLDER and NEWER. The higher story level wins whatever the stamps say, volumes and
    // gold follow the newer stamp, and unlocks of both sides are kept. An older copy with 7, 0.9
    // and 999 gives 7, 0.4 and 100; a newer one with 1, 0.9 and 640 gives 2, 0.9 and 640.
    const std::vector<Case> cases = {
        {"older copy, further story: the story level rises, our volumes stay",
         [] {
             return CopyOf([](SaveState& s) {
                 s.MergeGameState(Progress(7, 0.9f, OLDER), false);
                 s.MergeEconomyState(Economy(999, "levelGroup3", OLDER));
             });
         },
         7,
         0.4f,
         100,
         {"levelGroup3"},
         true},
        {"newer copy: its volumes and its gold",
         [] {
             return CopyOf([](SaveState& s) {
                 s.MergeGameState(Progress(1, 0.9f, NEWER), false);
                 s.MergeEconomyState(Economy(640, "Survivor8", NEWER));
             });
         },
         2,
         0.9f,
         640,
         {"Survivor8"},
         true},
        {"no economy part: the progress merges, the economy is left",
         [] {
             return CopyOf([](SaveState& s) { s.MergeGameState(Progress(9, 0.9f, OLDER), false); });
         },
         9,
         0.4f,
         100,
         {},
         true},
        {"no progress part: the economy merges, the progress is left",
         [] {
             // The economy is judged by its own stamp: its 5 gold is older and ignored, while its
             // unlock is still added.
             return CopyOf(
                 [](SaveState& s) { s.MergeEconomyState(Economy(5, "levelGroup1", OLDER)); });
         },
         2,
         0.4f,
         100,
         {"levelGroup1"},
         true},
        {"hostile bytes: rejected, nothing merged",
         [] {
             // The copy carries a newer stamp and story level 9, so anything that leaked out of
             // the damaged bytes would show up as 9 or 0.9.
             auto bytes =
                 CopyOf([](SaveState& s) { s.MergeGameState(Progress(9, 0.9f, NEWER), false); });
             // Cuts the copy in half and then changes one byte of what is left. The half has to be
             // longer than 20 bytes for the index below to be valid.
             bytes.resize(bytes.size() / 2);
             bytes[20] ^= 0x5a;
             return bytes;
         },
         2,
         0.4f,
         100,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework gives one SetUp() and TearDown() per test, so every case makes its own
        // round. The files are deleted between the two, while no engine or service is using them.
        TearDown();
        for (const char* file : {"gameState.gd", "playereconomy.gd"}) {
            std::filesystem::remove(dataFolder.Path() / file);
        }
        std::filesystem::remove(Settings().storePath);
        SetUp();
        Install();
        Globals::Load();
        Globals::GameState()->storyLevel = 2;
        // Progress and economy each have a stamp of their own, and both are set so that OLDER and
        // NEWER fall on either side.
        Globals::GameState()->SetSaveTimestamp(At((OLDER + NEWER) / 2));
        Globals::Economy();  // 100 gold, as a new game has
        Globals::State().EconomyState()->SetSaveTimestamp(At((OLDER + NEWER) / 2));
        // The copy must be in the store before the sign-in, because the sign-in triggers the read.
        PutCloudCopy(c.cloud());

        engine::LogCapture log;
        SignInAtStart();
        EXPECT_TRUE(log.Contains("SaveGameLoaded, success=Success"));
        EXPECT_TRUE(log.Contains("Decoding cloud data from bytes."));
        EXPECT_TRUE(log.Contains("Merging with existing game progress."));
        // The three messages above appear for damaged bytes as well, so this one is what separates
        // a refused copy from a merged one.
        EXPECT_EQ(log.Contains("Loaded save string doesn't have any content"), !c.merged);
        const GameState* g = Globals::GameState();
        EXPECT_EQ(g->storyLevel, c.storyLevel);
        EXPECT_FLOAT_EQ(g->curMusicVolume, c.volume);
        EXPECT_FLOAT_EQ(g->curGameVolume, c.volume);
        EXPECT_EQ(Globals::Economy().GetGold(), c.gold);
        for (const auto& unlock : c.unlocks) {
            EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount(unlock)) << unlock;
        }
        // The new game's own unlock has to survive every case, including a newer copy whose
        // economy lists just another one.
        EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount("levelGroup0"));
        EXPECT_TRUE(g->dailyChallengeManager);
    }
}

TEST_F(AccountTest, ACloudDailyManagerThatIsNotTakenStopsListening) {
    Install();
    Globals::Load();
    Globals::GameState()->SetSaveTimestamp(At(NEWER));
    // Holding a shared pointer keeps our manager alive even if the merge dropped it, so the
    // comparison below cannot be fooled by a new object at the same address.
    auto mine = Globals::GameState()->dailyChallengeManager;
    // This copy is older than the progress in memory, so our manager stays. The one created while
    // reading the copy must unsubscribe, or it would go on counting blocks for a list nobody sees.
    PutCloudCopy(CopyOf([](SaveState& s) { s.MergeGameState(Progress(3, 0.9f, OLDER), false); }));
    SignInAtStart();
    EXPECT_EQ(Globals::GameState()->dailyChallengeManager, mine);
    EXPECT_TRUE(mine->IsListening());
    // Only our manager hears a cleared block.
    EXPECT_EQ(MyEventSystem::OnUsed.Count(), 1u);
}

TEST_F(AccountTest, EverySaveWritesTheWholeProgressToTheAccount) {
    Install();
    Globals::Load();
    SignInAtStart();
    Globals::GameState()->storyLevel = 4;
    engine::LogCapture log;
    Globals::Save();
    Globals::Economy().ModifyGold(25);
    // Waits for both writes, one from Save() and one from the gold. Reading earlier could find the
    // copy from before the gold was added. The message has two spaces, and the search text must
    // match them.
    ASSERT_TRUE(RunUntil([&] { return log.Count("Game  written") == 2; }));
    EXPECT_EQ(log.Count("Saving progress to the cloud... filename: pigmora_save_game"), 2u);
    SaveState cloud = ReadCloud();
    ASSERT_TRUE(cloud.gameState);
    ASSERT_TRUE(cloud.EconomyState());
    EXPECT_EQ(cloud.gameState->storyLevel, 4);
    // The 100 gold of a new game plus 25. The story level checked above shows that the economy's
    // write did not replace the copy with the economy alone.
    EXPECT_EQ(cloud.EconomyState()->Gold(), 125);
}

// A new device that signs in and saves before the account's copy has been read: the save
// waits for the read, then writes the merged progress once.
TEST_F(AccountTest, WritesWaitForTheSignInReadAndFollowItOnce) {
    // Each saved-game answer to the game takes a second, which opens a gap between signing in and
    // having read the copy. The other device keeps the normal speed.
    Install([](auto& s) { s.savedGameDelaySeconds = 1.0; });
    PutCloudCopy(CopyOf([](SaveState& s) {
        s.MergeGameState(Progress(5, 0.7f, OLDER), false);
        s.MergeEconomyState(Economy(300, "levelGroup1", OLDER));
    }));
    Globals::Load();
    // Switched on after the other device has written its copy, so that its commit is not counted
    // among the game's.
    engine::EventLog::SetCapture(true);
    PlayGamesConfiguration::Initialize();
    ASSERT_TRUE(RunUntil([] { return PlayGamesConfiguration::Authenticated(); }));
    EXPECT_TRUE(CloudSaveManager::Instance().LoadPending());
    Frames(12);  // 0.2 s: the player starts a level
    Globals::Save();
    // The second save while the read is out adds no second write: what is held is the fact that a
    // write is due, not the data, so the later write takes the progress as it is then.
    Globals::Save();
    EXPECT_TRUE(CloudSaveManager::Instance().WriteHeld());
    ASSERT_TRUE(RunUntil([] { return !CloudSaveManager::Instance().LoadPending(); }, 300));
    EXPECT_EQ(ServiceCalls("commitSavedGame"), 0) << "nothing written before the read";
    EXPECT_EQ(Globals::GameState()->storyLevel, 5);
    ASSERT_TRUE(RunUntil([] { return ServiceCalls("commitSavedGame") == 1; }, 300));
    // Two and a half seconds at 60 frames a second, long enough for a second write to show itself
    // despite the delay.
    Frames(150);
    EXPECT_EQ(ServiceCalls("commitSavedGame"), 1) << "the two saves were written once";
    SaveState cloud = ReadCloud();
    ASSERT_TRUE(cloud.gameState);
    EXPECT_EQ(cloud.gameState->storyLevel, 5);
    // This unlock was in the account's copy and not on the device, so finding it here shows that
    // the merged progress was written.
    EXPECT_TRUE(cloud.EconomyState()->IsUnlocked("levelGroup1"));
}

TEST_F(AccountTest, AFailedReadHoldsWritesUntilAReadSucceeds) {
    // Signing in works, but saved-game requests end in a timeout.
    Install([](auto& s) { s.savedGameStatus = ServiceStatus::TIMEOUT; });
    Globals::Load();
    engine::LogCapture log;
    SignInAtStart();
    EXPECT_TRUE(log.Contains("Error opening game: Timeout"));
    engine::EventLog::SetCapture(true);
    // Writing now would replace a copy the game has never managed to read, and lose whatever the
    // other device put there. The save is held and the saved game is not even opened.
    Globals::Save();
    Frames(5);
    EXPECT_TRUE(CloudSaveManager::Instance().WriteHeld());
    EXPECT_EQ(ServiceCalls("openSavedGame"), 0);

    // The platform answers again: the player signs in anew, the read succeeds, the write goes.
    ServicesManager::SetSdk(nullptr);
    // The services are replaced without Reset(), so the held write is still remembered when the
    // platform recovers.
    Install();
    PlayGamesConfiguration::UserRequestLogIn();
    ASSERT_TRUE(RunUntil([] { return ServiceCalls("commitSavedGame") == 1; }));
    EXPECT_FALSE(CloudSaveManager::Instance().WriteHeld());
}

TEST(LeaderboardValues, WhatEachResultPosts) {
    using Type = LevelInterface::Type;
    // An empty `posted` means that nothing goes to the leaderboard for this result.
    struct Case {
        const char* what;
        Type type;
        int stars;
        float timeUsed;
        int points;
        std::optional<int64_t> posted;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Times are posted in whole milliseconds with the rest cut off: 73.5 s gives 73500, and 0.0019
    // s is 1.9 ms and gives 1. A time challenge counts only if it earned a star, so 199.995 s with
    // no stars posts nothing. Clocks that are negative, infinite or not a number are dropped,
    // while 1e30 s, too large for 64 bits, becomes the largest value.
    const std::vector<Case> cases = {
        {"time attack posts its points", Type::TimeAttack, 0, 120.0f, 614, 614},
        {"survivor posts milliseconds", Type::Survivor, 0, 73.5f, 40, 73500},
        {"truncated, not rounded", Type::Survivor, 0, 0.0019f, 0, 1},
        {"a finished time challenge", Type::TimeChallenge, 2, 42.5f, 500, 42500},
        {"a time challenge lost by stacking", Type::TimeChallenge, 0, 199.995f, 120, std::nullopt},
        {"a clock that is not a number", Type::Survivor, 0, std::nanf(""), 0, std::nullopt},
        {"an endless clock", Type::Survivor, 0, inf, 0, std::nullopt},
        {"a clock below zero", Type::TimeChallenge, 1, -3.0f, 500, std::nullopt},
        {"a huge clock is clamped", Type::Survivor, 0, 1e30f, 0,
         std::numeric_limits<int64_t>::max()},
        {"story levels post nothing", Type::Story, 3, 10.0f, 90, std::nullopt},
    };
    for (const auto& c : cases) {
        GameState::LevelStats stats;
        stats.levelType = c.type;
        stats.stars = c.stars;
        stats.timeUsed = c.timeUsed;
        stats.highScore = c.points;
        EXPECT_EQ(LeaderboardLevelComplete::LeaderboardValue(stats), c.posted) << c.what;
    }
}

TEST(LeaderboardValues, EachBoardKeepsTheBestByItsMode) {
    for (const auto& board : PlayGamesConfiguration::LeaderboardDefinitions()) {
        // Survivor and time challenge both post a time, but lasting longer is better in one and
        // finishing sooner in the other, so the order follows the board's mode and not the unit of
        // its score.
        const bool timeChallenge = board.id.starts_with("LB_TimeChallenge_");
        EXPECT_EQ(board.order, timeChallenge ? sdk::ScoreOrder::SMALLER_IS_BETTER
                                             : sdk::ScoreOrder::LARGER_IS_BETTER)
            << board.id;
    }
}

TEST(AchievementDefinitions, SixtyKeysWithTheirSteps) {
    auto defs = PlayGamesConfiguration::AchievementDefinitions();
    ASSERT_EQ(defs.size(), 60u);
    std::set<std::string> ids;
    for (const auto& d : defs) {
        ids.insert(d.id);
        // Zero total steps marks an achievement that is unlocked in one go. All others count up to
        // a total.
        const bool unlockOnly =
            d.id.starts_with("ACH_MATCH_") || d.id.starts_with("ACH_THREE_STARS_");
        EXPECT_EQ(d.totalSteps == 0, unlockOnly) << d.id;
        EXPECT_FALSE(d.name.empty()) << d.id;
    }
    // A set drops repeats, so 60 entries mean that no two definitions share an id.
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(defs.front().id, "ACH_MATCH_4");
    EXPECT_EQ(defs.back().id, "ACH_THREE_STARS_levelGroup8");
    // Every key that a cleared block can report must have a definition, or its progress would go
    // to an achievement that does not exist. All nine colours are tried, plain and powered.
    for (CubeColor color :
         {CubeColor::BLUE, CubeColor::RED, CubeColor::PURPLE, CubeColor::YELLOW, CubeColor::GREEN,
          CubeColor::ORANGE, CubeColor::WHITE, CubeColor::GREY, CubeColor::BLACK}) {
        for (bool powered : {false, true}) {
            for (const auto& key : PlayGamesConfiguration::MatchAchievements(color, powered)) {
                EXPECT_TRUE(ids.contains(key)) << key;
            }
        }
    }
    // Grey has no keys of its own for powered blocks, so both forms advance the same achievements.
    EXPECT_EQ(PlayGamesConfiguration::MatchAchievements(CubeColor::GREY, true),
              PlayGamesConfiguration::MatchAchievements(CubeColor::GREY, false));
    // Values on either side of the nine colours give an empty list, so a caller that loops over
    // the keys does nothing.
    EXPECT_TRUE(
        PlayGamesConfiguration::MatchAchievements(static_cast<CubeColor>(0), false).empty());
    EXPECT_TRUE(
        PlayGamesConfiguration::MatchAchievements(static_cast<CubeColor>(10), true).empty());
}

TEST(AccountScreens, HowStatesAndScoresRead) {
    // Builds just the three fields the text depends on. Being unlocked takes precedence over the
    // step count, and a total of zero shows no count.
    auto state = [](int32_t total, int32_t steps, bool unlocked) {
        sdk::AchievementState a;
        a.definition.totalSteps = total;
        a.currentSteps = steps;
        a.unlocked = unlocked;
        return AchievementsView::StateText(a);
    };
    EXPECT_EQ(state(0, 0, false), "Locked");
    EXPECT_EQ(state(0, 0, true), "Unlocked");
    EXPECT_EQ(state(50, 12, false), "12 / 50");
    EXPECT_EQ(state(50, 80, false), "50 / 50");  // a store that holds more shows the total
    EXPECT_EQ(state(50, 50, true), "Unlocked");

    using Type = LevelInterface::Type;
    // Milliseconds are shown as seconds with three padded decimals, so 5 reads 0.005 and 42070
    // reads 42.070. Time attack scores are points and stay whole numbers.
    EXPECT_EQ(LeaderboardsView::FormatScore(Type::Survivor, 73500), "73.500 s");
    EXPECT_EQ(LeaderboardsView::FormatScore(Type::TimeChallenge, 5), "0.005 s");
    EXPECT_EQ(LeaderboardsView::FormatScore(Type::TimeChallenge, 42070), "42.070 s");
    EXPECT_EQ(LeaderboardsView::FormatScore(Type::TimeAttack, 614), "614");
}

}  // namespace
}  // namespace pigmora::test
