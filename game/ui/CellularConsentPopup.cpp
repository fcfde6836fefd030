/*
 * Puts the question on screen and hands one answer to the caller. Accept, Decline and OnDestroy
 * all go through Answer, which uses up the stored callback, so whichever comes first decides and
 * the later ones do nothing.
 */
#include "game/ui/CellularConsentPopup.h"

#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"

namespace pigmora {

void CellularConsentPopup::Show(std::function<void(sdk::CellularDataAnswer)> onAnswer) {
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME);
    auto* self = popup != nullptr && popup->Content() != nullptr
                     ? popup->Content()->GetComponentInChildren<CellularConsentPopup>(true)
                     : nullptr;
    if (self == nullptr) {
        engine::Debug::LogWarning(
            "The mobile-data question cannot be shown; nothing is downloaded");
        if (onAnswer) {
            onAnswer(sdk::CellularDataAnswer::CANCELLED);
        }
        return;
    }
    self->onAnswer = std::move(onAnswer);
    popup->Show();
}

void CellularConsentPopup::Answer(sdk::CellularDataAnswer answer) {
    // Moved to a local and cleared before the call, since a moved-from std::function has an
    // unspecified state. If the callback closes this popup, OnDestroy then finds nothing left to
    // answer.
    auto callback = std::move(onAnswer);
    onAnswer = nullptr;
    if (callback) {
        callback(answer);
    }
}

void CellularConsentPopup::Accept() {
    Answer(sdk::CellularDataAnswer::ACCEPTED);
}

void CellularConsentPopup::Decline() {
    Answer(sdk::CellularDataAnswer::DECLINED);
}

void CellularConsentPopup::OnDestroy() {
    Answer(sdk::CellularDataAnswer::CANCELLED);
}

}  // namespace pigmora
