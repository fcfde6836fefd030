#include "game/ui/GameStatics.h"

#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "game/gameplay/PointPopupController.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/services/AdManager.h"
#include "game/services/BackendManager.h"
#include "game/services/ServicesManager.h"
#include "game/services/VersionChecker.h"
#include "game/ui/MainMenuComponent.h"
#include "game/ui/StartMenu.h"

namespace pigmora {

void ResetGameStatics() {
    MyEventSystem::ClearAll();
    // A start-up without an SDK marks the services started too; the next start begins anew.
    // (With an SDK, its engine module has ended them already, before the SDK went.)
    BackendManager::Reset();
    AdManager::Reset();
    ServicesManager::Reset();
    Globals::Reset();
    RewardData::Reset();
    ChallengeData::Reset();
    LevelFactory::Reset();
    LevelSelectManager::SetUnlockPopupOpener(nullptr);
    CubeAssets::Reset();
    SuckerAssets::Reset();
    FieldArt::Reset();
    GraphicsQualityController::Reset();
    PointPopupController::Reset();
    VersionChecker::appVersion = VersionChecker::APP_VERSION;
    MainMenuComponent::pendingMenuEvent.clear();
    StartMenu::Reset();
}

}  // namespace pigmora
