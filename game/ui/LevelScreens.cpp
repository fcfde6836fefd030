/*
 * Registers the level scene's components by name, so that layouts can create them, set their
 * fields and call their methods. RegisterLevelScreens does this in one call; the three result
 * screens go through RegisterResultScreen, which binds the members they share and hands back the
 * registration for their own. The strings are what layouts refer to and are separate from the C++
 * names: a member can be renamed without touching the layouts only while its string stays the
 * same.
 */
#include "game/ui/LevelScreens.h"

#include "engine/ui/Components.h"
#include "game/ui/ActivatePowerUpMenu.h"
#include "game/ui/LeaderboardLevelComplete.h"
#include "game/ui/LevelLoseScreen.h"
#include "game/ui/LevelStartBlockSpawnDisplay.h"
#include "game/ui/LevelUiController.h"
#include "game/ui/LevelWinScreen.h"
#include "game/ui/MatchWinConditionDisplay.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/ScoreWinConditionDisplay.h"
#include "game/ui/StarRequirementsWinConditionDisplay.h"
#include "game/ui/Stars.h"
#include "game/ui/StartMenu.h"

namespace pigmora {
namespace {

using engine::ui::Components;

// The fields and buttons every result screen has.
template <typename Screen>
engine::ui::TypedComponentType<Screen>& RegisterResultScreen(const char* name) {
    using Text = engine::Handle<engine::UIText>;
    // The address of an inherited member has the base class's type, such as Text
    // BaseLevelComplete::*, so the casts turn it into a member of Screen to suit a registration
    // typed on Screen. They compile only if Screen derives from BaseLevelComplete. OnViewShown has
    // no cast: when a screen declares its own, the address already has Screen's type. The
    // reference is returned so that the caller can chain further fields onto the same
    // registration.
    return Components::Register<Screen>(name)
        .Field("scoreText", static_cast<Text Screen::*>(&BaseLevelComplete::scoreText))
        .Field("goldText", static_cast<Text Screen::*>(&BaseLevelComplete::goldText))
        .Field("storePageLink",
               static_cast<std::string Screen::*>(&BaseLevelComplete::storePageLink))
        .Method("OnViewShown", &Screen::OnViewShown)
        .Method("OnShareButtonClick",
                static_cast<void (Screen::*)()>(&BaseLevelComplete::OnShareButtonClick));
}

}  // namespace

void RegisterLevelScreens() {
    // The controller checks time, scoreText and levelName for null before writing, so a layout may
    // leave them out. ViewShown and SetupLevelUi end in the same refresh; the second also takes a
    // string, which it ignores.
    Components::Register<LevelUiController>("LevelUiController")
        .Field("matchWinConditionTemplate", &LevelUiController::matchWinConditionTemplate)
        .Field("scoreWinConditionTemplate", &LevelUiController::scoreWinConditionTemplate)
        .Field("time", &LevelUiController::time)
        .Field("scoreText", &LevelUiController::scoreText)
        .Field("winConditionsContainer", &LevelUiController::winConditionsContainer)
        .Field("levelName", &LevelUiController::levelName)
        .Method("ViewShown", &LevelUiController::ViewShown)
        .Method("SetupLevelUi", &LevelUiController::SetupLevelUi);
    // These two bind no fields or methods, so a layout can name them but has nothing to set on
    // them.
    Components::Register<ScoreWinConditionDisplay>("ScoreWinConditionDisplay");
    Components::Register<MatchWinConditionDisplay>("MatchWinConditionDisplay");
    Components::Register<StarRequirementsWinConditionDisplay>("StarRequirementsWinConditionDisplay")
        .Field("twoStarText", &StarRequirementsWinConditionDisplay::twoStarText)
        .Field("threeStarText", &StarRequirementsWinConditionDisplay::threeStarText);
    Components::Register<LevelStartBlockSpawnDisplay>("LevelStartBlockSpawnDisplay")
        .Field("requiredBlockImage", &LevelStartBlockSpawnDisplay::requiredBlockImage);

    // The match and score templates have the same names as the HUD's but are fields of StartMenu,
    // so they are set separately for each screen.
    Components::Register<StartMenu>("StartMenu")
        .Field("matchWinConditionTemplate", &StartMenu::matchWinConditionTemplate)
        .Field("scoreWinConditionTemplate", &StartMenu::scoreWinConditionTemplate)
        .Field("spawnColorsTemplate", &StartMenu::spawnColorsTemplate)
        .Field("starsRequirementsTemplate", &StartMenu::starsRequirementsTemplate)
        .Field("powerupButton", &StartMenu::powerupButton)
        .Field("hintButton", &StartMenu::hintButton)
        .Field("homeButton", &StartMenu::homeButton)
        .Field("playButton", &StartMenu::playButton)
        .Field("hintText", &StartMenu::hintText)
        .Field("winConditionsPanel", &StartMenu::winConditionsPanel)
        .Field("tutorialText", &StartMenu::tutorialText)
        .Field("levelTitle", &StartMenu::levelTitle)
        .Method("ViewShown", &StartMenu::ViewShown)
        .Method("ShowFinished", &StartMenu::ShowFinished)
        .Method("ShowHintText", &StartMenu::ShowHintText);
    Components::Register<ActivatePowerUpMenu>("ActivatePowerUpMenu")
        .Field("bonusTime15", &ActivatePowerUpMenu::bonusTime15)
        .Field("bonusTime30", &ActivatePowerUpMenu::bonusTime30)
        .Field("bonusTime60", &ActivatePowerUpMenu::bonusTime60)
        .Field("powered25", &ActivatePowerUpMenu::powered25)
        .Field("powered50", &ActivatePowerUpMenu::powered50)
        .Field("powered100", &ActivatePowerUpMenu::powered100)
        .Field("goldAmount", &ActivatePowerUpMenu::goldAmount)
        .Field("tutorialText", &ActivatePowerUpMenu::tutorialText)
        .Field("backFromPowerupButton", &ActivatePowerUpMenu::backFromPowerupButton)
        .Field("playFromPowerupButton", &ActivatePowerUpMenu::playFromPowerupButton)
        .Method("OnViewShown", &ActivatePowerUpMenu::OnViewShown)
        .Method("ShowFinished", &ActivatePowerUpMenu::ShowFinished)
        .Method("BuyPowerup", &ActivatePowerUpMenu::BuyPowerup);
    // PauseMenu offers methods only; there are no fields for a layout to fill.
    Components::Register<PauseMenu>("PauseMenu")
        .Method("ViewShown", &PauseMenu::ViewShown)
        .Method("ShowHomePopup", &PauseMenu::ShowHomePopup);

    RegisterResultScreen<LevelWinScreen>("LevelWinScreen")
        .Field("nextButton", &LevelWinScreen::nextButton)
        .Method("OnNextLevel", &LevelWinScreen::OnNextLevel);
    // Only the reason text is added here: score, gold, store link and both methods come from
    // RegisterResultScreen.
    RegisterResultScreen<LevelLoseScreen>("LevelLoseScreen")
        .Field("loseReasonText", &LevelLoseScreen::loseReasonText);
    // The notification's string is spelt exactly as its member is, and a layout must match it
    // letter for letter.
    RegisterResultScreen<LeaderboardLevelComplete>("LeaderboardLevelComplete")
        .Field("LeaderboarUpdateNotification",
               &LeaderboardLevelComplete::LeaderboarUpdateNotification)
        .Field("timeGroup", &LeaderboardLevelComplete::timeGroup)
        .Field("levelTypeHeader", &LeaderboardLevelComplete::levelTypeHeader);

    // Stars is registered as a component of its own and not through RegisterResultScreen, so its
    // fields are set on the Stars component itself, not on a result screen.
    Components::Register<Stars>("Stars")
        .Field("threeStars", &Stars::threeStars)
        .Field("twoStars", &Stars::twoStars)
        .Field("oneStars", &Stars::oneStars)
        .Field("zeroStars", &Stars::zeroStars)
        .Field("starImage", &Stars::starImage)
        .Method("SetStars", &Stars::SetStars);
}

}  // namespace pigmora
