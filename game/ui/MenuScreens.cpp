/*
 * Makes the menu's C++ components available to layouts by name, and hooks the menu's wider
 * services into a running engine. Each registration ties a type name to a class, then field and
 * method names to its members. The compiler checks the member pointers but not the strings, so
 * renaming a string here means changing the layouts that use it as well. Registration happens once
 * per run and installation once per engine.
 */
#include "game/ui/MenuScreens.h"

#include "engine/ui/Components.h"
#include "game/tutorials/TutorialManager.h"
#include "game/ui/AdView.h"
#include "game/ui/AnnouncementPopup.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/CanvasHelperScript.h"
#include "game/ui/GenericPopup.h"
#include "game/ui/HowToPlay.h"
#include "game/ui/LeaderboardLevelSelectComponent.h"
#include "game/ui/LoginPopup.h"
#include "game/ui/MainMenuComponent.h"
#include "game/ui/PowerupDisplay.h"
#include "game/ui/StoreComponent.h"
#include "game/ui/StoryLevelSelectComponent.h"
#include "game/ui/TopBar.h"
#include "game/ui/UpdatePopup.h"

namespace pigmora {

// A member that is not listed here has no name a layout could use, even if it is public. A new
// button handler or a new child reference therefore needs a line in its component's chain as well
// as its declaration.
void MenuScreens::RegisterComponents() {
    using engine::ui::Components;
    // Just the button is published. The pending menu view needs no entry, because the component's
    // own Start sends it.
    Components::Register<MainMenuComponent>("MainMenuComponent")
        .Method("BigPlayButtonClick", &MainMenuComponent::BigPlayButtonClick);
    Components::Register<TopBar>("TopBar")
        .Field("GoldAmount", &TopBar::GoldAmount)
        .Field("AnnouncementButton", &TopBar::AnnouncementButton)
        .Field("DailyChallengeButton", &TopBar::DailyChallengeButton)
        .Method("Initialize", &TopBar::Initialize)
        .Method("HideDailyChallenge", &TopBar::HideDailyChallenge);
    Components::Register<CanvasHelperScript>("CanvasHelperScript")
        .Field("clickSound", &CanvasHelperScript::clickSound)
        .Method("PlayButtonClick", &CanvasHelperScript::PlayButtonClick);

    // The three paged screens (story, leaderboard and how-to-play) publish their arrows, page,
    // paging methods and Out...Done methods under the same names. Each name is still bound to its
    // own class, so a change to one screen's handler has to be registered in that screen's chain.
    Components::Register<StoryLevelSelectComponent>("StoryLevelSelectComponent")
        .Field("leftArrow", &StoryLevelSelectComponent::leftArrow)
        .Field("rightArrow", &StoryLevelSelectComponent::rightArrow)
        .Field("headerText", &StoryLevelSelectComponent::headerText)
        .Field("unlockLevelGroupButton", &StoryLevelSelectComponent::unlockLevelGroupButton)
        .Field("storyLevelButton", &StoryLevelSelectComponent::storyLevelButton)
        .Field("levelButtonPanel", &StoryLevelSelectComponent::levelButtonPanel)
        .Field("page", &StoryLevelSelectComponent::page)
        .Method("OnViewShown", &StoryLevelSelectComponent::OnViewShown)
        .Method("NextPage", &StoryLevelSelectComponent::NextPage)
        .Method("PrevPage", &StoryLevelSelectComponent::PrevPage)
        .Method("OutLeftDone", &StoryLevelSelectComponent::OutLeftDone)
        .Method("OutRightDone", &StoryLevelSelectComponent::OutRightDone);
    // The level button's key here is "levelSelectButton", where the story screen has
    // "storyLevelButton", and there is no unlock button. Layout parts copied between the two
    // screens need these keys changed.
    Components::Register<LeaderboardLevelSelectComponent>("LeaderboardLevelSelectComponent")
        .Field("levelSelectButton", &LeaderboardLevelSelectComponent::levelSelectButton)
        .Field("leftArrow", &LeaderboardLevelSelectComponent::leftArrow)
        .Field("rightArrow", &LeaderboardLevelSelectComponent::rightArrow)
        .Field("headerText", &LeaderboardLevelSelectComponent::headerText)
        .Field("levelButtonPanel", &LeaderboardLevelSelectComponent::levelButtonPanel)
        .Field("page", &LeaderboardLevelSelectComponent::page)
        .Method("OnViewShown", &LeaderboardLevelSelectComponent::OnViewShown)
        .Method("ShowLeaderboards", &LeaderboardLevelSelectComponent::ShowLeaderboards)
        .Method("NextPage", &LeaderboardLevelSelectComponent::NextPage)
        .Method("PrevPage", &LeaderboardLevelSelectComponent::PrevPage)
        .Method("OutLeftDone", &LeaderboardLevelSelectComponent::OutLeftDone)
        .Method("OutRightDone", &LeaderboardLevelSelectComponent::OutRightDone);
    // Has a list of texts in place of the header and button panel that the two level selections
    // use.
    Components::Register<HowToPlay>("HowToPlay")
        .Field("howToPlayTextList", &HowToPlay::howToPlayTextList)
        .Field("leftArrow", &HowToPlay::leftArrow)
        .Field("rightArrow", &HowToPlay::rightArrow)
        .Field("page", &HowToPlay::page)
        .Method("OnViewShown", &HowToPlay::OnViewShown)
        .Method("NextPage", &HowToPlay::NextPage)
        .Method("PrevPage", &HowToPlay::PrevPage)
        .Method("OutLeftDone", &HowToPlay::OutLeftDone)
        .Method("OutRightDone", &HowToPlay::OutRightDone);

    // This popup also serves locked story groups, through the opener that Install sets up, so its
    // keys matter beyond the store.
    Components::Register<BuyPopup>("BuyPopup")
        .Field("textBox", &BuyPopup::textBox)
        .Field("buyButton", &BuyPopup::buyButton)
        .Field("goldDisplay", &BuyPopup::goldDisplay)
        .Field("itemGoldCost", &BuyPopup::itemGoldCost)
        .Field("watchVideoButton", &BuyPopup::watchVideoButton)
        .Method("OnBuy", &BuyPopup::OnBuy)
        .Method("OnDone", &BuyPopup::OnDone)
        .Method("OnRewardAdButton", &BuyPopup::OnRewardAdButton);
    // The offers are separate members rather than a list, so another size needs both a new member
    // and a new line here. The video button shares its field name with the purchase popup, but its
    // handler is "ShowAd" here and "OnRewardAdButton" there.
    Components::Register<StoreComponent>("StoreComponent")
        .Field("watchVideoButton", &StoreComponent::watchVideoButton)
        .Field("bonusTime15", &StoreComponent::bonusTime15)
        .Field("bonusTime30", &StoreComponent::bonusTime30)
        .Field("bonusTime60", &StoreComponent::bonusTime60)
        .Field("powered25", &StoreComponent::powered25)
        .Field("powered50", &StoreComponent::powered50)
        .Field("powered100", &StoreComponent::powered100)
        .Field("topBar", &StoreComponent::topBar)
        .Method("OnViewShown", &StoreComponent::OnViewShown)
        .Method("ShowAd", &StoreComponent::ShowAd)
        .Method("BuyPowerup", &StoreComponent::BuyPowerup);
    // Publishes no method: a layout can fill in the parts but has nothing to call on it.
    Components::Register<PowerupDisplay>("PowerupDisplay")
        .Field("backingBlock", &PowerupDisplay::backingBlock)
        .Field("labelText", &PowerupDisplay::labelText);
    // Each string repeats its member's exact spelling, and a layout has to match it letter for
    // letter.
    Components::Register<GenericPopup>("GenericPopup")
        .Field("headerBox", &GenericPopup::headerBox)
        .Field("textBox", &GenericPopup::textBox)
        .Field("okButton", &GenericPopup::okButton)
        .Field("backButton", &GenericPopup::backButton)
        .Method("AffirmitiveAction", &GenericPopup::AffirmitiveAction)
        .Method("OnDone", &GenericPopup::OnDone);
    Components::Register<AdView>("AdView")
        .Field("heading", &AdView::heading)
        .Field("countdown", &AdView::countdown)
        .Method("Close", &AdView::Close);
    Components::Register<AnnouncementPopup>("AnnouncementPopup")
        .Field("title", &AnnouncementPopup::title)
        .Field("message", &AnnouncementPopup::message);
    // The menu start-up brings up this popup from its config-loaded handler; the layout's part is
    // to fill in storePage and wire the button to GoToStore.
    Components::Register<UpdatePopup>("UpdatePopup")
        .Field("storePage", &UpdatePopup::storePage)
        .Method("GoToStore", &UpdatePopup::GoToStore);
    // Show is static and called from code, so the button's handler is the one entry a layout
    // needs.
    Components::Register<LoginPopup>("LoginPopup")
        .Method("RequestLoginButton", &LoginPopup::RequestLoginButton);
}

// These hooks serve the game beyond a single screen, which is why they are not set up by the
// components themselves. An engine has to exist first: the navigation hook asks it for a module.
void MenuScreens::Install() {
    BuyPopup::InstallUnlockOpener();
    TutorialManager::InstallDump();
    // Without this listener a view requested in the level scene would not be remembered, and the
    // menu would start on its main view.
    MainMenuComponent::InstallNavigation();
}

}  // namespace pigmora
