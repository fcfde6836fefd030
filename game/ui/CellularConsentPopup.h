#pragma once
// Our own mobile-data question for asset-pack downloads ("CellularConsent"): Download or Not
// now. The answer is given once; a popup closed any other way (the back button) counts as not
// now.

#include <functional>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "sdk/AssetDelivery.h"

namespace pigmora {

class CellularConsentPopup : public engine::Component {
  public:
    static constexpr const char* POPUP_NAME = "CellularConsent";
    static constexpr const char* TEMPLATE_NAME = "CellularConsentPopup";

    engine::Handle<engine::UIText> text;

    // Shows the question; without the popup's template the answer is "cancelled" at once.
    static void Show(std::function<void(sdk::CellularDataAnswer)> onAnswer);

    void Accept();
    void Decline();
    void OnDestroy() override;

  private:
    void Answer(sdk::CellularDataAnswer answer);
    std::function<void(sdk::CellularDataAnswer)> onAnswer;
};

}  // namespace pigmora
