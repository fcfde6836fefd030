/*
 * Counts each save request, then logs the outcome of the sign-in check; no progress is written.
 */
#include "game/progress/CloudSaveManager.h"

#include <string>

#include "engine/io/Log.h"
#include "game/services/ServicesManager.h"
#include "sdk/GameServices.h"

namespace pigmora {

CloudSaveManager& CloudSaveManager::Instance() {
    static CloudSaveManager instance;
    return instance;
}

void CloudSaveManager::SaveToCloud() {
    // Counted before the check, so refused requests are included.
    ++requests;
    sdk::GameServices* services = ServicesManager::GameServicesService();
    // A missing service is treated like a signed-out player.
    if (services == nullptr || !services->IsSignedIn()) {
        engine::Debug::Log("Not authenticated!");
        return;
    }
    engine::Debug::Log("Saving progress to the cloud... filename: " + std::string(SAVE_NAME) +
                       " (the cloud copy is not written yet)");
}

}  // namespace pigmora
