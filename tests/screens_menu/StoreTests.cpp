// Power-ups in the menus: the badge that shows one, the store's items and what the player's
// gold lets them buy, and the purchase popup buying once per question.

#include <string>

#include "engine/scene/UIEvents.h"
#include "engine/ui/Popup.h"
#include "game/assets/CubeAssets.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/PowerupDisplay.h"
#include "game/ui/StoreComponent.h"
#include "sdk/Sdk.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

class Store : public MenuTest {
  protected:
    // The label of the badge on a button, or what is missing.
    static std::string BadgeLabel(engine::GameObject* button) {
        for (size_t k = 0; button != nullptr && k < button->ChildCount(); ++k) {
            engine::GameObject* child = button->GetChild(k);
            if (child->Name() == PowerupDisplay::TEMPLATE_NAME) {
                auto* text = child->GetComponentInChildren<engine::UIText>(true);
                return text != nullptr ? text->text : "<no label>";
            }
        }
        return "<no badge>";
    }
};

// Every power-up gets its own label on the block of its colour; NONE leaves a badge as it was.
TEST_F(Store, ABadgeShowsThePowerupsLabelOnItsBlock) {
    OpenMenu();
    struct Case {
        PowerUps::ID id;
        const char* label;
        CubeColor color;
    };
    const Case cases[] = {
        {PowerUps::ID::BONUS_TIME_15, "15 SEC", CubeColor::BLUE},
        {PowerUps::ID::BONUS_TIME_30, "30 SEC", CubeColor::RED},
        {PowerUps::ID::BONUS_TIME_60, "60 SEC", CubeColor::YELLOW},
        {PowerUps::ID::POWERED_25, "25%", CubeColor::BLUE},
        {PowerUps::ID::POWERED_50, "50%", CubeColor::RED},
        {PowerUps::ID::POWERED_100, "100%", CubeColor::YELLOW},
    };
    engine::GameObject* parent = engine::GameObject::Create("Badges");
    for (const Case& c : cases) {
        PowerupDisplay* badge = PowerupDisplay::Create(parent, c.id);
        ASSERT_NE(badge, nullptr);
        ASSERT_NE(badge->labelText.Get(), nullptr);
        ASSERT_NE(badge->backingBlock.Get(), nullptr);
        EXPECT_EQ(badge->labelText->text, c.label);
        ASSERT_NE(CubeAssets::GetSpriteForColor(c.color), nullptr);
        EXPECT_EQ(badge->backingBlock->sprite, CubeAssets::GetSpriteForColor(c.color)) << c.label;
    }
    PowerupDisplay* badge = PowerupDisplay::Create(parent, PowerUps::ID::POWERED_50);
    ASSERT_NE(badge, nullptr);
    badge->Initialize(PowerUps::ID::NONE);
    badge->Initialize(static_cast<PowerUps::ID>(42));
    EXPECT_EQ(badge->labelText->text, "50%");
    EXPECT_EQ(badge->backingBlock->sprite, CubeAssets::GetSpriteForColor(CubeColor::RED));
}

// At 100 gold the 15- and 30-second bonuses can be bought (the price equal to the gold
// included), the rest not; every item shows its price and how many are owned.
TEST_F(Store, ItemsTheGoldPaysForCanBePressed) {
    OpenMenu();
    // Exactly 100 gold, whatever the start gave.
    ASSERT_TRUE(Globals::Economy().ModifyGold(100 - Globals::Economy().GetGold()));
    ASSERT_TRUE(Globals::Economy().BuyPowerup("powered50", 0, 3));
    engine::UIEvents::Send("GoToStore");
    Settle();
    ASSERT_TRUE(Shown("Store"));
    struct Item {
        const char* group;
        const char* price;
        const char* owned;
        bool interactable;
    };
    const Item items[] = {
        {"BonusTime15", "50", "0", true},   {"BonusTime30", "100", "0", true},
        {"BonusTime60", "200", "0", false}, {"Powered25", "200", "0", false},
        {"Powered50", "400", "3", false},   {"Powered100", "800", "0", false},
    };
    for (const Item& i : items) {
        const std::string group = std::string("Store/Grid/") + i.group;
        EXPECT_EQ(ButtonOf(Find(group + "/Button"))->Interactable(), i.interactable) << i.group;
        EXPECT_EQ(TextAt(group + "/Price"), i.price) << i.group;
        EXPECT_EQ(TextAt(group + "/Owned"), i.owned) << i.group;
        EXPECT_NE(BadgeLabel(Find(group + "/Button")), "<no badge>") << i.group;
    }
    // No rewarded video is ready: its button cannot be pressed.
    EXPECT_FALSE(ButtonOf(Find("Store/VideoButton"))->Interactable());

    TapOn("Store/Grid/BonusTime30/Button");
    Settle();
    EXPECT_EQ(TextAt("BuyPopup/TextBox"), "Do you want to buy \"30 seconds bonus time\" powerup?");
    TapOn("BuyPopup/BuyButton");
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    EXPECT_EQ(Globals::Economy().GetGold(), 0);
    EXPECT_EQ(TextAt("Store/Grid/BonusTime30/Owned"), "1");
    EXPECT_FALSE(ButtonOf(Find("Store/Grid/BonusTime15/Button"))->Interactable());
}

// A second press of buy in one popup buys nothing more; an unlock already owned costs nothing.
TEST_F(Store, APurchasePopupBuysOnce) {
    OpenMenu();
    ASSERT_TRUE(Globals::Economy().ModifyGold(500 - Globals::Economy().GetGold()));
    int bought = 0;
    BuyPopup* popup = BuyPopup::Open("15 seconds bonus time", "bonustime15", 50,
                                     BuyPopup::BuyType::POWERUP, {}, [&] { ++bought; });
    ASSERT_NE(popup, nullptr);
    popup->OnBuy();
    popup->OnBuy();
    EXPECT_EQ(Globals::Economy().GetGold(), 450);
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime15"), 1);
    EXPECT_EQ(bought, 1);

    ASSERT_TRUE(Globals::Economy().UnlockForAccount("levelGroup1", 50));
    EXPECT_EQ(Globals::Economy().GetGold(), 400);
    BuyPopup* again = BuyPopup::Open("Group 2", "levelGroup1", 50, BuyPopup::BuyType::UNLOCK);
    ASSERT_NE(again, nullptr);
    again->OnBuy();
    EXPECT_EQ(Globals::Economy().GetGold(), 400);
}

// Once the network has a rewarded video, the store's video button offers it: the offer names
// the configured gold, a video watched to the end pays it once, and the store then shows what
// the new gold buys. The purchase popup's video button takes the same way back into its popup.
TEST_F(Store, AWatchedVideoPaysTheConfiguredGoldOnce) {
    StartServicesWithConfig(R"({"rewardAdGoldAmount": 60})");
    OpenMenu();
    ASSERT_TRUE(Globals::Economy().ModifyGold(0 - Globals::Economy().GetGold()));
    engine::UIEvents::Send("GoToStore");
    Settle();
    ASSERT_TRUE(RunUntil([] { return ButtonOf(Find("Store/VideoButton"))->Interactable(); }));
    EXPECT_FALSE(ButtonOf(Find("Store/Grid/BonusTime15/Button"))->Interactable());

    TapOn("Store/VideoButton");
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Body"), "Watch an ad to earn 60 gold!");
    TapOn("GenericPopup/OkButton");
    Frames(2);
    EXPECT_FALSE(ButtonOf(Find("Store/VideoButton"))->Interactable());  // on screen
    ServicesManager::Sdk()->ads->FinishShowing();                       // watched to the end
    Settle();
    EXPECT_EQ(Globals::Economy().GetGold(), 60);
    EXPECT_EQ(TextAt("GenericPopup/Body"), "You've earned 60 gold from watching the ad!");
    TapOn("GenericPopup/OkButton");
    Settle();
    EXPECT_EQ(Globals::Economy().GetGold(), 60);
    EXPECT_TRUE(ButtonOf(Find("Store/Grid/BonusTime15/Button"))->Interactable());

    // From the purchase popup: the popup stays, its gold display follows the reward.
    ASSERT_TRUE(RunUntil([] { return ButtonOf(Find("Store/VideoButton"))->Interactable(); }));
    TapOn("Store/Grid/BonusTime15/Button");
    Settle();
    EXPECT_EQ(TextAt("BuyPopup/Gold/GoldDisplay"), "60");
    TapOn("BuyPopup/WatchVideoButton");
    Settle();
    TapOn("GenericPopup/OkButton");
    Frames(2);
    ServicesManager::Sdk()->ads->FinishShowing();  // watched to the end
    Settle();
    TapOn("GenericPopup/OkButton");
    Settle();
    EXPECT_EQ(Globals::Economy().GetGold(), 120);
    ASSERT_NE(engine::ui::PopupManager::Find(BuyPopup::POPUP_NAME), nullptr);
    EXPECT_EQ(TextAt("BuyPopup/Gold/GoldDisplay"), "120");
    EXPECT_TRUE(ButtonOf(Find("BuyPopup/BuyButton"))->Interactable());
}

}  // namespace
}  // namespace pigmora::test
