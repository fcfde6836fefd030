#pragma once
// The game's services on a local store of the caller's own, installed as the app installs
// them. It needs no test framework, so a bench sets up its services with it too.

#include <filesystem>
#include <memory>

#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"

namespace testsupport {

// An SDK whose game services run on `settings`, installed; the caller keeps it until it
// installs none.
inline std::unique_ptr<sdk::Sdk> InstallLocalGameServices(
    const sdk::LocalGameServicesSettings& settings) {
    auto services = std::make_unique<sdk::Sdk>();
    services->gameServices = std::make_unique<sdk::LocalGameServices>(settings);
    pigmora::ServicesManager::SetSdk(services.get());
    return services;
}

// The same on a store at `store` that knows the game's achievements.
inline std::unique_ptr<sdk::Sdk> InstallLocalGameServices(const std::filesystem::path& store) {
    sdk::LocalGameServicesSettings s;
    s.storePath = store;
    s.achievements = pigmora::PlayGamesConfiguration::AchievementDefinitions();
    return InstallLocalGameServices(s);
}

}  // namespace testsupport
