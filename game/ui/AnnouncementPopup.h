#pragma once
// The remote announcement: its title and message come from remote configuration, and showing
// it records its id as seen, so the story selection does not announce it again.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class AnnouncementPopup : public engine::Component {
  public:
    static constexpr const char* POPUP_NAME = "AnnouncementPopup";
    static constexpr const char* TEMPLATE_NAME = "AnnouncementPopup";

    engine::Handle<engine::UIText> title;
    engine::Handle<engine::UIText> message;

    void Initialzie();

    // Makes, fills and shows the popup (the answer to "ShowAnnouncement"); none when the
    // template is not available.
    static AnnouncementPopup* Show();
};

}  // namespace pigmora
