#include "game/ui/UpdatePopup.h"

#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"

namespace pigmora {

void UpdatePopup::GoToStore() {
    // The desktop build has no store application: the page is named where the player (and the
    // event log) can find it.
    engine::Debug::Log("Store page: " + storePage);
    engine::EventLog::Write("store", storePage);
}

void UpdatePopup::ShowFor(VersionChecker::VersionState state) {
    const char* templateName = nullptr;
    const char* popupName = nullptr;
    switch (state) {
        case VersionChecker::VersionState::UNSUPPORTED:
            templateName = "UpdateUnsupported";
            popupName = "UpdateUnsupported";
            break;
        case VersionChecker::VersionState::NEW_LEVELS:
            templateName = "NewLevels";
            popupName = "UpdateNewLevels";
            break;
        case VersionChecker::VersionState::NO_ACTION:
            return;
    }
    if (engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
            AssetLoadHelper::TEMPLATES_BUNDLE, templateName, popupName)) {
        popup->Show();
    }
}

}  // namespace pigmora
