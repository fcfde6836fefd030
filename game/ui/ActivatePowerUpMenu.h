#pragma once
// The power-up menu of the level start screen: the player picks one owned power-up for the
// coming level (it is spent when play starts), or buys one, and starts the level from here.
// A power-up not owned opens the purchase popup instead of being picked.

#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/core/PowerUps.h"
#include "game/ui/PowerupShop.h"

namespace pigmora {

// In each power-up group: child 0 its button (whose child 0 is the selection mark), child 1
// the owned count.
class ActivatePowerUpMenu : public engine::Component, public PowerupGroups {
  public:
    engine::Handle<engine::UIText> goldAmount;
    // Lent to the power-up tutorial.
    engine::Handle<engine::GameObject> tutorialText;
    engine::Handle<engine::GameObject> backFromPowerupButton;
    engine::Handle<engine::GameObject> playFromPowerupButton;
    engine::Handle<engine::ui::Button> curSelected;

    void OnViewShown();
    void ShowFinished();
    void BuyPowerup(const std::string& powerupType);
    void SetButtonsInteractable();
    void SetupPowerup(PowerUps::ID id, engine::GameObject* group);
    void SelectPowerup(engine::ui::Button* button, PowerUps::ID id);
    void SetUpPowerupClick(bool isShowing);
    void SetUpPlayClick(bool isShowing);
    static void SetButtonInteractable(engine::GameObject* object, bool interactable);
    static std::string ToPopupName(const std::string& powerupId);

    void Update() override;

  private:
    static void ShowSelected(engine::ui::Button* button, bool selected);
};

}  // namespace pigmora
