#pragma once
// The store: the six power-ups with their price and how many the player owns. A power-up the
// player's gold pays for can be pressed and opens the purchase popup; the video button offers
// gold for a rewarded video when one is ready.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/core/PowerUps.h"
#include "game/ui/PowerupShop.h"

namespace pigmora {

class TopBar;

// In each power-up group: child 0 its button, child 1 the owned count, child 2 the price.
class StoreComponent : public engine::Component, public PowerupGroups {
  public:
    engine::Handle<engine::ui::Button> watchVideoButton;
    engine::Handle<TopBar> topBar;

    void OnViewShown();
    void ShowAd();
    void BuyPowerup(const std::string& powerupType);
    void SetButtonsInteractable();
    void SetupPowerup(const std::string& powerupId, engine::GameObject* group);
    static std::string ToPopupName(const std::string& powerupId);

    void Start() override;
    void Update() override;

    // Whether a rewarded video can be offered now.
    static bool RewardVideoReady();
};

}  // namespace pigmora
