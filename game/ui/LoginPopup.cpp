/*
 * Opens the sign-in popup from its UI template and passes its button press on to the game
 * services; when no popup could be made, nothing is shown.
 */
#include "game/ui/LoginPopup.h"

#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/services/PlayGamesConfiguration.h"

namespace pigmora {

void LoginPopup::RequestLoginButton() {
    PlayGamesConfiguration::UserRequestLogIn();
}

void LoginPopup::Show() {
    if (engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
            AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME)) {
        popup->Show();
    }
}

}  // namespace pigmora
