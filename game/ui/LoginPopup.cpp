/*
 * Shows the sign-in popup and handles the press of its login button, which clears the stored
 * refusal before it turns to the game services.
 */
#include "game/ui/LoginPopup.h"

#include "engine/io/Log.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/services/ServicesManager.h"
#include "sdk/GameServices.h"

namespace pigmora {

void LoginPopup::RequestLoginButton() {
    if (GameState* gameState = Globals::GameState()) {
        // Cleared and saved before the services are looked up, so the refusal is forgotten even
        // when there are none.
        gameState->declinedSignIn = false;
        Globals::LocalSave();
    }
    if (sdk::GameServices* services = ServicesManager::GameServicesService()) {
        // The answer arrives on the services' thread; the game asks again when it needs to know.
        services->SignIn([](sdk::ServiceStatus, const sdk::Player&) {});
    } else {
        engine::Debug::LogWarning("Sign-in asked for, but there are no game services");
    }
}

void LoginPopup::Show() {
    // When no popup comes back, nothing is shown.
    if (engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
            AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME)) {
        popup->Show();
    }
}

}  // namespace pigmora
