#pragma once
// A message with a header and one or two buttons. With one button the back button is hidden
// and OK moves to the middle. OK runs the affirmative action; closing the popup, by any
// button or the back key, runs the completion.

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class GenericPopup : public engine::Component {
  public:
    engine::Handle<engine::GameObject> headerBox;
    engine::Handle<engine::GameObject> textBox;
    engine::Handle<engine::GameObject> okButton;
    engine::Handle<engine::GameObject> backButton;
    std::function<void()> onCompleteCallback;
    std::function<void()> affirmitiveAction;

    void Initialzie(const std::string& headerText, const std::string& bodyText,
                    bool showTwoButtons);
    void SetAffirmitiveAction(std::function<void()> action);
    void AffirmitiveAction();
    void SetOnCompleteCallback(std::function<void()> callback);
    void OnDone();

    void Awake() override;
};

// Helpers the popups share.
namespace popup_text {
// Sets the text of the text component on `object` (or below it).
void Set(engine::GameObject* object, const std::string& text);
// Runs `listener` once when the popup holding `component` closes.
void OnClose(engine::Component& component, std::function<void()> listener);
}  // namespace popup_text

}  // namespace pigmora
