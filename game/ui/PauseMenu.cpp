#include "game/ui/PauseMenu.h"

#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/services/AnalyticsLogger.h"

namespace pigmora {

void PauseMenu::ViewShown() {
    AnalyticsLogger::SetScreen("InLevel", "PausedMenu");
}

void PauseMenu::ShowHomePopup() {
    // The popup is made anew for every use; a missing template has been logged.
    if (engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
            AssetLoadHelper::TEMPLATES_BUNDLE, CONFIRM_TEMPLATE, CONFIRM_POPUP)) {
        popup->Show();
    }
}

}  // namespace pigmora
