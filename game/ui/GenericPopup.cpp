/*
 * Fills a message popup and passes its button and close events on to the callbacks the opener set.
 * The popup_text helpers here also serve other popups: one writes a text, the other ties a
 * listener to the enclosing popup's closing.
 */
#include "game/ui/GenericPopup.h"

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIElement.h"

namespace pigmora {

namespace popup_text {

void Set(engine::GameObject* object, const std::string& text) {
    if (object == nullptr) {
        return;
    }
    if (engine::UIText* t = object->GetComponentInChildren<engine::UIText>(true)) {
        t->text = text;
    }
}

void OnClose(engine::Component& component, std::function<void()> listener) {
    // Without a popup above the component the listener is dropped, and a completion that depends
    // on it does not run.
    if (engine::ui::Popup* popup = component.Owner()->GetComponentInParent<engine::ui::Popup>()) {
        popup->AddCloseListener(std::move(listener));
    }
}

}  // namespace popup_text

void GenericPopup::Awake() {
    popup_text::OnClose(*this, [self = engine::Handle<GenericPopup>(this)] {
        if (GenericPopup* p = self.Get()) {
            p->OnDone();
        }
    });
}

void GenericPopup::Initialzie(const std::string& headerText, const std::string& bodyText,
                              bool showTwoButtons) {
    popup_text::Set(headerBox.Get(), headerText);
    popup_text::Set(textBox.Get(), bodyText);
    // Two buttons keep the template's layout. Nothing below is undone by a later call with true:
    // the back button stays hidden and OK stays centred.
    if (showTwoButtons) {
        return;
    }
    if (engine::GameObject* back = backButton.Get()) {
        back->SetActive(false);
    }
    if (engine::GameObject* ok = okButton.Get()) {
        // Centred where it is, and kept there however often the popup is laid out again.
        if (engine::ui::UIElement* e = engine::ui::UIElement::Of(ok)) {
            e->anchorMin.x = 0.5f;
            e->anchorMax.x = 0.5f;
            e->pivot.x = 0.5f;
            e->anchoredPosition.x = 0.0f;
            e->ApplyLayout();
        }
        // This also centres an OK button that has no UIElement; height and depth are kept.
        engine::Vector3 p = ok->LocalPosition();
        ok->SetLocalPosition({0.0f, p.y, p.z});
    }
}

void GenericPopup::SetAffirmitiveAction(std::function<void()> action) {
    affirmitiveAction = std::move(action);
}

void GenericPopup::AffirmitiveAction() {
    if (affirmitiveAction) {
        affirmitiveAction();
    }
}

void GenericPopup::SetOnCompleteCallback(std::function<void()> callback) {
    onCompleteCallback = std::move(callback);
}

// Has no guard of its own, so each call runs the completion again; running once rests on the close
// listener firing once.
void GenericPopup::OnDone() {
    if (onCompleteCallback) {
        onCompleteCallback();
    }
}

}  // namespace pigmora
