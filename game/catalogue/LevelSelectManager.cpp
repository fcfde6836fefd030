/*
 * Starts levels, and puts an unlock test between a story number and its start. GoToStoryLevel
 * either passes the level to GoToLevel or offers its group for purchase; the popup's callback
 * enters GoToStoryLevel again, so the unlock is tested afresh. GoToLevel records the choice in
 * Globals and sends a start event, but "LoadLevel" is sent only on the purchase path.
 */
#include "game/catalogue/LevelSelectManager.h"

#include <string>

#include "engine/io/Log.h"
#include "engine/scene/UIEvents.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/ActionHelpers.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

UnlockPopupOpener LevelSelectManager::unlockPopupOpener;

void LevelSelectManager::SetUnlockPopupOpener(UnlockPopupOpener opener) {
    unlockPopupOpener = std::move(opener);
}

void LevelSelectManager::GoToLevel(std::shared_ptr<LevelImpl> level) {
    if (!level) {
        engine::Debug::LogError("GoToLevel: no level to start");
        return;
    }
    const bool story = level->LevelType() == LevelInterface::Type::Story;
    Globals::currentLevel = level;
    Globals::tryOutLevel = false;
    level->InitializeForGame();
    // Special-mode levels leave the number alone, so NextStoryLevel still counts from the last
    // story level started.
    if (story) {
        Globals::curLevelNum = level->LevelId();
    }
    ServicesManager::ActivateConfig();
    engine::UIEvents::Send(story ? "StoryLevelStart" : "LeaderboardLevelStart");
}

bool LevelSelectManager::GoToStoryLevel(int32_t levelNum) {
    auto group = LevelFactory::FindLevelGroup(levelNum);
    if (!group) {
        engine::Debug::LogError("Didn't find group for story level: " + std::to_string(levelNum));
        return false;
    }
    IEconomy& economy = Globals::Economy();
    if (economy.IsUnlockedForAccount(group->GroupId())) {
        GoToLevel(LevelFactory::GetLevel(levelNum));
        return true;
    }
    UnlockOffer offer{group->GroupName(), group->GroupId(), economy.PurchaseCost(group->GroupId())};
    // The level number is bound into the callback, so the popup need not know it. An unset opener
    // and one that answers false both end in the warning.
    if (!unlockPopupOpener ||
        !unlockPopupOpener(offer,
                           ActionHelpers::Curry(&LevelSelectManager::OnLevelsBought, levelNum))) {
        engine::Debug::LogWarning("No purchase popup to unlock \"" + offer.itemName + "\"");
    }
    return false;
}

bool LevelSelectManager::NextStoryLevel() {
    // Adding one to INT32_MAX would overflow. Past the story's last level no group holds the
    // number, so GoToStoryLevel logs an error and returns false.
    const int32_t next =
        Globals::curLevelNum == INT32_MAX ? Globals::curLevelNum : Globals::curLevelNum + 1;
    return GoToStoryLevel(next);
}

void LevelSelectManager::OnLevelsBought(int32_t levelNum) {
    // The popup calls back whatever the economy answered; only a level that started may load.
    if (GoToStoryLevel(levelNum)) {
        engine::UIEvents::Send("LoadLevel");
    }
}

}  // namespace pigmora
