#pragma once
// The one purchase question of the game, for a power-up or an unlock (a story level group, a
// special-mode layout). With enough gold it asks "Do you want to ...?" and offers the buy
// button; without, it says how much gold is needed and the buy button cannot be pressed. The
// buy callback runs only when the economy took the gold; the completion runs when the popup
// closes, however it closes.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"

namespace pigmora {

class BuyPopup : public engine::Component {
  public:
    static constexpr const char* POPUP_NAME = "BuyPopup";
    static constexpr const char* TEMPLATE_NAME = "UnlockPopup";

    enum class BuyType : int32_t { UNKNOWN = 0, UNLOCK = 1, POWERUP = 2 };

    engine::Handle<engine::GameObject> textBox;
    engine::Handle<engine::GameObject> buyButton;
    engine::Handle<engine::UIText> goldDisplay;
    engine::Handle<engine::UIText> itemGoldCost;
    engine::Handle<engine::ui::Button> watchVideoButton;
    std::string itemName;
    std::string unlockId;
    int32_t goldCost = 0;
    BuyType buyType = BuyType::UNKNOWN;
    std::function<void()> onCompleteCallback;
    std::function<void()> onBuyCallback;

    void Initialzie(const std::string& itemName, const std::string& unlockId, int32_t goldCost,
                    BuyType buyType);
    void SetOnCompleteCallback(std::function<void()> callback);
    void SetOnBuyCallback(std::function<void()> callback);
    void OnBuy();
    void OnDone();
    void OnRewardAdButton();
    void OnCloseRewardPopup();

    void Awake() override;

    // Makes the popup, initialised with the item and the opener's callbacks, and shows it;
    // none when the template is not available.
    static BuyPopup* Open(const std::string& itemName, const std::string& unlockId,
                          int32_t goldCost, BuyType buyType, std::function<void()> onComplete = {},
                          std::function<void()> onBuy = {});
    // Lets the level select offer locked story groups through this popup.
    static void InstallUnlockOpener();

  private:
    bool done = false;
    bool boughtOnce = false;
};

}  // namespace pigmora
