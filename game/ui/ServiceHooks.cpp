/*
 * Gives the service layer its callbacks into the game and then ensures the ad view's host, so that
 * BackendManager reaches levels, popups and assets through its hooks alone.
 */
#include "game/ui/ServiceHooks.h"

#include "game/assets/CubeAssets.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/services/BackendManager.h"
#include "game/ui/AdView.h"
#include "game/ui/AnnouncementPopup.h"

namespace pigmora {

void ServiceHooks::Install() {
    BackendManager::Hooks hooks;
    hooks.currentLevel = []() -> std::optional<BackendManager::LevelInfo> {
        const auto& level = Globals::currentLevel;
        // The level is read at each call, not at installation; without one the answer is nullopt.
        if (!level) {
            return std::nullopt;
        }
        return BackendManager::LevelInfo{level->LevelType() == LevelInterface::Type::Story,
                                         level->LevelId()};
    };
    hooks.showAnnouncement = [] { AnnouncementPopup::Show(); };
    hooks.initializeAssets = [] { CubeAssets::Initialize(); };
    BackendManager::SetHooks(std::move(hooks));
    AdViewHost::Ensure();
}

}  // namespace pigmora
