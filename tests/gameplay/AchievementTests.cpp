// The achievements that play earns, as the game-services store records them: match sizes,
// per-colour steps of cleared blocks (plain, powered, grey, black), one write per frame.

#include <map>

#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"
#include "tests/support/LocalServices.h"

namespace pigmora::test {
namespace {

// Signs in to an achievement store kept in the test's data folder, clears blocks on a small field
// and compares what reached the store with the expected steps and unlocks. Results are read two
// ways: Stored asks the store for its present state, while Calls goes through the captured event
// log for the order and frame of each call. A test loads its level, signs in and turns log capture
// on before the blocks clear. The store answers through callbacks, so the helpers run frames until
// one has come.
class AchievementTest : public PlayFieldTest {
  protected:
    void TearDown() override {
        // The manager lets go of the SDK before its owner here destroys it, so that nothing run by
        // the base teardown reaches a dead object.
        ServicesManager::SetSdk(nullptr);
        services.reset();
        PlayFieldTest::TearDown();
        ServicesManager::Reset();
    }
    // The player signed in to a store of the test's own, the game's achievements defined.
    void SignIn() {
        const std::filesystem::path store = dataFolder_.Path() / "services.db";
        // Steps or unlocks left in the file by an earlier sign-in would add to the new ones and
        // break the exact comparisons.
        std::filesystem::remove(store);
        services = testsupport::InstallLocalGameServices(store);
        bool done = false;
        services->gameServices->SignIn(
            [&](sdk::ServiceStatus, const sdk::Player&) { done = true; });
        // Frames run until the callback has set done, ten at most, so a sign-in that is never
        // answered fails the check below instead of hanging the test.
        for (int i = 0; i < 10 && !done; ++i) {
            Frames(1);
        }
        ASSERT_TRUE(PlayGamesConfiguration::Authenticated());
    }
    // Steps of every incremental achievement that has any; unlocked ones.
    std::pair<std::map<std::string, int>, std::vector<std::string>> Stored() {
        std::pair<std::map<std::string, int>, std::vector<std::string>> out;
        bool done = false;
        services->gameServices->LoadAchievements(
            [&](sdk::ServiceStatus, const std::vector<sdk::AchievementState>& list) {
                for (const auto& a : list) {
                    // Achievements without steps, or with none taken yet, stay out of the map. A
                    // case's expected map therefore names exactly those that moved, and a step
                    // counted for a wrong colour shows up as an extra key.
                    if (a.definition.totalSteps > 0 && a.currentSteps > 0) {
                        out.first[a.definition.id] = a.currentSteps;
                    }
                    if (a.unlocked) {
                        out.second.push_back(a.definition.id);
                    }
                }
                done = true;
            });
        for (int i = 0; i < 10 && !done; ++i) {
            Frames(1);
        }
        // EXPECT, since the ASSERT macros return without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(done);
        return out;
    }
    // The ids of the service calls `call` in the order they were answered, with their frames.
    static std::vector<std::pair<std::string, uint64_t>> Calls(std::string_view call) {
        std::vector<std::pair<std::string, uint64_t>> out;
        for (const auto& line : engine::EventLog::Captured()) {
            // The defaults let log lines that lack these keys drop out of the filter instead of
            // throwing.
            if (line.value("kind", "") == "service" && line.value("call", "") == call) {
                out.emplace_back(line.value("id", ""), line.value("frame", uint64_t{0}));
            }
        }
        return out;
    }
    std::unique_ptr<sdk::Sdk> services;
};

// One clear counts towards all three tiers at once: three red blocks give ACH_RED_MATCHES_1, _2
// and _3 three steps each.
std::map<std::string, int> Tiers(const std::string& stem, int steps) {
    return {{stem + "1", steps}, {stem + "2", steps}, {stem + "3", steps}};
}
std::map<std::string, int> Join(std::map<std::string, int> a, const std::map<std::string, int>& b) {
    // insert keeps the first value of a key present in both maps and does not add them up, so the
    // joined stems must differ, as they do in the cases below.
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(AchievementTest, ClearedBlocksCountTowardsTheirColoursAndMatchSizes) {
    using Blocks = std::vector<std::tuple<int, int, const char*>>;
    struct Case {
        const char* what;
        Blocks blocks;
        std::vector<std::pair<int, int>> powered;
        // Grid position of the block that is allowed to start the match; in the case of six it is
        // the middle of the upper row.
        std::pair<int, int> originator;
        std::map<std::string, int> steps;
        std::vector<std::string> unlocked;  // in the order reported
        // Effects clear their victims after a delay of game time: the clock must run.
        bool clockRuns = false;
    };
    // Powered blocks are taken out of the plain count: three reds with one powered give 2 plain
    // steps and 1 powered step. Their total of three is still below the first match size, so
    // nothing unlocks.
    const std::vector<Case> cases = {
        {"three plain red: the red tiers, no match size, no powered",
         {{0, 0, "RED"}, {1, 0, "RED"}, {2, 0, "RED"}},
         {},
         {0, 0},
         Tiers("ACH_RED_MATCHES_", 3),
         {}},
        {"four: the first match size",
         {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "BLUE"}, {3, 0, "BLUE"}},
         {},
         {3, 0},
         Tiers("ACH_BLUE_MATCHES_", 4),
         {"ACH_MATCH_4"}},
        {"six: all three match sizes, in order",
         {{0, 0, "RED"}, {1, 0, "RED"}, {2, 0, "RED"}, {0, 1, "RED"}, {1, 1, "RED"}, {2, 1, "RED"}},
         {},
         {1, 1},
         Tiers("ACH_RED_MATCHES_", 6),
         {"ACH_MATCH_4", "ACH_MATCH_5", "ACH_MATCH_6"}},
        {"one powered red counts apart from the plain ones",
         {{0, 0, "RED"}, {1, 0, "RED"}, {2, 0, "RED"}},
         {{0, 0}},
         {1, 0},
         Join(Tiers("ACH_RED_MATCHES_", 2), Tiers("ACH_RED_POWERED_MATCHES_", 1)),
         {}},
        {"a grey neighbour is cleared and counted",
         {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "BLUE"}, {0, 1, "GREY"}},
         {},
         {0, 0},
         Join(Tiers("ACH_BLUE_MATCHES_", 3), Tiers("ACH_GREY_MATCHES_", 1)),
         {}},
        {"a black neighbour stays: a match does not clear it",
         {{0, 0, "YELLOW"}, {1, 0, "YELLOW"}, {2, 0, "YELLOW"}, {0, 1, "BLACK"}},
         {},
         {0, 0},
         Tiers("ACH_YELLOW_MATCHES_", 3),
         {}},
        {"a black block cleared by a powered green's row",
         {{0, 0, "GREEN"}, {1, 0, "GREEN"}, {2, 0, "GREEN"}, {5, 0, "BLACK"}},
         {{0, 0}},
         {1, 0},
         Join(Join(Tiers("ACH_GREEN_MATCHES_", 2), Tiers("ACH_GREEN_POWERED_MATCHES_", 1)),
              Tiers("ACH_BLACK_MATCHES_", 1)),
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already set the fixture up once, so each case first takes that down
        // and then builds a fresh field and store. The framework's own teardown at the end matches
        // the last SetUp.
        TearDown();
        SetUp();
        engine::EventLog::SetCapture(true);
        Load(LevelJsonWith(BlocksJson(c.blocks)));
        SignIn();
        for (auto [x, y] : c.powered) {
            BlockAt(x, y)->SetPowered();
        }
        BlockAt(c.originator.first, c.originator.second)->SetCanStartMatchChain(true);
        Frames(1);
        if (c.clockRuns) {
            Start();
            Seconds(1.5);
        }
        // Increments are held back past the frame of the clear, so the store is asked only after
        // they have had time to go out.
        Frames(30);
        auto [steps, unlocked] = Stored();
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(unlocked, std::vector<std::string>(c.unlocked.begin(), c.unlocked.end()));
        // The store's list shows what is unlocked; only the log shows in which order the game
        // reported it.
        std::vector<std::string> order;
        for (const auto& [id, frame] : Calls("unlockAchievement")) {
            order.push_back(id);
        }
        EXPECT_EQ(order, c.unlocked);
    }
}

TEST_F(AchievementTest, OneFrameAfterTheClearTheIncrementsGoTogether) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "RED"}, {1, 0, "RED"}, {2, 0, "RED"}, {3, 0, "RED"}})));
    SignIn();
    engine::EventLog::SetCapture(true);
    BlockAt(0, 0)->SetCanStartMatchChain(true);
    Frames(1);
    // Four reds make one unlock, ACH_MATCH_4, and one increment for each of the three red tiers.
    // The unlock goes out first while the three increments wait.
    EXPECT_EQ(PlayGamesConfiguration::PendingIncrements(), 3u) << "held until the next frame";
    Frames(5);
    EXPECT_EQ(PlayGamesConfiguration::PendingIncrements(), 0u);
    auto unlocks = Calls("unlockAchievement");
    auto increments = Calls("incrementAchievement");
    // ASSERT, because front() below must not be called on an empty list.
    ASSERT_EQ(unlocks.size(), 1u);
    ASSERT_EQ(increments.size(), 3u);
    for (const auto& [id, frame] : increments) {
        EXPECT_EQ(frame, unlocks.front().second + 1) << id << ": one frame after the unlock";
    }
}

}  // namespace
}  // namespace pigmora::test
