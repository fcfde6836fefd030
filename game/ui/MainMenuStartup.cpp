/*
 * Runs the start-up in stages: Awake installs the hooks and starts progress and services, Start
 * subscribes to the config-loaded event, and Update polls until fetched configuration is there,
 * then activates it once. The event's handler compares the configured file names with those kept
 * in the progress and reloads just the data that differs.
 */
#include "game/ui/MainMenuStartup.h"

#include "game/core/MyEventSystem.h"
#include "game/levels/GameStart.h"
#include "game/levels/LevelFactory.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/services/VersionChecker.h"
#include "game/ui/ServiceHooks.h"
#include "game/ui/UpdatePopup.h"

namespace pigmora {

void MainMenuStartup::Awake() {
    ServiceHooks::Install();
    GameStart::RunMenuStart();
}

void MainMenuStartup::Start() {
    if (inMenu) {
        AnalyticsLogger::SetScreen("MainMenu", "MainMenu");
    }
    MyEventSystem::OnConfigLoaded.Subscribe(
        ConfigLoaded::Of<&MainMenuStartup::HandleConfigLoaded>(this));
    subscribed = true;
}

void MainMenuStartup::Update() {
    if (checkedVersion || !ServicesManager::HasSeverConfig()) {
        return;
    }
    // Set before activating, so the polling has already ended if activation raises the
    // config-loaded event within the call.
    checkedVersion = true;
    ServicesManager::ActivateConfig();
}

void MainMenuStartup::OnDestroy() {
    if (subscribed) {
        // Names the same method and object as the subscription in Start; a subscription left
        // behind would point at a destroyed component.
        MyEventSystem::OnConfigLoaded.Unsubscribe(
            ConfigLoaded::Of<&MainMenuStartup::HandleConfigLoaded>(this));
        subscribed = false;
    }
}

void MainMenuStartup::HandleConfigLoaded() {
    if (inMenu) {
        UpdatePopup::ShowFor(VersionChecker::CheckAppVersion());
    }
    // Without progress there are no stored names to compare with, so nothing is reloaded. The
    // update check above does not depend on it.
    const GameState* gameState = Globals::GameState();
    if (gameState == nullptr) {
        return;
    }
    // Compared with the name the loader would use, so that a configured name it refuses (and
    // replaces by the default) does not ask for a reload of what is already in use.
    const auto changed = [](std::string_view key, const std::string& stored) {
        return DataFileLoader::ConfiguredName(key, stored) != stored;
    };
    // With "A" stored and an accepted "B" configured, the names differ and the levels are loaded
    // again; with "A" configured they stay as they are.
    if (changed("levelDataName", gameState->savedLevelData)) {
        LevelFactory::LoadLevels();
    }
    if (changed("challengeDataName", gameState->challengeData)) {
        ChallengeData::LoadLists();
    }
    if (changed("rewardDataName", gameState->rewardData)) {
        RewardData::LoadLists();
    }
}

}  // namespace pigmora
