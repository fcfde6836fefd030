/*
 * Carries one purchase question from opening to closing. Open builds the popup, Initialzie fills
 * in the texts and sets the buy button by comparing the player's gold with the cost, and OnBuy
 * leaves the final decision to the economy. The two callbacks are independent: onBuyCallback
 * follows a successful purchase, onCompleteCallback follows the closing whether or not something
 * was bought. The flags boughtOnce and done hold each of them to a single run in the popup's life.
 */
#include "game/ui/BuyPopup.h"

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/levels/LevelSelectManager.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/ui/ButtonHelper.h"
#include "game/ui/GenericPopup.h"

namespace pigmora {
namespace {

// Rewarded videos come with advertising; until then none is ever loaded.
bool RewardVideoLoaded() {
    return false;
}

engine::ui::Button* ButtonOf(engine::GameObject* object) {
    return object != nullptr ? object->GetComponent<engine::ui::Button>() : nullptr;
}

// A button that cannot be pressed fades, label and all, so that it does not invite a press.
void SetUsable(engine::ui::Button* button, bool usable) {
    button->SetInteractable(usable);
    engine::AlphaGroup* group = button->Owner()->GetComponent<engine::AlphaGroup>();
    // The group is added on the first call and reused afterwards, so making the button usable
    // again only puts its alpha back to 1.
    if (group == nullptr) {
        group = &button->Owner()->AddComponent<engine::AlphaGroup>();
    }
    group->alpha = usable ? 1.0f : 0.45f;
}

}  // namespace

void BuyPopup::Awake() {
    // The close hook holds a handle instead of a bare this, so it does nothing if the component
    // can no longer be reached.
    popup_text::OnClose(*this, [self = engine::Handle<BuyPopup>(this)] {
        if (BuyPopup* p = self.Get()) {
            p->OnDone();
        }
    });
}

// May run again on the same popup, as OnCloseRewardPopup does. For that reason both the affordable
// and the unaffordable case set the price colour, the button and its pulse, instead of counting on
// the template's state.
void BuyPopup::Initialzie(const std::string& newItemName, const std::string& newUnlockId,
                          int32_t newGoldCost, BuyType newBuyType) {
    if (engine::ui::Button* video = watchVideoButton.Get()) {
        SetUsable(video, RewardVideoLoaded());
    }
    itemName = newItemName;
    unlockId = newUnlockId;
    goldCost = newGoldCost;
    buyType = newBuyType;
    const int32_t gold = Globals::Economy().GetGold();
    if (engine::UIText* g = goldDisplay.Get()) {
        g->text = std::to_string(gold);
    }
    engine::UIText* price = itemGoldCost.Get();
    if (price != nullptr) {
        price->text = std::to_string(goldCost);
    }
    const std::string cost = std::to_string(goldCost);
    engine::ui::Button* buy = ButtonOf(buyButton.Get());
    // Having exactly the price is enough: with a cost of 500, 500 gold can buy and 499 cannot.
    if (gold < goldCost) {
        if (price != nullptr) {
            price->color = engine::Color{1, 0, 0, 1};
        }
        if (buyType == BuyType::POWERUP) {
            popup_text::Set(textBox.Get(), "Collect more gold! You need " + cost +
                                               " gold to buy \"" + itemName + "\" powerup.");
        } else if (buyType == BuyType::UNLOCK) {
            popup_text::Set(textBox.Get(), "Collect more gold! You need " + cost +
                                               " gold to unlock \"" + itemName + "\".");
        }
        if (buy != nullptr) {
            SetUsable(buy, false);
            ButtonHelper::DisablePulseAnimation(buy);
        }
        return;
    }
    if (price != nullptr) {
        price->color = engine::Color{1, 1, 1, 1};
    }
    // An UNKNOWN type matches neither case and leaves the text box as it was.
    if (buyType == BuyType::POWERUP) {
        popup_text::Set(textBox.Get(), "Do you want to buy \"" + itemName + "\" powerup?");
    } else if (buyType == BuyType::UNLOCK) {
        popup_text::Set(textBox.Get(), "Do you want to unlock \"" + itemName + "\"?");
    }
    if (buy != nullptr) {
        SetUsable(buy, true);
        ButtonHelper::EnablePulseAnimation(buy);
    }
}

void BuyPopup::SetOnCompleteCallback(std::function<void()> callback) {
    onCompleteCallback = std::move(callback);
}

void BuyPopup::SetOnBuyCallback(std::function<void()> callback) {
    onBuyCallback = std::move(callback);
}

void BuyPopup::OnBuy() {
    // One question, one purchase: a second press before the popup has gone buys nothing.
    if (boughtOnce) {
        return;
    }
    // The gold read in Initialzie only decided how the popup looks; whether the purchase goes
    // through is the economy's answer now.
    IEconomy& economy = Globals::Economy();
    bool bought = false;
    switch (buyType) {
        case BuyType::POWERUP:
            bought = economy.BuyPowerup(unlockId, goldCost, 1);
            break;
        case BuyType::UNLOCK:
            bought = economy.UnlockForAccount(unlockId, goldCost);
            break;
        case BuyType::UNKNOWN:
            break;
    }
    // What was bought is handed on only when the gold was actually taken.
    if (!bought) {
        // boughtOnce stays false after a refusal, so the player may press again.
        engine::Debug::LogWarning("Purchase of \"" + itemName + "\" refused");
        return;
    }
    // Set before the callback runs, so that a press made from within it cannot buy a second time.
    boughtOnce = true;
    if (onBuyCallback) {
        onBuyCallback();
    }
}

void BuyPopup::OnDone() {
    if (done) {
        return;
    }
    // Marked first, so a callback that leads back here does not run twice.
    done = true;
    if (onCompleteCallback) {
        onCompleteCallback();
    }
}

void BuyPopup::OnRewardAdButton() {
    if (!RewardVideoLoaded()) {
        engine::Debug::LogWarning("No rewarded video to offer");
        return;
    }
    OnCloseRewardPopup();
}

void BuyPopup::OnCloseRewardPopup() {
    // Reads the gold again and redraws for the same item. The strings passed are this popup's own
    // members, so the assignments inside are self-assignments, which std::string allows.
    Initialzie(itemName, unlockId, goldCost, buyType);
}

BuyPopup* BuyPopup::Open(const std::string& itemName, const std::string& unlockId, int32_t goldCost,
                         BuyType buyType, std::function<void()> onComplete,
                         std::function<void()> onBuy) {
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME);
    if (popup == nullptr) {
        return nullptr;
    }
    BuyPopup* buy = popup->Owner()->GetComponentInChildren<BuyPopup>(true);
    if (buy == nullptr) {
        engine::Debug::LogError(std::string("The template ") + TEMPLATE_NAME + " has no BuyPopup");
        // Neither callback has been attached yet, so this close reports nothing to the opener; the
        // null result does.
        popup->Close();
        return nullptr;
    }
    buy->Initialzie(itemName, unlockId, goldCost, buyType);
    buy->SetOnCompleteCallback(std::move(onComplete));
    buy->SetOnBuyCallback(std::move(onBuy));
    popup->Show();
    return buy;
}

void BuyPopup::InstallUnlockOpener() {
    LevelSelectManager::SetUnlockPopupOpener(
        [](const UnlockOffer& offer, std::function<void()> onBuy) {
            // Returns whether the popup opened. The completion is left empty, so only a purchase
            // is reported back.
            return Open(offer.itemName, offer.unlockId, offer.goldCost, BuyType::UNLOCK, {},
                        std::move(onBuy)) != nullptr;
        });
}

}  // namespace pigmora
