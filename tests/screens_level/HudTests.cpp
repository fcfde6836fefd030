// The HUD during play: every kind of requirement gets its display, each display follows the
// running state of the attempt, and a rebuild replaces the displays.

#include "game/core/MyEventSystem.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/levels/WinLoseConditions.h"
#include "game/ui/LevelUiController.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Points, two colours to clear, Power Blocks of a third, and two starred red starting blocks.
constexpr const char* EVERY_KIND = R"({"validSpawnColors": ["BLUE", "RED"],
  "spawnFrequency": 100000, "winLoseConditions": {"score": 50, "timeLimitSeconds": 120,
  "numMatches": {"BLUE": 5, "RED": 2}, "numPoweredMatches": {"YELLOW": 3},
  "startingBlocks": [{"x": 0, "y": 0, "color": "RED", "requiredForLevelWin": true},
    {"x": 2, "y": 0, "color": "BLUE"},
    {"x": 4, "y": 0, "color": "RED", "requiredForLevelWin": true}]}})";

constexpr const char* DISPLAYS = "HUD/Bar/WinConditions";

class Hud : public LevelScreensTest {
  protected:
    LevelUiController* Controller() {
        return Find("Canvas") != nullptr ? Find("Canvas")->GetComponent<LevelUiController>()
                                         : nullptr;
    }
    // A running state as the win/lose checker publishes it.
    static WinLoseConditions State(int score, int blue, int poweredYellow, int starredRed) {
        WinLoseConditions state;
        state.score = score;
        (*state.numMatches)[CubeColor::BLUE] = blue;
        (*state.numPoweredMatches)[CubeColor::YELLOW] = poweredYellow;
        for (int i = 0; i < starredRed; ++i) {
            StartingBlock b;
            b.color = CubeColor::RED;
            b.requiredForLevelWin = true;
            state.startingBlocks.push_back(b);
        }
        return state;
    }
};

TEST_F(Hud, EveryRequirementKindHasADisplayThatFollowsTheAttempt) {
    Load(EVERY_KIND);
    // Points (the number in child 1), matches, Power Blocks, starred blocks: in that order.
    EXPECT_EQ(ChildTexts(DISPLAYS, 1),
              (std::vector<std::string>{"50", "0/5", "0/2", "0/3", "0/2"}));
    std::vector<std::pair<CubeColor, engine::GameObject*>> icons;
    engine::GameObject* rows = Find(DISPLAYS);
    ASSERT_EQ(rows->ChildCount(), 5u);
    const CubeColor colors[] = {CubeColor::BLUE, CubeColor::RED, CubeColor::YELLOW, CubeColor::RED};
    for (size_t i = 1; i < 5; ++i) {
        auto* icon = rows->GetChild(i)->GetComponentInChildren<UICubeRenderer>(true);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->myColor, colors[i - 1]) << "display " << i;
    }

    WinLoseConditions state = State(20, 2, 1, 1);
    MyEventSystem::TriggerStateChanged(state);
    // Points still needed; a Power Block count has a space after its slash.
    EXPECT_EQ(ChildTexts(DISPLAYS, 1),
              (std::vector<std::string>{"30", "2/5", "0/2", "1/ 3", "1/2"}));
    // Nothing is clamped: past the requirement the points go negative and counts run over.
    state = State(65, 7, 4, 2);
    MyEventSystem::TriggerStateChanged(state);
    EXPECT_EQ(ChildTexts(DISPLAYS, 1),
              (std::vector<std::string>{"-15", "7/5", "0/2", "4/ 3", "2/2"}));
}

TEST_F(Hud, ScoreTimeAndLevelNameFollowTheBus) {
    Load(EVERY_KIND);
    EXPECT_EQ(TextAt("HUD/Bar/Score"), "0");
    EXPECT_EQ(TextAt("HUD/Bar/LevelName"), "1");  // story level 0, counted from 1
    Start();
    Frames(2);
    EXPECT_EQ(TextAt("HUD/Bar/Time"), "119");  // the time left, in whole seconds
    controller->AddPlayerScore(12);
    EXPECT_EQ(TextAt("HUD/Bar/Score"), "12");
    // The same time value twice leaves the text alone.
    MyEventSystem::TriggerTimeChange(77);
    Find("HUD/Bar/Time")->GetComponent<engine::UIText>()->text = "changed";
    MyEventSystem::TriggerTimeChange(77);
    EXPECT_EQ(TextAt("HUD/Bar/Time"), "changed");
}

TEST_F(Hud, SetupLevelUiRebuildsTheDisplaysAndOnlyTheNewOnesFollow) {
    Load(EVERY_KIND);
    engine::GameObject* rows = Find(DISPLAYS);
    engine::Handle<engine::GameObject> old(rows->GetChild(1));
    engine::UIEvents::Send(LevelUiController::SETUP_EVENT);
    engine::UIEvents::Send(LevelUiController::SETUP_EVENT);
    EXPECT_EQ(rows->ChildCount(), 5u);  // old rows are detached at once
    EXPECT_EQ(Controller()->Displays().size(), 5u);
    WinLoseConditions state = State(0, 3, 0, 0);
    MyEventSystem::TriggerStateChanged(state);
    EXPECT_EQ(TextOf(rows->GetChild(1)->GetChild(1)), "3/5");
    ASSERT_TRUE(old);
    EXPECT_EQ(TextOf(old->GetChild(1)), "0/5");
    Frames(1);
    EXPECT_FALSE(old);  // destroyed at the end of the frame
}

TEST_F(Hud, ASurvivorLevelHasNoPointsDisplay) {
    Load(R"({"validSpawnColors": ["BLUE"], "levelType": "Survivor", "spawnFrequency": 100000,
             "winLoseConditions": {"score": 2147483647, "startingBlocks": []}})");
    EXPECT_EQ(Find(DISPLAYS)->ChildCount(), 0u);
    EXPECT_EQ(TextAt("HUD/Bar/LevelName"), "S SIX");
}

}  // namespace
}  // namespace pigmora::test
