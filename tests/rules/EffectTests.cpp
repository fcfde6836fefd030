// The powered blocks' effects on small hand-built fields. Fields stand still (time stopped, as at
// the start screen) while an effect runs, so every block is exactly where it was placed; the
// powered block is cleared as a match clears it. Default points: B 1, R 1, Y 1, G 2, P 2, O 2,
// W 3, Gy 4, Bk 5; a cleared group scores the square of its summed values.

#include <cmath>
#include <map>
#include <set>

#include "engine/io/Log.h"
#include "game/gameplay/PowerUp.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

constexpr float NOT_DYING = -1.0f;

struct Expected {
    int x, y;
    float delay;  // timed clear after this many seconds, or NOT_DYING
};

struct EffectCase {
    const char* name;
    std::vector<Cell> cells;                // the first cell is the powered block
    std::vector<std::pair<int, int>> held;  // cells taken into a sucker before the effect
    std::vector<Expected> expected;
    int score;
};

void PrintTo(const EffectCase& c, std::ostream* out) {
    *out << c.name;
}

const float S2 = std::sqrt(2.0f);

std::vector<EffectCase> Cases() {
    return {
        // The column: the wave runs up at 8 units per second; the powered block is scored
        // twice (once from the query, once added): (1 + 1 + 1 + 2 + 2 + 1)^2.
        {"BlueClearsItsColumn",
         {{4, 0, "BLUE"},
          {4, 1, "RED"},
          {4, 2, "YELLOW"},
          {4, 3, "GREEN"},
          {4, 4, "ORANGE"},
          {3, 0, "RED"},
          {5, 4, "BLUE"}},
         {},
         {{4, 1, 0.125f},
          {4, 2, 0.25f},
          {4, 3, 0.375f},
          {4, 4, 0.5f},
          {3, 0, NOT_DYING},
          {5, 4, NOT_DYING}},
         64},
        // The row, wall to wall: (1+1+1+1+2+1+1+1+1 + 2)^2.
        {"GreenClearsItsRow",
         {{4, 0, "GREEN"},
          {0, 0, "BLUE"},
          {1, 0, "RED"},
          {2, 0, "BLUE"},
          {3, 0, "YELLOW"},
          {5, 0, "YELLOW"},
          {6, 0, "RED"},
          {7, 0, "BLUE"},
          {8, 0, "RED"},
          {4, 1, "RED"}},
         {},
         {{3, 0, 0.125f},
          {5, 0, 0.125f},
          {1, 0, 0.375f},
          {0, 0, 0.5f},
          {8, 0, 0.5f},
          {4, 1, NOT_DYING}},
         144},
        // Both diagonals out to the walls, at any distance; the block held in a sucker stays
        // and is not scored: (B 1 + R 1 + G 2 + B 1 + R 1 + Y 1)^2.
        {"YellowClearsBothDiagonals",
         {{4, 4, "YELLOW"},
          {3, 3, "BLUE"},
          {5, 5, "RED"},
          {2, 2, "GREEN"},
          {0, 0, "BLUE"},
          {8, 0, "RED"},
          {6, 2, "ORANGE"},
          {4, 3, "YELLOW"},
          {5, 4, "ORANGE"}},
         {{6, 2}},
         {{3, 3, S2 * 0.125f},
          {5, 5, S2 * 0.125f},
          {2, 2, 2 * S2 * 0.125f},
          {0, 0, 4 * S2 * 0.125f},
          {8, 0, 4 * S2 * 0.125f},
          {6, 2, NOT_DYING},
          {4, 3, NOT_DYING},
          {5, 4, NOT_DYING}},
         49},
        // Only the direct neighbours clear; the volcano's own value is not scored, nor is the
        // held neighbour: (Y 1 + G 2 + O 2)^2.
        {"RedClearsItsNeighbours",
         {{4, 1, "RED"},
          {4, 0, "YELLOW"},
          {3, 1, "BLUE"},
          {5, 1, "GREEN"},
          {4, 2, "ORANGE"},
          {5, 2, "BLUE"},
          {0, 0, "BLUE"}},
         {{3, 1}},
         {{4, 0, 0.25f},
          {5, 1, 0.25f},
          {4, 2, 0.25f},
          {3, 1, NOT_DYING},
          {5, 2, NOT_DYING},
          {0, 0, NOT_DYING}},
         25},
        // Neighbours clear; blocks out to 2 units are only thrown; the bomb counts twice:
        // (Y 1 + B 1 + G 2 + R 1 + O 2 + O 2)^2.
        {"OrangeExplodes",
         {{4, 1, "ORANGE"},
          {4, 0, "YELLOW"},
          {3, 1, "BLUE"},
          {5, 1, "GREEN"},
          {4, 2, "RED"},
          {5, 2, "BLUE"},
          {2, 1, "RED"},
          {0, 0, "BLUE"}},
         {},
         {{4, 0, 0.25f},
          {3, 1, 0.25f},
          {5, 1, 0.25f},
          {4, 2, 0.25f},
          {5, 2, NOT_DYING},
          {2, 1, NOT_DYING},
          {0, 0, NOT_DYING}},
         81},
        // As the bomb, out to 4 units: (Y 1 + B 1 + G 2 + R 1 + P 2 + P 2)^2.
        {"PurpleImplodes",
         {{4, 1, "PURPLE"},
          {4, 0, "YELLOW"},
          {3, 1, "BLUE"},
          {5, 1, "GREEN"},
          {4, 2, "RED"},
          {1, 1, "BLUE"}},
         {},
         {{4, 0, 0.25f}, {3, 1, 0.25f}, {5, 1, 0.25f}, {4, 2, 0.25f}, {1, 1, NOT_DYING}},
         81},
    };
}

class Effects : public RulesTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(Effects, ClearScheduleAndScore) {
    const EffectCase& c = GetParam();
    // A target out of reach: the level is not won by the effect's points.
    LoadRules(RulesLevel(c.cells, R"("score": 1000000, "timeLimitSeconds": 120, )"));
    for (auto [x, y] : c.held) {
        BlockAt(x, y)->SetHeld();
    }
    CubeScript* powered = BlockAt(c.cells[0].x, c.cells[0].y);
    ASSERT_NE(powered, nullptr);
    powered->Empower();
    engine::LogCapture log;
    powered->SetUsedAndCountCleared();

    for (const Expected& e : c.expected) {
        CubeScript* block = nullptr;
        for (engine::GameObject* o : controller->Blocks()) {
            CubeScript* cube = GameControlScript::CubeOf(o);
            if (cube != nullptr && std::abs(cube->lastPosition.x - (-3.75f + e.x)) < 0.2f &&
                std::abs(cube->lastPosition.y - (-6.0f + e.y)) < 0.2f) {
                block = cube;
            }
        }
        ASSERT_NE(block, nullptr) << e.x << "," << e.y;
        SCOPED_TRACE(std::to_string(e.x) + "," + std::to_string(e.y));
        if (e.delay == NOT_DYING) {
            EXPECT_FALSE(block->waitingToDie);
        } else {
            EXPECT_TRUE(block->waitingToDie);
            EXPECT_NEAR(block->deathTimer, e.delay, 1e-3);
        }
        EXPECT_TRUE(block->IsActive());
    }
    EXPECT_EQ(controller->playerScore, c.score);
    EXPECT_EQ(BusValues("OnScore"), std::vector<int>{c.score});
    if (std::string(c.cells[0].color) == "YELLOW") {
        // The registry walk meets the powered block itself, already cleared.
        EXPECT_TRUE(log.Contains("This is not what I wanted"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, Effects, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Per block, the game time (from "LevelStart") at which it reported itself cleared.
struct ClearRecorder {
    std::map<engine::GameObject*, std::string> names;
    std::vector<std::pair<std::string, double>> cleared;
    double start = 0;
    void OnUsed(engine::GameObject* block) {
        auto it = names.find(block);
        cleared.emplace_back(it != names.end() ? it->second : "?",
                             engine::Time::GameTimeDouble() - start);
    }
};

TEST_F(RulesTest, ColumnWaveClearsOutwardAtEightUnitsPerSecond) {
    LoadRules(RulesLevel(
        {{4, 0, "BLUE"}, {4, 1, "RED"}, {4, 2, "YELLOW"}, {4, 3, "GREEN"}, {4, 4, "ORANGE"}},
        R"("score": 1000000, "timeLimitSeconds": 120, )"));
    ClearRecorder recorder;
    for (int row = 1; row <= 4; ++row) {
        recorder.names[BlockAt(4, row)->Owner()] = "row" + std::to_string(row);
    }
    MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&ClearRecorder::OnUsed>(&recorder));
    CubeScript* powered = BlockAt(4, 0);
    powered->Empower();
    recorder.names[powered->Owner()] = "powered";
    Start();
    recorder.start = engine::Time::GameTimeDouble();
    powered->SetUsedAndCountCleared();
    Seconds(1.0);
    MyEventSystem::OnUsed.Unsubscribe(MatchAction::Of<&ClearRecorder::OnUsed>(&recorder));

    ASSERT_EQ(recorder.cleared.size(), 5u);
    const char* order[] = {"powered", "row1", "row2", "row3", "row4"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recorder.cleared[i].first, order[i]);
        // Cleared in the first frame its timer has run out, reported one frame later.
        double due = 0.125 * static_cast<double>(i);
        EXPECT_GE(recorder.cleared[i].second, due) << order[i];
        EXPECT_LE(recorder.cleared[i].second, due + 3 * FRAME) << order[i];
    }
}

TEST_F(RulesTest, CaptureBeforeTheTimedClearSavesTheBlockButKeepsItsPoints) {
    LoadRules(RulesLevel({{4, 0, "BLUE"}, {4, 1, "RED"}, {4, 4, "GREEN"}},
                         R"("score": 1000000, "timeLimitSeconds": 120, )"));
    CubeScript* powered = BlockAt(4, 0);
    CubeScript* top = BlockAt(4, 4);
    powered->Empower();
    powered->SetUsedAndCountCleared();
    ASSERT_TRUE(top->waitingToDie);
    top->SetHeld();
    Start();
    Seconds(1.0);
    EXPECT_TRUE(top->IsActive());
    EXPECT_TRUE(BlockAt(4, 1) == nullptr || !BlockAt(4, 1)->IsActive());
    // (B 1 + R 1 + G 2 + B 1)^2
    EXPECT_EQ(controller->playerScore, 25);
}

// Runs frames until the first physics step has moved the block.
void UntilFirstStep(CubeScript* probe) {
    for (int i = 0; i < 10 && probe->Body()->Velocity().SqrMagnitude() == 0.0f; ++i) {
        engine::Engine::Get().RunFrame(FRAME);
    }
}

// One physics step after the effect: a force F acts for one 0.02 s step on a body of mass 1.
TEST_F(RulesTest, VolcanoKicksEveryBlockUpTheNearerTheHarder) {
    // A block on the powered block's own spot (distance 0) gets a bounded push. A level lays
    // out one block per cell, so the block is moved there once the field is built.
    LoadRules(RulesLevel({{2, 0, "RED"}, {2, 1, "GREEN"}, {4, 0, "BLUE"}, {6, 0, "YELLOW"}},
                         R"("score": 1000000, "timeLimitSeconds": 120, )"));
    auto& blocks = controller->Blocks();
    blocks[1]->SetPosition(blocks[0]->Position());
    CubeScript* powered = GameControlScript::CubeOf(blocks[0]);
    CubeScript* same = GameControlScript::CubeOf(blocks[1]);
    CubeScript* two = GameControlScript::CubeOf(blocks[2]);
    CubeScript* four = GameControlScript::CubeOf(blocks[3]);
    powered->Empower();
    powered->SetUsedAndCountCleared();
    EXPECT_TRUE(same->waitingToDie);
    EXPECT_FALSE(two->waitingToDie);
    Start();
    UntilFirstStep(two);
    const float g = 9.81f * 0.02f;
    EXPECT_NEAR(two->Body()->Velocity().y, 1750.0f / 2.0f * 0.02f - g, 0.5f);
    EXPECT_NEAR(four->Body()->Velocity().y, 1750.0f / 4.0f * 0.02f - g, 0.5f);
    float v = same->Body()->Velocity().y;
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, two->Body()->Velocity().y);
    EXPECT_LE(v, 1750.0f / PowerUp::VOLCANO_MIN_DISTANCE * 0.02f + 1.0f);
}

TEST_F(RulesTest, BombPushesOutwardAndImplosionPullsIn) {
    for (const char* color : {"ORANGE", "PURPLE"}) {
        SCOPED_TRACE(color);
        MyEventSystem::ClearAll();
        // Powered block in column 4, row 3 (held up by nothing: time is stopped); others 2 and
        // 3 units to its left and right on the same row.
        LoadRules(RulesLevel({{4, 3, color}, {2, 3, "BLUE"}, {7, 3, "RED"}},
                             R"("score": 1000000, "timeLimitSeconds": 120, )"));
        CubeScript* powered = BlockAt(4, 3);
        CubeScript* left = BlockAt(2, 3);
        CubeScript* right = BlockAt(7, 3);
        powered->Empower();
        powered->SetUsedAndCountCleared();
        Start();
        UntilFirstStep(left);
        float sign = std::string(color) == "ORANGE" ? 1.0f : -1.0f;
        if (std::string(color) == "ORANGE") {
            // Out of the bomb's 2 units (3 away): untouched.
            EXPECT_NEAR(right->Body()->Velocity().x, 0.0f, 1e-3);
        } else {
            EXPECT_NEAR(right->Body()->Velocity().x, sign * 1000.0f * 0.02f, 0.5f);
        }
        EXPECT_NEAR(left->Body()->Velocity().x, -sign * 1000.0f * 0.02f, 0.5f);
        engine_.reset();
    }
}

// A white block in a match: the partners cleared before it get their power and fire at once;
// its uncleared diagonal neighbour is powered and stays. The partners' column effects query
// into the buffer the white effect is walking: the blocks only those queries see must stay
// unpowered, and every partner must still get its turn.
TEST_F(RulesTest, WhitePowersItsNeighboursAndChainsEnd) {
    //   row 6  . . R
    //   row 5  . Y G
    //   row 4  . O R
    //   row 3  . Y G
    //   row 2  . O .
    //   row 1  . B B R
    //   row 0  . B W*
    std::vector<Cell> cells = {
        {1, 0, "BLUE"},   {1, 1, "BLUE"},   {2, 1, "BLUE"},   {2, 0, "WHITE"},  {3, 1, "RED"},
        {1, 2, "ORANGE"}, {1, 3, "YELLOW"}, {1, 4, "ORANGE"}, {1, 5, "YELLOW"}, {2, 3, "GREEN"},
        {2, 4, "RED"},    {2, 5, "GREEN"},  {2, 6, "RED"}};
    LoadRules(RulesLevel(cells, R"("score": 1000000, "timeLimitSeconds": 120, )"));
    CubeScript* white = BlockAt(2, 0);
    CubeScript* diagonal = BlockAt(3, 1);
    white->Empower();
    BlockAt(1, 0)->SetCanStartMatchChain(true);  // the match is found from there
    controller->CheckForMatches();

    // The match (B 1 + B 1 + B 1 + W 3)^2 = 36, then each partner's column while the match is
    // being cleared: column 1 twice (from B at rows 0 and 1), (B + B + O + Y + O + Y + B)^2 =
    // 81, and column 2 once, (W + B + G + R + G + R + B)^2 = 121.
    EXPECT_EQ(controller->playerScore, 36 + 81 + 81 + 121);
    ASSERT_FALSE(BusValues("OnScore").empty());
    EXPECT_EQ(BusValues("OnScore").front(), 36);
    for (auto [x, y] : {std::pair{1, 0}, {1, 1}, {2, 1}}) {
        EXPECT_TRUE(BlockAt(x, y)->IsPowered()) << x << "," << y;
    }
    EXPECT_TRUE(diagonal->IsPowered());
    EXPECT_TRUE(diagonal->IsActive());
    EXPECT_FALSE(diagonal->waitingToDie);
    for (size_t i = 5; i < cells.size(); ++i) {
        CubeScript* block = BlockAt(cells[i].x, cells[i].y);
        EXPECT_FALSE(block->IsPowered()) << cells[i].x << "," << cells[i].y;
        EXPECT_TRUE(block->waitingToDie) << cells[i].x << "," << cells[i].y;
    }
    // One effect per powered block: the white one and its three partners.
    auto powerups =
        std::count_if(engine::EventLog::Captured().begin(), engine::EventLog::Captured().end(),
                      [](const auto& line) { return line.value("name", "") == "OnPowerup"; });
    EXPECT_EQ(powerups, 4);
}

TEST_F(RulesTest, WhiteDoesNotPowerTwiceSoTwoWhitesEnd) {
    // Two powered white blocks side by side: each sees the other already powered.
    LoadRules(RulesLevel({{3, 0, "WHITE"}, {4, 0, "WHITE"}, {5, 0, "BLUE"}},
                         R"("score": 1000000, "timeLimitSeconds": 120, )"));
    BlockAt(3, 0)->Empower();
    BlockAt(4, 0)->Empower();
    BlockAt(3, 0)->SetCanStartMatchChain(true);
    controller->CheckForMatches();
    // (3 + 3 + 1)^2; the blue block, cleared after both whites, fires its column: (1 + 1)^2.
    EXPECT_EQ(BusValues("OnScore"), (std::vector<int>{49, 53}));
    auto powerups =
        std::count_if(engine::EventLog::Captured().begin(), engine::EventLog::Captured().end(),
                      [](const auto& line) { return line.value("name", "") == "OnPowerup"; });
    EXPECT_EQ(powerups, 3);
}

TEST_F(RulesTest, GreyAndBlackPoweredBlocksAddTime) {
    struct Case {
        const char* color;
        float added;
    };
    for (Case c : {Case{"BLACK", 10.0f}, Case{"GREY", 5.0f}}) {
        SCOPED_TRACE(c.color);
        MyEventSystem::ClearAll();
        LoadRules(RulesLevel({{4, 0, c.color}, {3, 0, "BLUE"}},
                             R"("score": 1000000, "timeLimitSeconds": 120, )"));
        float before = checker->countdown;
        CubeScript* block = BlockAt(4, 0);
        block->Empower();
        block->SetUsedAndCountCleared();
        EXPECT_FLOAT_EQ(checker->countdown, before + c.added);
        EXPECT_EQ(BusValues("OnAddTime"), std::vector<int>{static_cast<int>(c.added)});
        EXPECT_FALSE(BlockAt(3, 0)->waitingToDie);  // clears nothing
        EXPECT_EQ(controller->playerScore, 0);      // scores nothing
        engine_.reset();
    }
}

}  // namespace
}  // namespace pigmora::test
