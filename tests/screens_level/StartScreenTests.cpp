// The level start screen: the goal's rows for each kind of level, the falling colours, the
// hint that opens by itself on the listed story levels, the panel that comes back to its place
// however often the screen is shown, and the buttons.

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/scene/Time.h"
#include "engine/ui/Layout.h"
#include "game/catalogue/LevelFactory.h"
#include "game/core/Constants.h"
#include "game/ui/StartMenu.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

constexpr const char* ROWS = "StartView/Panel/WinConditions";

std::string LevelOfType(const char* type, int score, const char* extra = "") {
    return std::string(R"({"validSpawnColors": ["BLUE", "GREY", "BLUE"], "spawnFrequency": 100000,
        "startText": "Read me first.", "levelType": ")") +
           type + R"(", )" + extra + R"("winLoseConditions": {"score": )" + std::to_string(score) +
           R"(, "timeLimitSeconds": 120,
        "numMatches": {"BLUE": 5}, "numPoweredMatches": {"YELLOW": 3},
        "startingBlocks": [{"x": 0, "y": 0, "color": "RED", "requiredForLevelWin": true},
          {"x": 1, "y": 0, "color": "RED", "requiredForLevelWin": true},
          {"x": 2, "y": 0, "color": "RED", "requiredForLevelWin": true}]}})";
}

struct RowsCase {
    const char* type;
    int score;
    std::vector<std::string> captions;  // the text of each row's first child
    std::vector<std::string> values;    // and of its second
    bool powerups;
};

void PrintTo(const RowsCase& c, std::ostream* out) {
    *out << c.type;
}

class StartRows : public LevelScreensTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(StartRows, ShowTheGoalOfTheLevelsKind) {
    const RowsCase& c = GetParam();
    Load(LevelOfType(c.type, c.score));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(ChildTexts(ROWS, 0), c.captions);
    EXPECT_EQ(ChildTexts(ROWS, 1), c.values);
    EXPECT_EQ(TextAt("StartView/Panel/Hint"), "Read me first.");
    EXPECT_EQ(Interactable("StartView/Panel/PowerupButton"), c.powerups);
    EXPECT_TRUE(Interactable("StartView/Panel/PlayButton"));
}

const std::string NONE = "<no text>";
INSTANTIATE_TEST_SUITE_P(
    Kinds, StartRows,
    ::testing::Values(
        // Points, matches, Power Blocks, three starred red blocks counted as one row, the star
        // times, and the falling colours.
        RowsCase{"Story",
                 50,
                 {"Required points:", NONE, NONE, NONE, "90 seconds", "Blocks:"},
                 {"50", "Clear 5", "Clear 3 Power Blocks", "Clear 3", "60 seconds", NONE},
                 true},
        // Time Challenge: its points and the colours; no star times.
        RowsCase{"TimeChallenge",
                 500,
                 {"Required points:", NONE, NONE, NONE, "Blocks:"},
                 {"500", "Clear 5", "Clear 3 Power Blocks", "Clear 3", NONE},
                 false},
        // Survivor and Time Attack show no requirement, whatever their record holds.
        RowsCase{"Survivor", 2147483647, {"Blocks:"}, {NONE}, false},
        RowsCase{"TimeAttack", 2147483647, {"Blocks:"}, {NONE}, false}));

TEST_F(LevelScreensTest, TheFallingColoursStand40ApartAndGreyIsTinted) {
    Load(LevelOfType("Story", 0));
    engine::GameObject* rows = Find(ROWS);
    ASSERT_GT(rows->ChildCount(), 0u);
    engine::GameObject* icons = rows->GetChild(rows->ChildCount() - 1)->FindChild("Icons");
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->ChildCount(), 3u);
    const float x[] = {140.0f, 180.0f, 220.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(icons->GetChild(i)->LocalPosition().x, x[i]);
        EXPECT_FLOAT_EQ(icons->GetChild(i)->LocalPosition().y, 0.0f);
    }
    auto* grey = icons->GetChild(1)->GetComponent<engine::UIImage>();
    EXPECT_EQ(grey->color, Constants::ColorOf(CubeColor::GREY));
    EXPECT_EQ(icons->GetChild(0)->GetComponent<engine::UIImage>()->color, engine::Color::White());
}

// The goal's panel, read where the player sees it.
class PanelPlace : public LevelScreensTest, public ::testing::WithParamInterface<float> {
  protected:
    using LevelScreensTest::Find;
    void SetUp() override {
        LevelScreensTest::SetUp();
        layouts = engine::ui::LayoutFolder::Path();
        // The shipped layout, with the goal's panel moved to the height under test.
        std::ifstream in(layouts + "/Level.json");
        nlohmann::ordered_json level = nlohmann::ordered_json::parse(in);
        nlohmann::ordered_json* panel = Find(level, "StartView");
        ASSERT_NE(panel, nullptr);
        panel = Find(*panel, "WinConditions");
        ASSERT_NE(panel, nullptr);
        rest = (*panel)["position"][1].get<float>();
        if (GetParam() != rest) {
            (*panel)["position"][1] = GetParam();
            rest = GetParam();
            std::filesystem::create_directories(dataFolder_.Path() / "layouts");
            std::ofstream(dataFolder_.Path() / "layouts" / "Level.json") << level.dump();
            engine::ui::LayoutFolder::Set((dataFolder_.Path() / "layouts").string());
        }
    }
    // The element named `name` at or below `e`.
    static nlohmann::ordered_json* Find(nlohmann::ordered_json& e, const std::string& name) {
        if (e.is_object() && e.value("name", "") == name) {
            return &e;
        }
        for (const char* key : {"elements", "children"}) {
            if (e.is_object() && e.contains(key)) {
                for (auto& child : e[key]) {
                    if (auto* found = Find(child, name)) {
                        return found;
                    }
                }
            }
        }
        return nullptr;
    }
    void TearDown() override {
        engine::ui::LayoutFolder::Set(layouts);
        LevelScreensTest::TearDown();
    }
    float PanelY() { return Find(ROWS)->LocalPosition().y; }

    std::string layouts;
    float rest = 0.0f;
};

TEST_P(PanelPlace, ComesBackToItsPlaceHoweverOftenTheScreenIsShown) {
    // Level 1 opens its hint by itself (it is on the configured list); level 2 does not.
    LoadCatalogueLevel(LevelFactory::GetLevel(0));
    EXPECT_FLOAT_EQ(PanelY(), rest + StartMenu::HINT_OFFSET);
    for (int i = 0; i < 3; ++i) {
        ShowAgain("StartView");
        EXPECT_FLOAT_EQ(PanelY(), rest + StartMenu::HINT_OFFSET) << "showing " << i + 2;
    }
    // A new scene builds a new panel; the hint moves it by the same offset.
    LoadCatalogueLevel(LevelFactory::GetLevel(0));
    EXPECT_FLOAT_EQ(PanelY(), rest + StartMenu::HINT_OFFSET);
    LoadCatalogueLevel(LevelFactory::GetLevel(1));
    EXPECT_FLOAT_EQ(PanelY(), rest);
    EXPECT_FALSE(Find("StartView/Panel/Hint")->ActiveSelf());
    Click("StartView/Panel/HintButton");
    EXPECT_FLOAT_EQ(PanelY(), rest + StartMenu::HINT_OFFSET);
    EXPECT_TRUE(Find("StartView/Panel/Hint")->ActiveSelf());
    EXPECT_FALSE(Find("StartView/Panel/HintButton")->ActiveSelf());
    ShowAgain("StartView");
    EXPECT_FLOAT_EQ(PanelY(), rest);
    EXPECT_TRUE(Find("StartView/Panel/HintButton")->ActiveSelf());
}

// The shipped panel height, and a panel laid out at 0 (which a "0 means not recorded" rule
// would never restore).
INSTANTIATE_TEST_SUITE_P(Heights, PanelPlace, ::testing::Values(370.0f, 0.0f));

TEST_F(LevelScreensTest, APowerupTutorialOnScreenHoldsTheOtherButtons) {
    engine::GameObject* lent = nullptr;
    StartMenu::powerupTutorialCheck = [&](engine::GameObject* text, engine::GameObject* button) {
        lent = text;
        return button != nullptr;
    };
    Load(LevelOfType("Story", 0));
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent, Find("StartView/TutorialText"));
    EXPECT_FALSE(Interactable("StartView/Panel/HomeButton"));
    EXPECT_FALSE(Interactable("StartView/Panel/PlayButton"));
    EXPECT_FALSE(Interactable("StartView/Panel/HintButton"));
    EXPECT_TRUE(Interactable("StartView/Panel/PowerupButton"));
    Click("StartView/Panel/PlayButton");
    Frames(5);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(ViewNamed("StartView")->IsShown());
}

TEST_F(LevelScreensTest, ThePowerupButtonOpensItsViewAndPlayStartsTheLevel) {
    Load(LevelOfType("Story", 0));
    Click("StartView/Panel/PowerupButton");
    EXPECT_TRUE(ViewNamed("PowerupView")->IsShown());
    Click("PowerupView/Panel/CloseButton");
    Frames(30);
    EXPECT_FALSE(ViewNamed("PowerupView")->IsShown());
    Click("StartView/Panel/PlayButton");
    Frames(30);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(ViewNamed("StartView")->IsShown());
    EXPECT_TRUE(ViewNamed("HUD")->IsShown());
}

// The list of story levels whose hint opens by itself, as remote configuration gives it.
class TutorialTextLevels : public GameTest {
  protected:
    void Configure(const std::string& list) {
        StartEngine();
        std::filesystem::path file = dataFolder_.Path() / "config.json";
        std::ofstream(file) << nlohmann::json{{"showTutorialTextLevels", list}}.dump();
        sdk::SdkConfig config;
        config.remoteConfig = file.string();
        config.dataFolder = dataFolder_.Path();
        engine_->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
        ServicesManager::CheckInit();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
        ServicesManager::ActivateConfig();
        ASSERT_EQ(ServicesManager::GetString("showTutorialTextLevels"), list);
    }
};

TEST_F(TutorialTextLevels, ItemsAreTrimmedAndMatchedWhole) {
    Configure("0, 9 ,10");
    for (int id : {0, 9, 10}) {
        EXPECT_TRUE(StartMenu::doShowTutorialText(id)) << id;
    }
    for (int id : {1, 90, -9}) {
        EXPECT_FALSE(StartMenu::doShowTutorialText(id)) << id;
    }
}

TEST_F(TutorialTextLevels, AListOfEmptyItemsMatchesNothing) {
    Configure(" , ,");
    EXPECT_FALSE(StartMenu::doShowTutorialText(0));
}

}  // namespace
}  // namespace pigmora::test
