// Game services over the local SQLite store: sign-in, achievements, leaderboards, saved games.

#include <chrono>

#include "SdkTestSupport.h"
#include "engine/io/Clock.h"
#include "sdk/GameServices.h"

namespace {
using namespace sdktest;
using namespace std::chrono_literals;
using sdk::ConflictResolution;
using sdk::ServiceStatus;

// Copies each character as one byte, with no terminator: "save bytes" becomes 10 bytes and "" an
// empty vector. That lets a test compare data read from a saved game directly with the text it was
// written from.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The services answer through callbacks that run in a later frame. Each helper below hides that:
// it makes an empty optional, passes a callback that fills it, and lets Wait run frames until it
// is filled, so a test reads as a plain sequence of calls. Tests that must see the state before
// the answer call the service directly.
class GameServicesTest : public SdkTest {
  protected:
    // The clock is set through static calls, so a time fixed by one test would otherwise carry
    // over into the next. The source is cleared before the base class tears down the rest.
    void TearDown() override {
        engine::Clock::SetSource({});
        SdkTest::TearDown();
    }
    // Builds a separate service instance on each call. Instances made within one test work on the
    // same store, so a second one can stand for the next run, a second device or another player.
    // The tweak runs last and can therefore override the defaults set here.
    std::unique_ptr<sdk::LocalGameServices> Make(
        bool signInSucceeds = true,
        const std::function<void(sdk::LocalGameServicesSettings&)>& tweak = {}) {
        sdk::LocalGameServicesSettings s;
        s.signInSucceeds = signInSucceeds;
        // The last field is the step total. With 0 the achievement is unlocked in one go and
        // refuses increments; with 3 it is reached by adding steps up to three.
        s.achievements = {{"ACH_MATCH_4", "Four", "", 0}, {"ACH_RED_MATCHES_1", "Red", "", 3}};
        // One board for each score order, so that the comparison is tested in both directions.
        s.leaderboards = {{"LB_Survivor_EIGHT", "Survivor", sdk::ScoreOrder::LARGER_IS_BETTER},
                          {"LB_fastest", "Fastest", sdk::ScoreOrder::SMALLER_IS_BETTER}};
        // Kept small so that a test can go over the limit with just 1001 bytes.
        s.maxSavedGameBytes = 1000;
        // A default-constructed std::function tests false, and calling it would throw.
        if (tweak) {
            tweak(s);
        }
        return std::make_unique<sdk::LocalGameServices>(s);
    }
    // Runs frames until a completion has filled `out`.
    template <typename T>
    T Wait(std::optional<T>& out) {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. If the answer never comes, the test is marked as failed and goes on with
        // a value-initialized result.
        EXPECT_TRUE(RunUntil([&] { return out.has_value(); }));
        return out.value_or(T{});
    }
    ServiceStatus SignIn(sdk::GameServices& gs) {
        std::optional<ServiceStatus> got;
        // Only the status is kept; tests that need the player ask LocalPlayer() after signing in.
        gs.SignIn([&](ServiceStatus s, const sdk::Player&) { got = s; });
        return Wait(got);
    }
    sdk::AchievementResult Unlock(sdk::GameServices& gs, const std::string& id) {
        std::optional<sdk::AchievementResult> got;
        gs.UnlockAchievement(id, [&](const sdk::AchievementResult& r) { got = r; });
        return Wait(got);
    }
    sdk::AchievementResult Increment(sdk::GameServices& gs, const std::string& id, int steps) {
        std::optional<sdk::AchievementResult> got;
        gs.IncrementAchievement(id, steps, [&](const sdk::AchievementResult& r) { got = r; });
        return Wait(got);
    }
    sdk::ScoreResult Report(sdk::GameServices& gs, const std::string& id, int64_t score) {
        std::optional<sdk::ScoreResult> got;
        gs.ReportScore(id, score, [&](const sdk::ScoreResult& r) { got = r; });
        return Wait(got);
    }
    std::pair<ServiceStatus, std::vector<sdk::AchievementState>> Achievements(
        sdk::GameServices& gs) {
        std::optional<std::pair<ServiceStatus, std::vector<sdk::AchievementState>>> got;
        // The callback gets the list by reference, so emplace copies it into the pair, where it
        // stays available after the callback has returned.
        gs.LoadAchievements([&](ServiceStatus s, const auto& list) { got.emplace(s, list); });
        return Wait(got);
    }
    // The conflict rule is passed at opening because that is when competing versions are settled,
    // not when they are committed.
    std::pair<ServiceStatus, sdk::SavedGame> Open(sdk::GameServices& gs, const std::string& name,
                                                  ConflictResolution how) {
        std::optional<std::pair<ServiceStatus, sdk::SavedGame>> got;
        gs.OpenSavedGame(name, how,
                         [&](ServiceStatus s, const sdk::SavedGame& g) { got.emplace(s, g); });
        return Wait(got);
    }
    std::pair<ServiceStatus, std::vector<uint8_t>> ReadGame(sdk::GameServices& gs,
                                                            const sdk::SavedGame& g) {
        std::optional<std::pair<ServiceStatus, std::vector<uint8_t>>> got;
        gs.ReadSavedGame(
            g, [&](ServiceStatus s, const std::vector<uint8_t>& d) { got.emplace(s, d); });
        return Wait(got);
    }
    // Takes a snapshot obtained from Open and uses it up: a further commit or read through the
    // same snapshot is refused, so a test opens the game again before going on. The returned
    // SavedGame carries the new revision.
    std::pair<ServiceStatus, sdk::SavedGame> Commit(sdk::GameServices& gs, const sdk::SavedGame& g,
                                                    const sdk::SavedGameUpdate& u,
                                                    const std::string& data) {
        std::optional<std::pair<ServiceStatus, sdk::SavedGame>> got;
        gs.CommitSavedGame(g, u, Bytes(data),
                           [&](ServiceStatus s, const sdk::SavedGame& r) { got.emplace(s, r); });
        return Wait(got);
    }
};

TEST_F(GameServicesTest, NothingIsRecordedForAPlayerWhoIsNotSignedIn) {
    auto gs = Make();
    EXPECT_FALSE(gs->IsSignedIn());
    // The ids exist and the step count is valid, so the missing sign-in is the only reason for
    // these refusals.
    EXPECT_EQ(Unlock(*gs, "ACH_MATCH_4").status, ServiceStatus::NOT_SIGNED_IN);
    EXPECT_EQ(Increment(*gs, "ACH_RED_MATCHES_1", 1).status, ServiceStatus::NOT_SIGNED_IN);
    EXPECT_EQ(Report(*gs, "LB_Survivor_EIGHT", 5).status, ServiceStatus::NOT_SIGNED_IN);
    EXPECT_EQ(Achievements(*gs).first, ServiceStatus::NOT_SIGNED_IN);
    EXPECT_EQ(Open(*gs, "pigmora_save_game", ConflictResolution::LONGEST_PLAYTIME).first,
              ServiceStatus::NOT_SIGNED_IN);

    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    EXPECT_TRUE(gs->IsSignedIn());
    ASSERT_TRUE(gs->LocalPlayer().has_value());
    EXPECT_EQ(gs->LocalPlayer()->displayName, "Player");
    auto [status, list] = Achievements(*gs);
    EXPECT_EQ(status, ServiceStatus::SUCCESS);
    ASSERT_EQ(list.size(), 2u);
    // Looks for traces of the Unlock and Increment attempted before signing in: neither may have
    // been queued or stored for later.
    for (const auto& a : list) {
        EXPECT_FALSE(a.unlocked) << a.definition.id;
        EXPECT_EQ(a.currentSteps, 0);
    }

    // With signInSucceeds off, the attempt itself is answered with NOT_SIGNED_IN and the instance
    // stays signed out.
    auto refused = Make(false);
    EXPECT_EQ(SignIn(*refused), ServiceStatus::NOT_SIGNED_IN);
    EXPECT_FALSE(refused->IsSignedIn());
}

TEST_F(GameServicesTest, AchievementsUnlockOnceAndIncrementsStopAtTheirTotal) {
    auto gs = Make();
    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    // One call and its expected answer. The last three fields are compared only when the status is
    // SUCCESS, so in the refused rows they are mere placeholders.
    struct Step {
        const char* id;
        int steps;  // 0: unlock
        ServiceStatus status;
        int current;
        bool unlocked, newly;
    };
    // The rows run in order on one account, each building on the state left by those before, so
    // reordering them changes the expected values. For the red achievement: 1 step gives 1, the
    // negative count is refused and changes nothing, 5 more would make 6 but stop at the total of
    // 3 and unlock it, and a further step leaves 3 with newlyUnlocked false.
    const Step steps[] = {
        {"ACH_MATCH_4", 0, ServiceStatus::SUCCESS, 0, true, true},
        {"ACH_MATCH_4", 0, ServiceStatus::SUCCESS, 0, true, false},
        {"ACH_MATCH_4", 1, ServiceStatus::INVALID_ARGUMENT, 0, false, false},  // not incremental
        {"ACH_RED_MATCHES_1", 1, ServiceStatus::SUCCESS, 1, false, false},
        {"ACH_RED_MATCHES_1", 0 - 1, ServiceStatus::INVALID_ARGUMENT, 0, false, false},
        {"ACH_RED_MATCHES_1", 5, ServiceStatus::SUCCESS, 3, true, true},
        {"ACH_RED_MATCHES_1", 1, ServiceStatus::SUCCESS, 3, true, false},
        {"ACH_UNKNOWN", 0, ServiceStatus::NOT_FOUND, 0, false, false},
    };
    for (const auto& s : steps) {
        auto r = s.steps == 0 ? Unlock(*gs, s.id) : Increment(*gs, s.id, s.steps);
        EXPECT_EQ(r.status, s.status) << s.id << " " << s.steps;
        if (s.status == ServiceStatus::SUCCESS) {
            EXPECT_EQ(r.currentSteps, s.current) << s.id;
            EXPECT_EQ(r.unlocked, s.unlocked) << s.id;
            EXPECT_EQ(r.newlyUnlocked, s.newly) << s.id;
        }
    }
    // Checked apart from the table, where a step count of 0 means a call to Unlock.
    EXPECT_EQ(Increment(*gs, "ACH_RED_MATCHES_1", 0).status, ServiceStatus::INVALID_ARGUMENT);

    // Kept in the store: another instance (the next run) sees the same account.
    gs.reset();
    auto again = Make();
    ASSERT_EQ(SignIn(*again), ServiceStatus::SUCCESS);
    auto [status, list] = Achievements(*again);
    ASSERT_EQ(list.size(), 2u);
    // The list comes in the order in which the achievements were defined in Make, so fixed indexes
    // can be used here and below.
    EXPECT_EQ(list[0].definition.id, "ACH_MATCH_4");
    EXPECT_TRUE(list[0].unlocked);
    EXPECT_TRUE(list[0].unlockedAt.has_value());
    EXPECT_EQ(list[1].definition.id, "ACH_RED_MATCHES_1");
    EXPECT_EQ(list[1].currentSteps, 3);
    EXPECT_TRUE(list[1].unlocked);

    // After signing out even an achievement that is already unlocked is refused, rather than
    // answered from what is stored.
    again->SignOut();
    EXPECT_FALSE(again->IsSignedIn());
    EXPECT_EQ(Unlock(*again, "ACH_MATCH_4").status, ServiceStatus::NOT_SIGNED_IN);
}

TEST_F(GameServicesTest, LeaderboardsKeepTheBestScoreByTheirOrder) {
    auto gs = Make();
    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    struct Step {
        const char* board;
        int64_t score;
        int64_t best;
        bool newBest;
    };
    // Each row is compared with the best left by the rows before it. On the first board 30000 does
    // not replace 42500, and an equal 42500 is not a new best either. On the second the smaller
    // score wins: 1200 loses to 900, while -5 beats it, so negative scores are ordinary values.
    const Step steps[] = {
        {"LB_Survivor_EIGHT", 42500, 42500, true},
        {"LB_Survivor_EIGHT", 30000, 42500, false},
        {"LB_Survivor_EIGHT", 42500, 42500, false},
        {"LB_Survivor_EIGHT", 73500, 73500, true},
        {"LB_fastest", 900, 900, true},
        {"LB_fastest", 1200, 900, false},
        {"LB_fastest", -5, -5, true},
    };
    for (const auto& s : steps) {
        auto r = Report(*gs, s.board, s.score);
        ASSERT_EQ(r.status, ServiceStatus::SUCCESS);
        EXPECT_EQ(r.best, s.best) << s.board << " " << s.score;
        EXPECT_EQ(r.newBest, s.newBest) << s.board << " " << s.score;
    }
    EXPECT_EQ(Report(*gs, "LB_nope", 1).status, ServiceStatus::NOT_FOUND);

    std::optional<std::vector<sdk::LeaderboardState>> boards;
    // The status is checked inside the callback because only the list is handed on to Wait.
    gs->LoadLeaderboards([&](ServiceStatus s, const auto& list) {
        EXPECT_EQ(s, ServiceStatus::SUCCESS);
        boards = list;
    });
    auto list = Wait(boards);
    ASSERT_EQ(list.size(), 2u);
    // Boards also come in the order of their definition: the larger-is-better one kept its
    // maximum, the other its minimum.
    EXPECT_EQ(list[0].best, 73500);
    EXPECT_EQ(list[1].best, -5);
}

TEST_F(GameServicesTest, ASavedGameIsWrittenAndReadBack) {
    // With the clock standing still, the modification time can later be compared exactly.
    engine::Clock::SetFixed(std::chrono::system_clock::time_point(1700000000s));
    auto gs = Make();
    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    auto [status, game] = Open(*gs, "pigmora_save_game", ConflictResolution::LONGEST_PLAYTIME);
    ASSERT_EQ(status, ServiceStatus::SUCCESS);
    // Opening a name that was never written succeeds. It gives revision 0, no modification time
    // and no data, and the first commit then makes revision 1.
    EXPECT_EQ(game.revision, 0u);
    EXPECT_FALSE(game.lastModified.has_value());
    EXPECT_TRUE(ReadGame(*gs, game).second.empty());

    auto [written, meta] = Commit(*gs, game, {"progress", 90s}, "save bytes");
    ASSERT_EQ(written, ServiceStatus::SUCCESS);
    EXPECT_EQ(meta.revision, 1u);
    // The snapshot is closed by its commit.
    EXPECT_EQ(Commit(*gs, game, {}, "again").first, ServiceStatus::INVALID_ARGUMENT);
    // Reading through the used-up snapshot is refused as well.
    EXPECT_EQ(ReadGame(*gs, game).first, ServiceStatus::INVALID_ARGUMENT);

    auto [opened, again] = Open(*gs, "pigmora_save_game", ConflictResolution::LONGEST_PLAYTIME);
    ASSERT_EQ(opened, ServiceStatus::SUCCESS);
    EXPECT_EQ(again.revision, 1u);
    EXPECT_EQ(again.description, "progress");
    EXPECT_EQ(again.playedTime, 90s);
    // The clock has not moved since the commit, so UtcNow() is the time of writing. An empty
    // lastModified would compare unequal and fail the check.
    EXPECT_EQ(again.lastModified, engine::Clock::UtcNow());
    EXPECT_EQ(ReadGame(*gs, again).second, Bytes("save bytes"));

    // An empty metadata update keeps the description and play time.
    ASSERT_EQ(Commit(*gs, again, {}, "").first, ServiceStatus::SUCCESS);
    auto [o3, third] = Open(*gs, "pigmora_save_game", ConflictResolution::LONGEST_PLAYTIME);
    EXPECT_EQ(third.description, "progress");
    EXPECT_EQ(third.playedTime, 90s);
    EXPECT_TRUE(ReadGame(*gs, third).second.empty());

    // One byte over the limit of 1000 set in Make. The snapshot has not been committed yet, so its
    // size is what gets it refused.
    EXPECT_EQ(Commit(*gs, third, {}, std::string(1001, 'x')).first,
              ServiceStatus::INVALID_ARGUMENT);
    // Refused as names: an empty one, one with a space, one with path characters and one of 101
    // characters.
    for (std::string bad :
         {std::string(), std::string("has space"), std::string("../x"), std::string(101, 'n')}) {
        EXPECT_EQ(Open(*gs, bad, ConflictResolution::LONGEST_PLAYTIME).first,
                  ServiceStatus::INVALID_ARGUMENT)
            << bad;
    }
}

TEST_F(GameServicesTest, VersionsWrittenFromTwoDevicesAreSettledAtTheNextOpen) {
    // In the first row B wins by being written 60 s later, although A was played longer. In the
    // second the same times make A win by its 100 s against 50 s, despite being older. In the
    // third B is ahead on both counts.
    struct Case {
        ConflictResolution how;
        std::chrono::milliseconds playedA, playedB;
        const char* winner;
    };
    // Device A writes first, device B a minute later, both from the same revision.
    const Case cases[] = {
        {ConflictResolution::MOST_RECENTLY_MODIFIED, 100s, 50s, "B"},
        {ConflictResolution::LONGEST_PLAYTIME, 100s, 50s, "A"},
        {ConflictResolution::LONGEST_PLAYTIME, 50s, 100s, "B"},
        {ConflictResolution::LONGEST_PLAYTIME, 0s, 0s, "B"},  // a tie: the latest
    };
    int round = 0;
    for (const auto& c : cases) {
        // The store lasts through all rounds, so each round uses its own name and starts from a
        // game without revisions.
        std::string name = "save" + std::to_string(round++);
        auto t = std::chrono::system_clock::time_point(1700000000s);
        // Sets the clock back, since the previous round left it a minute later.
        engine::Clock::SetFixed(t);
        auto a = Make();
        auto b = Make();  // the same store: the same account on a second device
        ASSERT_EQ(SignIn(*a), ServiceStatus::SUCCESS);
        ASSERT_EQ(SignIn(*b), ServiceStatus::SUCCESS);
        EXPECT_EQ(a->LocalPlayer()->id, b->LocalPlayer()->id);
        auto seen = Open(*a, name, c.how).second;
        // Writes a common base version, so that the two devices then diverge from a real revision
        // and not from an empty game.
        ASSERT_EQ(Commit(*a, seen, {"", std::nullopt}, "base").first, ServiceStatus::SUCCESS);

        // Both devices must open the game before either commits. If B opened it after A's commit,
        // it would continue from A's version and there would be no conflict.
        auto ga = Open(*a, name, c.how).second;
        auto gb = Open(*b, name, c.how).second;
        ASSERT_EQ(ga.revision, gb.revision);
        ASSERT_EQ(Commit(*a, ga, {"A", c.playedA}, "A").first, ServiceStatus::SUCCESS);
        engine::Clock::SetFixed(t + 60s);
        // B commits from a revision that A has already replaced, yet this succeeds: the writer is
        // not told of the conflict, and both versions wait for the next open.
        ASSERT_EQ(Commit(*b, gb, {"B", c.playedB}, "B").first, ServiceStatus::SUCCESS);

        auto settled = Open(*a, name, c.how).second;
        EXPECT_EQ(ReadGame(*a, settled).second, Bytes(c.winner)) << name;
        EXPECT_EQ(settled.description, c.winner);
        // The settled game is newer than the revision both devices started from.
        EXPECT_GT(settled.revision, ga.revision);
        // Settled for good: the other device now sees the same, under another rule too.
        auto fromB = Open(*b, name, ConflictResolution::MOST_RECENTLY_MODIFIED).second;
        // The second case shows it best: judged afresh by modification time B would win, yet A's
        // data must come back, because the first open left no conflict to judge.
        EXPECT_EQ(ReadGame(*b, fromB).second, Bytes(c.winner)) << name;
        EXPECT_EQ(fromB.revision, settled.revision);
    }
}

TEST_F(GameServicesTest, AnUnreadableStoreIsSetAsideAndANewOneStarted) {
    // A database file filled with one letter lacks the header SQLite expects. It has to be in
    // place before the service first opens its store.
    Write(dir / sdk::LocalGameServices::STORE_FILE_NAME, std::string(4096, 'G'));
    // Started before the service is made, so that the message is caught whenever the store is
    // opened.
    engine::LogCapture capture;
    auto gs = Make();
    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    // A fresh unlock shows that the replacement store accepts writes, not just that sign-in
    // survives.
    EXPECT_TRUE(Unlock(*gs, "ACH_MATCH_4").newlyUnlocked);
    bool setAside = false;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Only the start of the new name is known, so the directory is searched for the prefix.
        // The result is accumulated with |= because other files there must not reset it.
        setAside |= e.path().filename().string().starts_with("services.db.bad-");
    }
    EXPECT_TRUE(setAside);
    EXPECT_TRUE(capture.Contains("moved to", engine::LogLevel::ERROR));
}

TEST_F(GameServicesTest, AccountsAreKeptApartByName) {
    auto named = [&](const char* name) {
        // Make calls the tweak before it returns, so the name only has to stay valid during that
        // call.
        return Make(true, [name](auto& s) { s.playerName = name; });
    };
    auto ada = named("Ada");
    auto ada2 = named("Ada");
    auto bob = named("Bob");
    for (auto* gs : {ada.get(), ada2.get(), bob.get()}) {
        ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    }
    // The account follows from the player name: two instances with the same name share one id, and
    // another name gets another.
    EXPECT_EQ(ada->LocalPlayer()->id, ada2->LocalPlayer()->id);
    EXPECT_NE(ada->LocalPlayer()->id, bob->LocalPlayer()->id);
    EXPECT_EQ(bob->LocalPlayer()->displayName, "Bob");
    ASSERT_TRUE(Unlock(*ada, "ACH_MATCH_4").unlocked);
    auto forBob = Achievements(*bob).second;
    // Guards the call to front() below, which would be undefined on an empty list.
    ASSERT_FALSE(forBob.empty());
    EXPECT_FALSE(forBob.front().unlocked);
    // This instance signed in before the unlock was made through the other one, so its list must
    // reflect what was written to the store since.
    EXPECT_TRUE(Achievements(*ada2).second.front().unlocked);
}

TEST_F(GameServicesTest, IncrementsOfABatchAreAnsweredOneByOne) {
    auto gs = Make();
    ASSERT_EQ(SignIn(*gs), ServiceStatus::SUCCESS);
    std::optional<std::vector<sdk::AchievementResult>> got;
    // Answers come in the order of the requests, and a refused entry does not stop those after it.
    // The valid entries add up within the batch: 2 steps give 2, then 5 more would make 7 but stop
    // at the total of 3, which unlocks the achievement in the last answer.
    gs->IncrementAchievements({{"ACH_RED_MATCHES_1", 2},
                               {"ACH_NONE", 1},
                               {"ACH_MATCH_4", 1},
                               {"ACH_RED_MATCHES_1", 0},
                               {"ACH_RED_MATCHES_1", 5}},
                              [&](const auto& r) { got = r; });
    auto r = Wait(got);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].status, ServiceStatus::SUCCESS);
    EXPECT_EQ(r[0].currentSteps, 2);
    EXPECT_EQ(r[1].status, ServiceStatus::NOT_FOUND);
    EXPECT_EQ(r[2].status, ServiceStatus::INVALID_ARGUMENT);  // not incremental
    EXPECT_EQ(r[3].status, ServiceStatus::INVALID_ARGUMENT);  // no steps
    EXPECT_EQ(r[4].status, ServiceStatus::SUCCESS);
    EXPECT_EQ(r[4].currentSteps, 3);  // capped at the total
    EXPECT_TRUE(r[4].newlyUnlocked);

    // This instance never signs in. The batch is still answered entry by entry, so a caller can
    // rely on finding a result for its request; at() throws if there is none.
    auto out = Make(false);
    std::optional<std::vector<sdk::AchievementResult>> refused;
    out->IncrementAchievements({{"ACH_RED_MATCHES_1", 1}}, [&](const auto& a) { refused = a; });
    EXPECT_EQ(Wait(refused).at(0).status, ServiceStatus::NOT_SIGNED_IN);
}

TEST_F(GameServicesTest, ABoardListsItsBestPlayersByItsOrder) {
    struct Entry {
        const char* player;
        int64_t survived, fastest;
    };
    // Bob and Di tie at 700 on the first board. Scores are reported in this order, so Bob was
    // there first and ranks above Di.
    const Entry entries[] = {
        {"Ada", 500, 900}, {"Bob", 700, 400}, {"Cy", 300, 600}, {"Di", 700, 100}};
    // The instances are kept because the boards are later viewed through one of them, Cy at index
    // 2.
    std::vector<std::unique_ptr<sdk::LocalGameServices>> players;
    for (const auto& e : entries) {
        players.push_back(Make(true, [&](auto& s) { s.playerName = e.player; }));
        ASSERT_EQ(SignIn(*players.back()), ServiceStatus::SUCCESS);
        ASSERT_EQ(Report(*players.back(), "LB_Survivor_EIGHT", e.survived).status,
                  ServiceStatus::SUCCESS);
        ASSERT_EQ(Report(*players.back(), "LB_fastest", e.fastest).status, ServiceStatus::SUCCESS);
    }
    auto board = [&](sdk::GameServices& gs, const std::string& id, int count) {
        std::optional<std::pair<ServiceStatus, sdk::LeaderboardScores>> got;
        gs.LoadLeaderboardScores(id, count,
                                 [&](ServiceStatus s, const auto& b) { got.emplace(s, b); });
        return Wait(got);
    };
    // Flattens each entry to "rank name score", so that one comparison checks the order, the ranks
    // and the scores together.
    auto rows = [](const sdk::LeaderboardScores& b) {
        std::vector<std::string> out;
        for (const auto& e : b.top) {
            out.push_back(std::to_string(e.rank) + " " + e.playerName + " " +
                          std::to_string(e.score));
        }
        return out;
    };
    // Cy looks at both boards: larger and smaller is better, ties to whoever got there first.
    auto [status, survivor] = board(*players[2], "LB_Survivor_EIGHT", 3);
    ASSERT_EQ(status, ServiceStatus::SUCCESS);
    // Only three rows were asked for, so Cy with 300 is not among them. The player's own entry is
    // given separately and still reports rank 4.
    EXPECT_EQ(rows(survivor), (std::vector<std::string>{"1 Bob 700", "2 Di 700", "3 Ada 500"}));
    ASSERT_TRUE(survivor.player);
    EXPECT_EQ(survivor.player->rank, 4);
    EXPECT_EQ(survivor.player->score, 300);
    auto fastest = board(*players[2], "LB_fastest", 10).second;
    EXPECT_EQ(rows(fastest),
              (std::vector<std::string>{"1 Di 100", "2 Bob 400", "3 Cy 600", "4 Ada 900"}));
    ASSERT_TRUE(fastest.player);
    // Here Cy is in the list too, at index 2 with 600, and that row must be marked as the local
    // player's.
    EXPECT_TRUE(fastest.top[2].isLocalPlayer);
    EXPECT_EQ(fastest.player->rank, 3);

    auto newcomer = Make(true, [](auto& s) { s.playerName = "Ed"; });
    ASSERT_EQ(SignIn(*newcomer), ServiceStatus::SUCCESS);
    // A signed-in player who has not reported a score has no entry of their own, though the board
    // can still be read.
    EXPECT_FALSE(board(*newcomer, "LB_fastest", 10).second.player);
    EXPECT_EQ(board(*newcomer, "LB_none", 10).first, ServiceStatus::NOT_FOUND);
    // The temporary service lives until the end of the full expression, so it is still there while
    // board waits for its answer.
    EXPECT_EQ(board(*Make(false), "LB_fastest", 10).first, ServiceStatus::NOT_SIGNED_IN);
}

TEST_F(GameServicesTest, SavedGameOperationsTakeTheirTimeAndMayBeToldHowToEnd) {
    auto slow = Make(true, [](auto& s) { s.savedGameDelaySeconds = 0.5; });
    ASSERT_EQ(SignIn(*slow), ServiceStatus::SUCCESS);
    std::optional<std::pair<ServiceStatus, sdk::SavedGame>> opened;
    // Called directly because the Open helper would wait for the answer, and the test has to look
    // before it arrives.
    slow->OpenSavedGame("slow", ConflictResolution::LONGEST_PLAYTIME,
                        [&](ServiceStatus s, const sdk::SavedGame& g) { opened.emplace(s, g); });
    // At 60 frames a second, 25 frames are about 0.42 s, just short of the configured 0.5 s.
    Frames(25);
    EXPECT_FALSE(opened) << "not before half a second";
    ASSERT_TRUE(RunUntil([&] { return opened.has_value(); }, 15));
    EXPECT_EQ(opened->first, ServiceStatus::SUCCESS);

    // The configured status is given as the outcome of saved-game operations. The Unlock below
    // succeeds on the same instance, which shows that the setting does not reach the achievements.
    auto failing = Make(true, [](auto& s) { s.savedGameStatus = ServiceStatus::TIMEOUT; });
    ASSERT_EQ(SignIn(*failing), ServiceStatus::SUCCESS);
    EXPECT_EQ(Open(*failing, "any", ConflictResolution::LONGEST_PLAYTIME).first,
              ServiceStatus::TIMEOUT);
    EXPECT_EQ(Unlock(*failing, "ACH_MATCH_4").status, ServiceStatus::SUCCESS)
        << "only saved games are told";
}

// Uses no fixture, because converting between statuses and names needs neither an engine nor a
// store.
TEST(ServiceStatusNames, ReadBackFromEitherName) {
    for (auto s : {ServiceStatus::SUCCESS, ServiceStatus::NOT_SIGNED_IN, ServiceStatus::NOT_FOUND,
                   ServiceStatus::INVALID_ARGUMENT, ServiceStatus::INTERNAL_ERROR,
                   ServiceStatus::CANCELED, ServiceStatus::TIMEOUT}) {
        // Each status must survive the way to its name and back, so two statuses sharing a name
        // would fail here.
        EXPECT_EQ(sdk::ServiceStatusFromName(sdk::ServiceStatusName(s)), s);
    }
    EXPECT_EQ(sdk::ServiceStatusFromName("NOT_SIGNED_IN"), ServiceStatus::NOT_SIGNED_IN);
    // Names are matched by case: "success" in lower case gives no status instead of SUCCESS.
    EXPECT_FALSE(sdk::ServiceStatusFromName("success"));
    EXPECT_FALSE(sdk::ServiceStatusFromName(""));
}

}  // namespace
