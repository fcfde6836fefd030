#pragma once
// The pause view: the layout shows it (with the game paused) from the HUD's pause button and
// resumes from it; leaving the level is confirmed in a popup first.

#include "engine/scene/Component.h"

namespace pigmora {

class PauseMenu : public engine::Component {
  public:
    static constexpr const char* CONFIRM_TEMPLATE = "ConfirmHomePopup";
    static constexpr const char* CONFIRM_POPUP = "ConfirmHome";

    void ViewShown();
    void ShowHomePopup();
};

}  // namespace pigmora
