// The menu scene as a player meets it: the big play button, the story and special-mode
// selections with their stars, locks and pages, buying locked content through the purchase
// popup (and being refused), a level bought from the level scene loading once, and a
// selection without pages or levels.

#include <string>
#include <vector>

#include "engine/ui/Components.h"
#include "game/catalogue/LevelGroup.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/levels/LevelImpl.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/LeaderboardLevelSelectComponent.h"
#include "game/ui/StoryLevelSelectComponent.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

std::vector<std::string> Labels(const std::vector<engine::GameObject*>& buttons, bool enabled) {
    std::vector<std::string> out;
    for (engine::GameObject* b : buttons) {
        auto* button = b->GetComponent<engine::ui::Button>();
        auto* label = b->GetComponentInChildren<engine::UIText>(true);
        if (button != nullptr && label != nullptr && button->Interactable() == enabled) {
            out.push_back(label->text);
        }
    }
    return out;
}

// The stars a level button shows: -1 when its star picture is hidden.
int StarsShown(engine::GameObject* button) {
    engine::GameObject* image = button->FindChild("Stars/Image");
    if (image == nullptr || !image->ActiveSelf()) {
        return -1;
    }
    auto* picture = image->GetComponent<engine::UIImage>();
    for (int n = 0; n <= 3; ++n) {
        if (picture != nullptr &&
            picture->sprite == engine::ui::UIAssets::LoadSprite("ui/Stars_" + std::to_string(n))) {
            return n;
        }
    }
    return -2;
}

class Menu : public MenuTest {};

TEST_F(Menu, ANewPlayerGoesStraightIntoTheFirstLevel) {
    OpenMenu();
    TapOn("MainMenu/BigPlayButton");
    Frames(2);
    EXPECT_EQ(levelLoads, 1);
    ASSERT_TRUE(Globals::currentLevel);
    EXPECT_EQ(Globals::currentLevel->LevelId(), 0);
    auto events = UiEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "StoryLevelStart"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "GoToLevelSelect"), events.end());
}

// The story selection opens on the page of the player's next level: reached levels can be
// pressed and show their best stars (0 without a result), the next one pulses, the rest wait.
TEST_F(Menu, TheStorySelectionShowsTheProgressOfItsPage) {
    struct Case {
        int storyLevel;
        std::vector<std::pair<int, int>> stars;  // level id, stars
        std::string header;
        std::vector<std::string> enabled, disabled;
        std::string pulsing;
        std::vector<int> shownStars;  // per button, -1 hidden
    };
    const std::vector<Case> cases = {
        {3,
         {{0, 3}, {1, 1}, {2, 2}},
         "Primary Colors",
         {"1", "2", "3", "4"},
         {"5", "6", "7", "8", "9"},
         "4",
         {3, 1, 2, 0, -1, -1, -1, -1, -1}},
        {10,
         {{9, 2}},
         "With Flying Colors",
         {"10", "11"},
         {"12", "13", "14", "15", "16", "17", "18"},
         "11",
         {2, 0, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("story level " + std::to_string(c.storyLevel));
        GameState& progress = Progress();
        progress.storyLevel = c.storyLevel;
        for (auto [id, stars] : c.stars) {
            GameState::LevelStats s;
            s.levelNum = id;
            s.stars = stars;
            progress.StoreLevelStats(s);
        }
        Globals::Economy().UnlockForAccount("levelGroup1", 0);
        OpenMenu();
        TapOn("MainMenu/BigPlayButton");
        Settle();
        ASSERT_TRUE(Shown("StoryLevelSelect"));
        EXPECT_FALSE(Shown("MainMenu"));
        EXPECT_EQ(TextAt("StoryLevelSelect/Page/Header"), c.header);
        auto buttons = PanelButtons("StoryLevelSelect");
        ASSERT_EQ(buttons.size(), 9u);
        EXPECT_EQ(Labels(buttons, true), c.enabled);
        EXPECT_EQ(Labels(buttons, false), c.disabled);
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(StarsShown(buttons[i]), c.shownStars[i]) << "button " << i;
            EXPECT_EQ(ButtonOf(buttons[i])->IdleLoop(),
                      buttons[i]->GetComponentInChildren<engine::UIText>(true)->text == c.pulsing)
                << "button " << i;
        }
        EXPECT_EQ(levelLoads, 0);
        // Pressing a reached level starts it.
        ButtonOf(buttons[0])->Click();
        Frames(2);
        EXPECT_EQ(levelLoads, 1);
        EXPECT_EQ(Globals::currentLevel->LevelId(), c.storyLevel / 9 * 9);
        levelLoads = 0;
        Restart();
    }
}

TEST_F(Menu, TheLevelsButtonOfALevelResultOpensTheStorySelection) {
    Progress().storyLevel = 1;
    engine_->LoadSceneNow(Constants::LEVEL_SCENE_ID);
    engine::UIEvents::Send("GoToLevelSelect");  // what the result screens send
    OpenMenu();
    Settle();
    EXPECT_TRUE(Shown("StoryLevelSelect"));
    EXPECT_FALSE(Shown("MainMenu"));
}

class Purchase : public MenuTest {
  protected:
    // The story selection on the page of the locked second group.
    void OpenLockedGroup() {
        Progress().storyLevel = 9;
        OpenMenu();
        engine::UIEvents::Send("GoToLevelSelect");
        Settle();
        auto buttons = PanelButtons("StoryLevelSelect");
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->Name(), "UnlockLevelGroupButton");
        EXPECT_EQ(TextAt("StoryLevelSelect/Page/LevelButtonPanel/UnlockLevelGroupButton/Price"),
                  "50");
        TapOn("StoryLevelSelect/Page/LevelButtonPanel/UnlockLevelGroupButton");
        Settle();
        ASSERT_NE(engine::ui::PopupManager::Find("BuyPopup"), nullptr);
    }
    static engine::UIText* Price() {
        engine::GameObject* o = Find("BuyPopup/Price/ItemGoldCost");
        return o != nullptr ? o->GetComponent<engine::UIText>() : nullptr;
    }
};

TEST_F(Purchase, ALockedGroupIsBoughtWithEnoughGold) {
    OpenLockedGroup();
    EXPECT_EQ(TextAt("BuyPopup/TextBox"), "Do you want to unlock \"With Flying Colors\"?");
    EXPECT_EQ(TextAt("BuyPopup/Gold/GoldDisplay"), "100");
    EXPECT_EQ(TextAt("BuyPopup/Price/ItemGoldCost"), "50");
    ASSERT_NE(Price(), nullptr);
    EXPECT_EQ(Price()->color, (engine::Color{1, 1, 1, 1}));
    ASSERT_NE(ButtonOf(Find("BuyPopup/BuyButton")), nullptr);
    EXPECT_TRUE(ButtonOf(Find("BuyPopup/BuyButton"))->Interactable());
    EXPECT_TRUE(ButtonOf(Find("BuyPopup/BuyButton"))->IdleLoop());

    TapOn("BuyPopup/BuyButton");
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    EXPECT_EQ(Globals::Economy().GetGold(), 50);
    EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount("levelGroup1"));
    // The same page now holds the group's levels, and the top bar the gold that is left.
    auto buttons = PanelButtons("StoryLevelSelect");
    EXPECT_EQ(buttons.size(), 9u);
    EXPECT_EQ(Labels(buttons, true), (std::vector<std::string>{"10"}));
    EXPECT_EQ(TextAt("Canvas/TopBar/Gold/GoldAmount"), "50");
    EXPECT_EQ(levelLoads, 0);
}

TEST_F(Purchase, ALockedGroupIsRefusedWithoutEnoughGold) {
    ASSERT_TRUE(Globals::Economy().ModifyGold(-70));
    OpenLockedGroup();
    EXPECT_EQ(TextAt("BuyPopup/TextBox"),
              "Collect more gold! You need 50 gold to unlock \"With Flying Colors\".");
    EXPECT_EQ(TextAt("BuyPopup/Gold/GoldDisplay"), "30");
    EXPECT_EQ(Price()->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_FALSE(ButtonOf(Find("BuyPopup/BuyButton"))->Interactable());

    TapOn("BuyPopup/BuyButton");  // ignored
    Settle();
    ASSERT_NE(engine::ui::PopupManager::Top(), nullptr);
    TapOn("BuyPopup/CloseButton");
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    EXPECT_EQ(Globals::Economy().GetGold(), 30);
    EXPECT_FALSE(Globals::Economy().IsUnlockedForAccount("levelGroup1"));
    auto buttons = PanelButtons("StoryLevelSelect");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->Name(), "UnlockLevelGroupButton");
}

// The question and the shortage text, by kind of purchase: a price equal to the gold is
// offered; a purchase of no known kind keeps the popup's text and cannot be made.
TEST_F(Purchase, ThePopupAsksOrExplainsByKind) {
    struct Case {
        int gold;
        std::string item, id;
        int cost;
        BuyPopup::BuyType type;
        std::string text;
        bool canBuy;
    };
    const std::string keep = "(kept)";
    const std::vector<Case> cases = {
        {40, "15 seconds bonus time", "bonustime15", 50, BuyPopup::BuyType::POWERUP,
         "Collect more gold! You need 50 gold to buy \"15 seconds bonus time\" powerup.", false},
        {50, "15 seconds bonus time", "bonustime15", 50, BuyPopup::BuyType::POWERUP,
         "Do you want to buy \"15 seconds bonus time\" powerup?", true},
        {100, "Survivor with 8 suckers", "Survivor8", 50, BuyPopup::BuyType::UNLOCK,
         "Do you want to unlock \"Survivor with 8 suckers\"?", true},
        {10, "Mystery", "mystery", 50, BuyPopup::BuyType::UNKNOWN, keep, false},
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IEconomy& economy = Globals::Economy();
        ASSERT_TRUE(economy.ModifyGold(c.gold - economy.GetGold()));
        BuyPopup* popup = BuyPopup::Open("x", "x", 0, BuyPopup::BuyType::UNKNOWN);
        ASSERT_NE(popup, nullptr);
        popup->textBox->GetComponentInChildren<engine::UIText>(true)->text = keep;
        popup->Initialzie(c.item, c.id, c.cost, c.type);
        EXPECT_EQ(TextAt("BuyPopup/TextBox"), c.text);
        EXPECT_EQ(popup->buyButton->GetComponent<engine::ui::Button>()->Interactable(), c.canBuy);
        EXPECT_EQ(TextAt("BuyPopup/Price/ItemGoldCost"), std::to_string(c.cost));
        engine::ui::PopupManager::Top()->Close();
        Settle();
    }
}

// The buy button may be pressed after the gold has gone elsewhere: the economy refuses, and
// what the opener wanted done after a purchase is not done.
TEST_F(Purchase, TheBuyCallbackRunsOnlyWhenThePurchaseWentThrough) {
    OpenMenu();
    int bought = 0, completed = 0;
    BuyPopup* popup = BuyPopup::Open(
        "Survivor with 2 suckers", "Survivor2", 50, BuyPopup::BuyType::UNLOCK, [&] { ++completed; },
        [&] { ++bought; });
    ASSERT_NE(popup, nullptr);
    Settle();
    ASSERT_TRUE(Globals::Economy().ModifyGold(-80));
    TapOn("BuyPopup/BuyButton");
    Settle();
    EXPECT_EQ(bought, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Globals::Economy().IsUnlockedForAccount("Survivor2"));

    ASSERT_TRUE(Globals::Economy().ModifyGold(40));
    BuyPopup::Open(
        "Survivor with 2 suckers", "Survivor2", 50, BuyPopup::BuyType::UNLOCK, [&] { ++completed; },
        [&] { ++bought; });
    Settle();
    TapOn("BuyPopup/BuyButton");
    Settle();
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount("Survivor2"));
    EXPECT_EQ(Globals::Economy().GetGold(), 10);
}

// "Next" after the last level of an open group: the next group is offered; once bought the
// level is started and "LoadLevel" sent in the same frame, and the level scene loads once.
TEST_F(Purchase, ALevelBoughtOnTheWayLoadsOnce) {
    OpenMenu();
    Globals::curLevelNum = 8;
    EXPECT_FALSE(LevelSelectManager::NextStoryLevel());
    Settle();
    ASSERT_NE(engine::ui::PopupManager::Find("BuyPopup"), nullptr);
    EXPECT_EQ(TextAt("BuyPopup/TextBox"), "Do you want to unlock \"With Flying Colors\"?");
    engine::EventLog::ClearCaptured();
    TapOn("BuyPopup/BuyButton");
    Frames(5);
    EXPECT_EQ(UiEvents(), (std::vector<std::string>{"StoryLevelStart", "LoadLevel"}));
    EXPECT_EQ(levelLoads, 1);
    EXPECT_EQ(Globals::currentLevel->LevelId(), 9);
}

class SpecialModes : public MenuTest {};

TEST_F(SpecialModes, ALockedLayoutShowsItsLockWhichOffersIt) {
    OpenMenu();
    TapOn("MainMenu/ModesButton");
    Settle();
    ASSERT_TRUE(Shown("LeaderboardLevelSelect"));
    EXPECT_EQ(TextAt("LeaderboardLevelSelect/Page/Header"), "Survivor");
    TapOn("LeaderboardLevelSelect/RightArrow");
    Settle();
    EXPECT_EQ(TextAt("LeaderboardLevelSelect/Page/Header"), "Time Attack");
    auto buttons = PanelButtons("LeaderboardLevelSelect");
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(Labels(buttons, true), (std::vector<std::string>{"6"}));
    EXPECT_EQ(Labels(buttons, false), (std::vector<std::string>{"8", "4", "3L", "3R", "2"}));
    EXPECT_FALSE(buttons[0]->GetChild(1)->ActiveSelf());
    engine::GameObject* lock = buttons[3]->GetChild(1);
    ASSERT_TRUE(lock->ActiveSelf());
    ButtonOf(lock)->Click();
    Settle();
    EXPECT_EQ(TextAt("BuyPopup/TextBox"), "Do you want to unlock \"TimeAttack with 3L suckers\"?");
    TapOn("BuyPopup/BuyButton");
    Settle();
    EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount("TimeAttack3L"));
    buttons = PanelButtons("LeaderboardLevelSelect");
    EXPECT_EQ(Labels(buttons, true), (std::vector<std::string>{"6", "3L"}));
    ButtonOf(buttons[3])->Click();
    Frames(2);
    EXPECT_EQ(levelLoads, 1);
    EXPECT_EQ(Globals::currentLevel->LevelType(), LevelInterface::Type::TimeAttack);
    EXPECT_EQ(Globals::currentLevel->Layout(), LevelInterface::SuckerLayout::THREE_L);
}

// A page turn slides the page out and in with a sound each way; past either end nothing
// happens and nothing sounds.
TEST_F(SpecialModes, PagesTurnUpToTheirEnds) {
    constexpr const char* SOUND = "MECHANICS_Cog_Spin_01_mono";
    OpenMenu();
    TapOn("MainMenu/ModesButton");
    Settle();
    auto* select = Find("LeaderboardLevelSelect")->GetComponent<LeaderboardLevelSelectComponent>();
    ASSERT_NE(select, nullptr);
    select->PrevPage();
    Settle();
    EXPECT_EQ(select->curIndex, 0);
    EXPECT_EQ(SoundsNamed(SOUND), 0);
    for (const char* header : {"Time Attack", "Time Challenge"}) {
        select->NextPage();
        Settle();
        EXPECT_EQ(TextAt("LeaderboardLevelSelect/Page/Header"), header);
    }
    EXPECT_EQ(SoundsNamed(SOUND), 4);
    EXPECT_FALSE(ButtonOf(Find("LeaderboardLevelSelect/RightArrow"))->Interactable());
    EXPECT_TRUE(ButtonOf(Find("LeaderboardLevelSelect/LeftArrow"))->Interactable());
    select->NextPage();
    Settle();
    EXPECT_EQ(select->curIndex, 2);
    EXPECT_EQ(SoundsNamed(SOUND), 4);
    // The page is back where it was after its slides.
    EXPECT_NEAR(Find("LeaderboardLevelSelect/Page")->LocalPosition().x, 0.0f, 0.5f);
}

// A story without groups, or a group without levels, is an empty selection.
TEST_F(Menu, AnEmptySelectionShowsNoButtons) {
    Progress().storyLevel = 4;
    OpenMenu();
    engine::UIEvents::Send("GoToLevelSelect");
    Settle();
    auto* select = Find("StoryLevelSelect")->GetComponent<StoryLevelSelectComponent>();
    ASSERT_NE(select, nullptr);
    select->SetLevelList({});
    Frames(2);
    EXPECT_TRUE(PanelButtons("StoryLevelSelect").empty());
    EXPECT_EQ(TextAt("StoryLevelSelect/Page/Header"), "");
    EXPECT_FALSE(ButtonOf(Find("StoryLevelSelect/LeftArrow"))->Interactable());
    EXPECT_FALSE(ButtonOf(Find("StoryLevelSelect/RightArrow"))->Interactable());
    select->NextPage();
    select->PrevPage();
    Settle();
    EXPECT_EQ(select->curIndex, 0);

    auto empty = std::make_shared<LevelGroup>();
    empty->SetGroupName("Nothing yet");
    empty->SetGroupId("levelGroup0");
    select->SetLevelList({empty, nullptr});
    Frames(2);
    EXPECT_TRUE(PanelButtons("StoryLevelSelect").empty());
    EXPECT_EQ(TextAt("StoryLevelSelect/Page/Header"), "Nothing yet");
    select->NextPage();
    Settle();
    EXPECT_TRUE(PanelButtons("StoryLevelSelect").empty());
    EXPECT_EQ(TextAt("StoryLevelSelect/Page/Header"), "");
}

}  // namespace
}  // namespace pigmora::test
