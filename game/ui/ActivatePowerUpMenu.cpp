/*
 * Lets the player choose the power-up to use, or opens the buy popup for one that is out of stock.
 * Showing the view wires each button to SelectPowerup, which stores the choice in Globals and
 * moves the highlight. curSelected remembers the highlighted button so that its look can be undone
 * later. The tutorial's answers, after the view appears and after a choice, decide which buttons
 * respond.
 */
#include "game/ui/ActivatePowerUpMenu.h"

#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"
#include "game/tutorials/TutorialManager.h"
#include "game/ui/BuyPopup.h"
#include "game/ui/PowerupShop.h"

namespace pigmora {

void ActivatePowerUpMenu::OnViewShown() {
    AnalyticsLogger::SetScreen("InLevel", "ActivatePowerups");
    SetButtonsInteractable();
}

// Refreshes each power-up's badge, click, count and highlight. Whether a button responds to taps
// is settled in SetUpPowerupClick and SetUpPlayClick. The buy popup's callback runs this again to
// bring the counts up to date.
void ActivatePowerUpMenu::SetButtonsInteractable() {
    for (PowerUps::ID id : PowerupShop::ALL) {
        SetupPowerup(id, GroupOf(id));
    }
}

void ActivatePowerUpMenu::ShowSelected(engine::ui::Button* button, bool selected) {
    if (button == nullptr) {
        return;
    }
    // The two looks are the button's own image and its first child, and one replaces the other.
    // The child at index 0 therefore has to be the selected picture.
    if (auto* image = button->Owner()->GetComponent<engine::UIImage>()) {
        image->SetEnabled(!selected);
    }
    if (button->Owner()->ChildCount() > 0) {
        button->Owner()->GetChild(0)->SetActive(selected);
    }
}

void ActivatePowerUpMenu::SetupPowerup(PowerUps::ID id, engine::GameObject* group) {
    engine::ui::Button* button = PowerupShop::ButtonOf(group);
    if (button == nullptr) {
        return;
    }
    PowerupShop::EnsureBadge(button, id);
    // The listener holds handles instead of pointers. A menu that has gone ends the click here,
    // and a button that has gone reaches SelectPowerup as null and is turned away there.
    button->SetClickListener([self = engine::Handle<ActivatePowerUpMenu>(this),
                              b = engine::Handle<engine::ui::Button>(button), id] {
        if (ActivatePowerUpMenu* menu = self.Get()) {
            menu->SelectPowerup(b.Get(), id);
        }
    });
    PowerupShop::SetChildText(
        group, 1, std::to_string(Globals::Economy().GetPowerUpCount(PowerupShop::StringId(id))));
    const bool selected = id == Globals::PowerUpToUse();
    ShowSelected(button, selected);
    // Picks the highlighted button up from the stored choice, so that the first tap on another
    // power-up can switch it off.
    if (selected) {
        curSelected = button;
    }
}

void ActivatePowerUpMenu::ShowFinished() {
    engine::ui::Button* fifteen = PowerupShop::ButtonOf(bonusTime15.Get());
    SetUpPowerupClick(TutorialManager::OnPowerupScreenLoad(
        tutorialText.Get(), fifteen != nullptr ? fifteen->Owner() : nullptr));
}

// Takes either an object that is itself selectable, such as the play button, or a group with the
// button inside. The object's own Selectable is tried first.
void ActivatePowerUpMenu::SetButtonInteractable(engine::GameObject* object, bool interactable) {
    if (object == nullptr) {
        return;
    }
    if (auto* s = object->GetComponent<engine::ui::Selectable>()) {
        s->SetInteractable(interactable);
    } else if (auto* b = PowerupShop::ButtonOf(object)) {
        b->SetInteractable(interactable);
    }
}

// While the tutorial shows, only the 15 bonus time button responds. Both states are written out,
// so a call with false opens everything again.
void ActivatePowerUpMenu::SetUpPowerupClick(bool isShowing) {
    SetButtonInteractable(bonusTime15.Get(), true);
    SetButtonInteractable(backFromPowerupButton.Get(), !isShowing);
    SetButtonInteractable(playFromPowerupButton.Get(), !isShowing);
    for (PowerUps::ID id : PowerupShop::ALL) {
        if (id != PowerUps::ID::BONUS_TIME_15) {
            SetButtonInteractable(GroupOf(id), !isShowing);
        }
    }
}

void ActivatePowerUpMenu::SelectPowerup(engine::ui::Button* button, PowerUps::ID id) {
    const std::string key = PowerupShop::StringId(id);
    if (button == nullptr || key.empty()) {
        return;
    }
    // With none in stock, the popup opens and the current choice and highlight stay as they were.
    if (Globals::Economy().GetPowerUpCount(key) <= 0) {
        BuyPowerup(key);
        return;
    }
    // Tapping the selected button again does not deselect it; it skips this step and is simply
    // marked once more.
    if (engine::ui::Button* previous = curSelected.Get();
        previous != nullptr && previous != button) {
        ShowSelected(previous, false);
    }
    ShowSelected(button, true);
    curSelected = button;
    Globals::SetPowerUpToUse(id);
    SetUpPlayClick(
        TutorialManager::OnPowerupSelected(tutorialText.Get(), playFromPowerupButton.Get()));
}

// The next tutorial step: while it shows, only the play button responds. Without it all buttons
// open, including those SetUpPowerupClick had closed.
void ActivatePowerUpMenu::SetUpPlayClick(bool isShowing) {
    SetButtonInteractable(playFromPowerupButton.Get(), true);
    SetButtonInteractable(backFromPowerupButton.Get(), !isShowing);
    for (PowerUps::ID id : PowerupShop::ALL) {
        SetButtonInteractable(GroupOf(id), !isShowing);
    }
}

void ActivatePowerUpMenu::Update() {
    if (engine::UIText* gold = goldAmount.Get()) {
        std::string text = std::to_string(Globals::Economy().GetGold());
        // The gold is read on every update, so a purchase shows without any notice, but the label
        // is written only when its text differs.
        if (gold->text != text) {
            gold->text = std::move(text);
        }
    }
}

std::string ActivatePowerUpMenu::ToPopupName(const std::string& powerupId) {
    return PowerupShop::ToPopupName(powerupId);
}

void ActivatePowerUpMenu::BuyPowerup(const std::string& powerupType) {
    BuyPopup::Open(ToPopupName(powerupType), powerupType,
                   Globals::Economy().PurchaseCost(powerupType), BuyPopup::BuyType::POWERUP,
                   [self = engine::Handle<ActivatePowerUpMenu>(this)] {
                       if (ActivatePowerUpMenu* menu = self.Get()) {
                           menu->SetButtonsInteractable();
                       }
                   });
}

}  // namespace pigmora
