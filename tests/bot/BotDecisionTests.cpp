// The bot's decisions on small fields: a caught block shot into a falling one of its colour
// when the level wants powered blocks, a powered one kept for the mix the level counts, a caught
// block put down where it completes a group, and a sucker that has shot never kept from pulling
// again by the bot's own fingers.

#include <cmath>
#include <memory>
#include <string>

#include "engine/scene/Input.h"
#include "game/bot/BotPlayer.h"
#include "game/gameplay/SuckerState.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Six suckers; nothing spawns unless `spawn` sets a frequency.
std::string BotLevel(const std::string& conditions, const std::string& startingBlocks = "[]",
                     const std::string& spawn = R"("spawnFrequency": 100000,)") {
    return R"({"validSpawnColors": ["BLUE", "RED", "YELLOW"], "suckerLayout": "SIX",)" + spawn +
           R"("winLoseConditions": {"timeLimitSeconds": 120, )" + conditions +
           R"(, "startingBlocks": )" + startingBlocks + "}}";
}

class BotDecisions : public GameTest {
  protected:
    void Play(const std::string& level) {
        Load(level);
        bot = std::make_shared<BotPlayer>(1);
        engine::Input::AddSource(bot);
        Start();
        Frames(2);
    }
    static bool Holding(SuckerScript* s) { return s->IsHoldingBlock(); }
    bool AnyHolding() const {
        for (SuckerScript* s : controller->Suckers()) {
            if (Holding(s)) {
                return true;
            }
        }
        return false;
    }
    static int Count(const std::string& busEvent) {
        int n = 0;
        for (const auto& line : engine::EventLog::Captured()) {
            n += line.value("kind", "") == "bus" && line.value("name", "") == busEvent ? 1 : 0;
        }
        return n;
    }

    std::shared_ptr<BotPlayer> bot;
};

TEST_F(BotDecisions, ACaughtBlockIsShotIntoAFallingBlockOfItsColourForAPoweredBlock) {
    Play(BotLevel(R"("numPoweredMatches": {"BLUE": 1})"));
    // A blue block in front of the upper left sucker: worth holding for the powered block.
    FallingBlock(CubeColor::BLUE, {-2.75f, 4.3f});
    ASSERT_TRUE(RunUntil([&] { return AnyHolding(); }, 120));
    // Blue blocks fall through the middle, one at a time, until one is met by the shot.
    for (int tries = 0; tries < 5 && Count("OnPowerupCreated") == 0; ++tries) {
        FallingBlock(CubeColor::BLUE, {0.25f, 6.5f});
        Seconds(2.0);
    }
    EXPECT_EQ(Count("OnPowerupCreated"), 1);
    EXPECT_GE(bot->Shots(), 1);
}

// A blue falling once through the upper left sucker's line, from several heights and places:
// the shot is aimed at it where it is, fast enough to meet it there.
class BotShotAtAFallingBlock : public BotDecisions,
                               public testing::WithParamInterface<engine::Vector2> {};

TEST_P(BotShotAtAFallingBlock, MeetsItAtTheFirstPass) {
    Play(BotLevel(R"("numPoweredMatches": {"BLUE": 1})"));
    FallingBlock(CubeColor::BLUE, {-2.75f, 4.3f});
    ASSERT_TRUE(RunUntil([&] { return AnyHolding(); }, 120));
    FallingBlock(CubeColor::BLUE, GetParam());
    Seconds(2.5);
    EXPECT_EQ(Count("OnPowerupCreated"), 1);
}

INSTANTIATE_TEST_SUITE_P(Drops, BotShotAtAFallingBlock,
                         testing::Values(engine::Vector2{0.25f, 7.5f}, engine::Vector2{1.25f, 9.5f},
                                         engine::Vector2{2.25f, 11.5f},
                                         engine::Vector2{3.25f, 13.5f}));

// Powered green does not spawn: a caught powered blue makes it of a falling yellow. Shot into a
// falling red it would only make a powered purple the level does not count.
TEST_F(BotDecisions, ACaughtPoweredBlockIsKeptForTheMixTheLevelCounts) {
    Play(BotLevel(R"("numPoweredMatches": {"GREEN": 1})"));
    FallingBlock(CubeColor::BLUE, {-2.75f, 4.3f})->Empower();
    ASSERT_TRUE(RunUntil([&] { return AnyHolding(); }, 120));
    auto poweredOf = [&](CubeColor color) {
        int n = 0;
        for (engine::GameObject* o : controller->Blocks()) {
            const CubeScript* cube = GameControlScript::CubeOf(o);
            n += cube != nullptr && cube->IsActive() && cube->IsPowered() &&
                         cube->ColorType() == color
                     ? 1
                     : 0;
        }
        return n;
    };
    FallingBlock(CubeColor::RED, {0.25f, 6.5f});
    Seconds(2.0);
    EXPECT_EQ(bot->Shots(), 0);
    EXPECT_EQ(poweredOf(CubeColor::PURPLE), 0);
    EXPECT_TRUE(AnyHolding());
    for (int tries = 0; tries < 3 && poweredOf(CubeColor::GREEN) == 0; ++tries) {
        FallingBlock(CubeColor::YELLOW, {0.25f, 6.5f});
        Seconds(1.5);
    }
    EXPECT_EQ(poweredOf(CubeColor::GREEN), 1);
    EXPECT_EQ(poweredOf(CubeColor::BLUE), 0);
}

TEST_F(BotDecisions, ACaughtBlockIsPutDownWhereItCompletesAGroupOfItsColour) {
    // Two red blocks at the foot of the right wall, the left suckers' shots landing on them.
    Play(BotLevel(R"("numMatches": {"RED": 3})",
                  R"([{"x": 8, "y": 0, "color": "RED"}, {"x": 8, "y": 1, "color": "RED"},
                      {"x": 0, "y": 0, "color": "BLUE"}])"));
    FallingBlock(CubeColor::RED, {-2.75f, -2.7f});
    ASSERT_TRUE(RunUntil([&] { return !EndEvents().empty(); }, 10 * 60));
    EXPECT_EQ(EndEvents().front(), WinLoseChecker::STORY_WON_EVENT);
    EXPECT_EQ(bot->Captures(), 1);
    EXPECT_EQ(bot->Shots(), 1);
}

TEST_F(BotDecisions, ASuckerThatHasShotIsFreeToPullAgainWithinAFrameOrTwo) {
    Play(BotLevel(R"("score": 1000000)", "[]", R"("spawnFrequency": 0.5,)"));
    int longestWait = 0;
    std::vector<int> waiting(controller->Suckers().size(), 0);
    for (int frame = 0; frame < 40 * 60; ++frame) {
        Frames(1);
        for (size_t i = 0; i < waiting.size(); ++i) {
            SuckerScript* s = controller->Suckers()[i];
            const bool shotAndWaiting =
                dynamic_cast<const HoldingBlockSuckerState*>(s->State()) != nullptr &&
                !s->IsHoldingBlock();
            waiting[i] = shotAndWaiting ? waiting[i] + 1 : 0;
            longestWait = std::max(longestWait, waiting[i]);
        }
    }
    EXPECT_GE(bot->Shots(), 3);
    EXPECT_LE(longestWait, 3);
}

// Every block falls in the middle onto a column ten blocks high that never matches: left to
// fall, the third one after the start stands on the lose line.
TEST_F(BotDecisions, BlocksFallingOntoATallColumnAreTakenElsewhere) {
    std::string column = "[";
    const char* colors[] = {"BLUE", "RED", "YELLOW"};
    for (int row = 0; row < 10; ++row) {
        column += std::string(row ? "," : "") + R"({"x": 4, "y": )" + std::to_string(row) +
                  R"(, "color": ")" + colors[row % 3] + R"("})";
    }
    column += "]";
    const std::string level = BotLevel(R"("score": 1000000)", column,
                                       R"("spawnFrequency": 2, "spawnLocation": "CENTER",)");

    Load(level);
    Start();
    ASSERT_TRUE(RunUntil([&] { return !EndEvents().empty(); }, 30 * 60));
    ASSERT_EQ(EndEvents().front(), WinLoseChecker::STORY_LOST_EVENT);
    EXPECT_GT(checker->countdown, 0.0f);  // lost on height, not on time

    Play(level);
    Seconds(30);
    EXPECT_TRUE(EndEvents().empty());
    // Caught and put down, or steered on the way down: the falling blocks are beside it now.
    int elsewhere = 0;
    for (engine::GameObject* o : controller->Blocks()) {
        elsewhere += std::abs(o->Position().x - 0.25f) > 0.5f ? 1 : 0;
    }
    EXPECT_GE(elsewhere, 5);
}

}  // namespace
}  // namespace pigmora::test
