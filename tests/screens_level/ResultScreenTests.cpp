// The result screens: the gold a result earns is paid once however often its screen is shown;
// "Next" loads the next level once; the lose reasons; the special-mode screen's title, time
// and leaderboard score; the pause view; the star widget.

#include <set>

#include "engine/assets/AssetBundle.h"
#include "engine/scene/Time.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIAssets.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/GameAssetManager.h"
#include "game/catalogue/LevelFactory.h"
#include "game/core/MyEventSystem.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/ui/LeaderboardLevelComplete.h"
#include "game/ui/Stars.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// A level ended at will: won at 9 points, lost when the blocks stack too high.
std::string EndableLevel(const char* type) {
    // The type goes between two raw literals, so "Story" yields "levelType": "Story" followed by
    // the win conditions. Wrapping the first literal in std::string is what lets + join the
    // pieces, since two char pointers cannot be added.
    return std::string(
               R"({"validSpawnColors": ["BLUE"], "spawnFrequency": 100000, "levelType": ")") +
           type + R"(", "winLoseConditions": {"score": 9, "timeLimitSeconds": 120,
           "startingBlocks": []}})";
}

// One way to end a level: its type, whether it ends by points or by stacking too high, and the
// name of the view that must then show the result.
struct GoldCase {
    const char* type;
    bool win;
    const char* view;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// output; without it the struct would be printed as raw bytes.
void PrintTo(const GoldCase& c, std::ostream* out) {
    *out << c.type << (c.win ? " won" : " lost") << " on " << c.view;
}

// Runs one full attempt per case. The end is reached through the play field rather than by sending
// the result event, so the stats and the gold come from a level that was really finished.
class GoldOnce : public LevelScreensTest, public ::testing::WithParamInterface<GoldCase> {
  protected:
    // Starts the loaded level and ends it the way the case asks. It works on `controller`, which
    // must belong to the scene now loaded, so a caller that reloads has to fetch it again first.
    void End() {
        engine::UIEvents::Send("LevelStart");
        Frames(1);
        if (GetParam().win) {
            // Nine points are exactly the score EndableLevel asks for, so this one call meets the
            // goal.
            controller->AddPlayerScore(9);
        } else {
            MyEventSystem::TriggerLoseHeight();
        }
        Frames(2);
    }
};

TEST_P(GoldOnce, AResultPaysItsGoldOnceHoweverOftenItsScreenIsShown) {
    const GoldCase& c = GetParam();
    Load(EndableLevel(c.type));
    IEconomy& economy = Globals::Economy();
    // Read before End(), because the gold is paid as part of ending the level.
    const int before = economy.GetGold();
    End();
    ASSERT_TRUE(ViewNamed(c.view)->IsShown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // Special-mode ends always count as wins for the gold.
    const bool paidAsWin = c.win || std::string(c.type) != "Story";
    // The expected amount comes from the economy itself, using the stats the finished level left
    // behind, so the test holds no reward figures of its own. A Survivor level ended by stacking
    // has win == false, yet paidAsWin is true because its type is not "Story".
    const int earned = economy.LevelCompleteGoldReward(Globals::lastLevelStats, paidAsWin);
    // With a reward of 0 the balance checks below would pass whether the gold was paid once, four
    // times or not at all.
    ASSERT_GT(earned, 0);
    EXPECT_EQ(economy.GetGold(), before + earned);
    EXPECT_EQ(TextAt(std::string(c.view) + "/Panel/Gold/Amount"), std::to_string(earned));
    // The first showing came from End(), so these are showings 2, 3 and 4. The balance must stand
    // still while the label goes on naming the amount earned.
    for (int i = 0; i < 3; ++i) {
        ShowAgain(c.view);
        EXPECT_EQ(economy.GetGold(), before + earned) << "showing " << i + 2;
        EXPECT_EQ(TextAt(std::string(c.view) + "/Panel/Gold/Amount"), std::to_string(earned));
    }
    // A new attempt is a new result.
    Click(std::string(c.view) + "/Panel/RetryButton");
    Frames(1);
    // Retry replaces the scene, so the old pointer no longer refers to the play field in use.
    controller = PlayField::FindController();
    ASSERT_NE(controller, nullptr);
    End();
    ASSERT_TRUE(ViewNamed(c.view)->IsShown());
    // Both attempts end in the same way and so earn the same amount: the start balance plus two
    // rewards, however many showings lay between.
    EXPECT_EQ(economy.GetGold(), before + 2 * earned);
}

INSTANTIATE_TEST_SUITE_P(Results, GoldOnce,
                         ::testing::Values(GoldCase{"Story", true, "WinView"},
                                           GoldCase{"Story", false, "LoseView"},
                                           GoldCase{"Survivor", false, "LeaderboardView"},
                                           GoldCase{"TimeChallenge", true, "LeaderboardView"}));

// The win event is sent by hand with no level played to its end, so the screen opens without a
// result behind it: the balance stays and the label reads 0.
TEST_F(LevelScreensTest, AResultScreenWithoutAFinishedLevelPaysNothing) {
    Load(EndableLevel("Story"));
    const int before = Globals::Economy().GetGold();
    engine::UIEvents::Send("StoryLevelWon");
    Frames(1);
    EXPECT_EQ(Globals::Economy().GetGold(), before);
    EXPECT_EQ(TextAt("WinView/Panel/Gold/Amount"), "0");
}

TEST_F(LevelScreensTest, NextLoadsTheNextLevelOnce) {
    // Levels are counted from 0 here while titles count from 1, so going on from level 0 gives
    // curLevelNum 1 and the title "Level 2".
    LoadCatalogueLevel(LevelFactory::GetLevel(0));
    // No level was played to its end, so the number of the finished level is filled in by hand.
    Globals::lastLevelStats.levelNum = 0;
    engine::UIEvents::Send("StoryLevelWon");
    Frames(1);
    ASSERT_TRUE(Find("WinView/Panel/NextButton")->ActiveSelf());
    // Drops what was logged up to now, including the StoryLevelWon sent above, so that only events
    // caused by the press are compared.
    engine::EventLog::ClearCaptured();
    Click("WinView/Panel/NextButton");
    Frames(3);
    // The level start and the level load go out in one frame; the scene loads once.
    std::vector<std::string> sent;
    // value() falls back to an empty string when a key is absent, so a line without a kind is
    // skipped instead of throwing.
    for (const auto& line : engine::EventLog::Captured()) {
        if (line.value("kind", "") == "ui") {
            sent.push_back(line.value("name", ""));
        }
    }
    // Comparing the whole list checks order and number together: a second LoadLevel would fail it
    // just as a missing one would.
    EXPECT_EQ(sent, (std::vector<std::string>{"StoryLevelStart", "LoadLevel"}));
    EXPECT_EQ(SceneLoads(), 1u);
    EXPECT_EQ(Globals::curLevelNum, 1);
    EXPECT_EQ(TextAt("StartView/Panel/Title"), "Level 2");
}

TEST_F(LevelScreensTest, NextIsHiddenAfterTheLastLevelOfTheStory) {
    // Index 81 is the last story level, so there is nothing for the button to lead to.
    LoadCatalogueLevel(LevelFactory::GetLevel(81));
    Globals::lastLevelStats.levelNum = 81;
    engine::UIEvents::Send("StoryLevelWon");
    Frames(1);
    EXPECT_FALSE(Find("WinView/Panel/NextButton")->ActiveSelf());
}

TEST_F(LevelScreensTest, NextIntoALockedGroupLoadsNothing) {
    LoadCatalogueLevel(LevelFactory::GetLevel(8));
    // A precondition: were the group already unlocked, the press could rightly load the next level
    // and the checks below would say nothing about locking.
    ASSERT_FALSE(Globals::Economy().IsUnlockedForAccount("levelGroup1"));
    Globals::lastLevelStats.levelNum = 8;
    engine::UIEvents::Send("StoryLevelWon");
    Frames(1);
    engine::EventLog::ClearCaptured();
    Click("WinView/Panel/NextButton");
    Frames(2);
    EXPECT_EQ(SceneLoads(), 0u);
    EXPECT_EQ(Globals::curLevelNum, 8);
}

// The time limit and the time left decide the reason together: -0.4 left of 120 means time ran
// out, while -42 with a limit of 0 means stacking.
struct LoseCase {
    int timeLimit;
    float timeRemaining;
    const char* reason;
};

class LoseReason : public LevelScreensTest, public ::testing::WithParamInterface<LoseCase> {};

TEST_P(LoseReason, SaysWhyTheLevelWasLost) {
    const LoseCase& c = GetParam();
    Load(R"({"validSpawnColors": ["BLUE"], "spawnFrequency": 100000, "winLoseConditions":
             {"score": 9, "timeLimitSeconds": )" +
         std::to_string(c.timeLimit) + R"(, "startingBlocks": []}})");
    // The stats are cleared and the lose event is sent directly, so the screen sees exactly the
    // case's time left, not one a running clock has moved.
    Globals::lastLevelStats = {};
    Globals::lastLevelStats.timeRemaining = c.timeRemaining;
    engine::UIEvents::Send("StoryLevelLost");
    Frames(1);
    EXPECT_EQ(TextAt("LoseView/Panel/Reason"), c.reason);
}

INSTANTIATE_TEST_SUITE_P(Reasons, LoseReason,
                         ::testing::Values(LoseCase{120, 0.0f, "You ran out of time"},
                                           LoseCase{120, -0.4f, "You ran out of time"},
                                           LoseCase{120, 31.5f, "The blocks stacked too high"},
                                           // No time limit: the clock runs below zero from 0.
                                           LoseCase{0, -42.0f, "The blocks stacked too high"}));

// The stats given to the special-mode screen and what it should show and post. An empty `posted`
// means the board must have no best score afterwards.
struct ModeCase {
    LevelInterface::Type type;
    LevelInterface::SuckerLayout layout;
    float timeUsed;
    int points;
    const char* header;
    const char* time;  // none: the time is hidden
    const char* board;
    std::optional<int64_t> posted;
    int stars = 0;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.header;
}

class ModeResult : public LevelScreensTest, public ::testing::WithParamInterface<ModeCase> {
  protected:
    void TearDown() override {
        // The manager holds only a raw pointer to the SDK, so it is cleared before the object is
        // destroyed; the base fixture is torn down last.
        ServicesManager::SetSdk(nullptr);
        sdk.reset();
        LevelScreensTest::TearDown();
    }
    // Game services with the player signed in, and the game's leaderboards defined.
    void SignIn() {
        sdk::SdkConfig config;
        config.dataFolder = dataFolder_.Path();
        config.leaderboards = PlayGamesConfiguration::LeaderboardDefinitions();
        sdk = sdk::CreateLocalSdk(config);
        ServicesManager::SetSdk(sdk.get());
        bool signedIn = false;
        sdk->gameServices->SignIn([&](sdk::ServiceStatus s, const sdk::Player&) {
            signedIn = s == sdk::ServiceStatus::SUCCESS;
        });
        // The answer arrives through a callback, so the engine runs two frames before the flag is
        // read.
        Frames(2);
        ASSERT_TRUE(signedIn);
    }
    // Fills the stats by hand instead of playing a level. Fields not set here stay at their
    // defaults from the reset, so nothing carries over from an earlier result.
    void ShowResult() {
        const ModeCase& c = GetParam();
        Globals::lastLevelStats = {};
        Globals::lastLevelStats.levelType = c.type;
        Globals::lastLevelStats.suckerLayout = c.layout;
        Globals::lastLevelStats.timeUsed = c.timeUsed;
        Globals::lastLevelStats.highScore = c.points;
        Globals::lastLevelStats.stars = c.stars;
        engine::UIEvents::Send("LeaderboardWon");
        Frames(1);
    }
    // The best score on the case's board, fetched through a callback that gets two frames to
    // answer. The result is empty both when the board is not in the list and when it has no score
    // yet.
    std::optional<int64_t> Best() {
        std::optional<int64_t> best;
        sdk->gameServices->LoadLeaderboards(
            [&](sdk::ServiceStatus, const std::vector<sdk::LeaderboardState>& boards) {
                for (const auto& b : boards) {
                    if (b.definition.id == GetParam().board) {
                        best = b.best;
                    }
                }
            });
        Frames(2);
        return best;
    }
    std::unique_ptr<sdk::Sdk> sdk;
};

TEST_P(ModeResult, ShowsTheModeAndItsTimeAndPostsTheScoreWhenSignedIn) {
    const ModeCase& c = GetParam();
    Load(EndableLevel("Survivor"));
    // An absent board turns into an empty string, so it shows up as a plain mismatch with the
    // expected name.
    EXPECT_EQ(LeaderboardLevelComplete::LeaderboardFor(c.type, c.layout).value_or(""), c.board);
    ShowResult();
    EXPECT_EQ(TextAt("LeaderboardView/Panel/Title"), c.header);
    EXPECT_EQ(Find("LeaderboardView/Panel/TimeGroup")->ActiveSelf(), c.time != nullptr);
    if (c.time != nullptr) {
        EXPECT_EQ(TextAt("LeaderboardView/Panel/TimeGroup/Time"), c.time);
    }
    // This first showing happens before SignIn(), so no score can have been posted and the notice
    // must be hidden. The same result is then shown again to see it posted.
    EXPECT_FALSE(Find("LeaderboardView/Panel/LeaderboardUpdated")->ActiveSelf());

    SignIn();
    ShowAgain("LeaderboardView");
    EXPECT_TRUE(Find("LeaderboardView/Panel/LeaderboardUpdated")->ActiveSelf());
    EXPECT_EQ(Best(), c.posted);
}

using Type = LevelInterface::Type;
using Layout = LevelInterface::SuckerLayout;
// The posted value depends on the mode: Survivor and Time Challenge post the time in milliseconds
// (73.5 s becomes 73500), Time Attack posts its points (614). The label drops the fraction, so
// 199.995 reads "199 seconds". The Time Challenge case with 0 stars posts nothing although it has
// a time.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeResult,
    ::testing::Values(ModeCase{Type::Survivor, Layout::SIX, 73.5f, 40, "Survivor", "73 seconds",
                               "LB_Survivor_SIX", 73500},
                      ModeCase{Type::TimeChallenge, Layout::THREE_L, 42.5f, 500, "Time Challenge",
                               "42 seconds", "LB_TimeChallenge_THREE_L", 42500, 2},
                      // Lost by stacking: no time to the target, nothing posted.
                      ModeCase{Type::TimeChallenge, Layout::FOUR, 199.995f, 120, "Time Challenge",
                               "199 seconds", "LB_TimeChallenge_FOUR", std::nullopt, 0},
                      ModeCase{Type::TimeAttack, Layout::TWO, 120.0f, 614, "Time Attack", nullptr,
                               "LB_TimeAttack_TWO", 614}));

TEST(Leaderboards, EveryModeAndLayoutHasABoardAndStoryLevelsNone) {
    std::set<std::string> defined;
    for (const auto& board : PlayGamesConfiguration::LeaderboardDefinitions()) {
        defined.insert(board.id);
    }
    for (Type type : {Type::Survivor, Type::TimeChallenge, Type::TimeAttack}) {
        for (int layout = 0; layout < 6; ++layout) {
            auto board =
                LeaderboardLevelComplete::LeaderboardFor(type, static_cast<Layout>(layout));
            ASSERT_TRUE(board);
            EXPECT_TRUE(defined.contains(*board)) << *board;
        }
    }
    // Three modes times six layouts make 18. The set drops repeated ids, so this count also shows
    // that the defined ids are all different.
    EXPECT_EQ(defined.size(), 18u);
    EXPECT_FALSE(LeaderboardLevelComplete::LeaderboardFor(Type::Story, Layout::SIX));
    // 9 lies outside the layouts 0 to 5 used above; such a value must give no board rather than a
    // made-up name.
    EXPECT_FALSE(LeaderboardLevelComplete::LeaderboardFor(Type::Survivor, static_cast<Layout>(9)));
}

// With the game's bundles: the pause view's popup and the star pictures.
class WithBundles : public LevelScreensTest {
  protected:
    void SetUp() override {
        LevelScreensTest::SetUp();
        AssetLoadHelper::InstallUIProviders();
    }
    // Order matters: the engine and bundles come first, then the level is parsed, initialized and
    // made current, and only then is its scene built. The index registered must be the one loaded,
    // here 2 both times.
    void LoadWithBundles(const std::string& level) {
        StartEngine();
        LoadBundles({"cube", "ui", "templates"});
        auto parsed = LevelJson::Parse(level);
        ASSERT_TRUE(parsed);
        (*parsed)->InitializeForGame();
        Globals::currentLevel = *parsed;
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        Frames(1);
        controller = PlayField::FindController();
    }
    // Folds the widget's state into one string for comparing: "hidden" for an inactive image,
    // otherwise the sprite's name, or "no sprite" if the image is active but empty.
    std::string StarsShown() {
        engine::GameObject* image = Find("WinView/Panel/Stars/Image");
        if (!image->ActiveSelf()) {
            return "hidden";
        }
        auto* img = image->GetComponent<engine::UIImage>();
        return img->sprite ? img->sprite->Name() : "no sprite";
    }
};

TEST_F(WithBundles, PauseOffersToLeaveThroughAConfirmation) {
    LoadWithBundles(EndableLevel("Story"));
    Start();
    Frames(2);
    Click("HUD/PauseButton");
    Frames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    ASSERT_TRUE(ViewNamed("PauseView")->IsShown());
    // Home must not leave at once: it opens the ConfirmHome popup on top, and Stay closes that and
    // leaves the pause view in place.
    Click("PauseView/Panel/HomeButton");
    Frames(1);
    engine::ui::Popup* popup = engine::ui::PopupManager::Top();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->PopupName(), "ConfirmHome");
    Click("ConfirmHome/StayButton");
    // Thirty frames are half a second, which gives the popup time to close before the check.
    Frames(30);
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    Click("PauseView/Panel/ResumeButton");
    Frames(30);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(ViewNamed("PauseView")->IsShown());
}

TEST_F(WithBundles, StarsShowOnePictureEachAndCountUpInRealTime) {
    LoadWithBundles(EndableLevel("Story"));
    engine::UIEvents::Send("StoryLevelWon");
    Frames(1);
    Stars* stars = Find("WinView/Panel/Stars")->GetComponent<Stars>();
    ASSERT_NE(stars, nullptr);
    const std::vector<std::pair<int, std::string>> cases = {{0, "Stars_0"}, {1, "Stars_1"},
                                                            {2, "Stars_2"}, {3, "Stars_3"},
                                                            {4, "hidden"},  {-1, "hidden"}};
    for (const auto& [n, shown] : cases) {
        // Showing the win view may have left a count running, which could change the picture after
        // SetStars.
        stars->StopAllCoroutines();
        stars->SetStars(n);
        EXPECT_EQ(StarsShown(), shown) << n;
    }
    // The game is paused on the result screens: the count goes on in real time.
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f);
    // With 0.6 s per star the pictures change at 0.6 s and 1.2 s. The checks fall at 30, 42 and 78
    // frames, or 0.5, 0.7 and 1.3 s, clear of both changes.
    stars->AnimateStars(2, 0.6f);
    EXPECT_EQ(StarsShown(), "Stars_0");
    Frames(30);  // 0.5 s
    EXPECT_EQ(StarsShown(), "Stars_0");
    Frames(12);  // 0.7 s
    EXPECT_EQ(StarsShown(), "Stars_1");
    Frames(36);  // 1.3 s
    EXPECT_EQ(StarsShown(), "Stars_2");
    // Two more seconds, over three steps' worth, show that the count stops at the number asked
    // for.
    Frames(120);
    EXPECT_EQ(StarsShown(), "Stars_2");
    // A negative count leaves the picture as it is.
    stars->AnimateStars(-1, 0.6f);
    EXPECT_EQ(StarsShown(), "Stars_2");
}

}  // namespace
}  // namespace pigmora::test
