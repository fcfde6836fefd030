/*
 * Builds the announcement popup from its template, fills its two texts with strings from the
 * services and records the announcement's id as seen. The texts are set before the popup is shown,
 * and a popup that could not be made records nothing.
 */
#include "game/ui/AnnouncementPopup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/progress/Globals.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

void AnnouncementPopup::Initialzie() {
    if (engine::UIText* t = title.Get()) {
        t->text = ServicesManager::GetString("inGameAnnouncementTitle");
    }
    if (engine::UIText* m = message.Get()) {
        m->text = ServicesManager::GetString("inGameAnnouncementBody");
    }
    // Runs whether or not the two text handles were set, so a layout lacking one still marks the
    // announcement as seen.
    Globals::AddAnnouncementSeen(ServicesManager::GetString("inGameAnnouncementId"));
}

AnnouncementPopup* AnnouncementPopup::Show() {
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, TEMPLATE_NAME, POPUP_NAME);
    if (popup == nullptr) {
        return nullptr;
    }
    AnnouncementPopup* announcement =
        popup->Owner()->GetComponentInChildren<AnnouncementPopup>(true);
    if (announcement != nullptr) {
        announcement->Initialzie();
    }
    popup->Show();
    return announcement;
}

}  // namespace pigmora
