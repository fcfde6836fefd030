/*
 * Fills the store's power-up groups and starts purchases and rewarded videos.
 * SetButtonsInteractable is the common refresh: it runs at the start, at each showing and from the
 * callbacks given to the buy popup and the video manager, and it reads gold, prices and counts
 * anew. Those callbacks hold a handle to the store, so they do nothing once it is gone.
 */
#include "game/ui/StoreComponent.h"

#include "engine/io/Log.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/PowerupShop.h"
#include "game/ui/RewardVideoPopupManager.h"
#include "game/ui/RewardVideos.h"
#include "game/ui/TopBar.h"

namespace pigmora {

bool StoreComponent::RewardVideoReady() {
    return RewardVideos::IsRewardLoaded();
}

void StoreComponent::Start() {
    SetButtonsInteractable();
}

void StoreComponent::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "Store");
    if (TopBar* bar = topBar.Get()) {
        bar->Initialize();
    }
    SetButtonsInteractable();
}

// A video can become ready, or stop being so, without any event reaching the store, so readiness
// is polled each frame and the button is touched only on a change.
void StoreComponent::Update() {
    if (engine::ui::Button* video = watchVideoButton.Get()) {
        const bool ready = RewardVideoReady();
        if (video->Interactable() != ready) {
            video->SetInteractable(ready);
        }
    }
}

void StoreComponent::SetButtonsInteractable() {
    ServicesManager::ActivateConfig();
    if (engine::ui::Button* video = watchVideoButton.Get()) {
        video->SetInteractable(RewardVideoReady());
    }
    for (PowerUps::ID id : PowerupShop::ALL) {
        SetupPowerup(PowerupShop::StringId(id), GroupOf(id));
    }
}

void StoreComponent::SetupPowerup(const std::string& powerupId, engine::GameObject* group) {
    if (group == nullptr) {
        return;
    }
    IEconomy& economy = Globals::Economy();
    const int32_t price = economy.PurchaseCost(powerupId);
    if (engine::ui::Button* button = PowerupShop::ButtonOf(group)) {
        // An id without an entry in the table gets no badge but is still priced and can be bought.
        auto it = PowerUps::STRING_TO_ID.find(powerupId);
        if (it != PowerUps::STRING_TO_ID.end()) {
            PowerupShop::EnsureBadge(button, it->second);
        }
        // Gold equal to the price is enough: at a price of 100, 100 gold enables the button and 99
        // does not.
        button->SetInteractable(economy.GetGold() >= price);
        // This runs at every refresh, so the listener is set, not added; added ones would pile up
        // and open several popups at one press. The id is captured by value because the parameter
        // is only a reference to the caller's string.
        button->SetClickListener([self = engine::Handle<StoreComponent>(this), powerupId] {
            if (StoreComponent* store = self.Get()) {
                store->BuyPowerup(powerupId);
            }
        });
    }
    PowerupShop::SetChildText(group, 2, std::to_string(price));
    PowerupShop::SetChildText(group, 1, std::to_string(economy.GetPowerUpCount(powerupId)));
}

std::string StoreComponent::ToPopupName(const std::string& powerupId) {
    return PowerupShop::ToPopupName(powerupId);
}

void StoreComponent::ShowAd() {
    // Readiness is asked again because it may have changed since Update last set the button.
    if (!RewardVideoReady()) {
        return;
    }
    auto* manager = Owner()->GetComponent<RewardVideoPopupManager>();
    if (manager == nullptr) {
        engine::Debug::LogError("The store has no RewardVideoPopupManager to offer a video");
        return;
    }
    manager->HandleAdButtonClicked([self = engine::Handle<StoreComponent>(this)] {
        if (StoreComponent* store = self.Get()) {
            store->SetButtonsInteractable();
        }
    });
}

void StoreComponent::BuyPowerup(const std::string& powerupType) {
    // The callback refreshes all the groups, since gold spent on one power-up can put the others
    // out of reach.
    BuyPopup::Open(ToPopupName(powerupType), powerupType,
                   Globals::Economy().PurchaseCost(powerupType), BuyPopup::BuyType::POWERUP,
                   [self = engine::Handle<StoreComponent>(this)] {
                       if (StoreComponent* store = self.Get()) {
                           store->SetButtonsInteractable();
                       }
                   });
}

}  // namespace pigmora
