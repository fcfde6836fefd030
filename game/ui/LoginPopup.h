#pragma once
// Asks the player to sign in to game services (from the special-mode selection's leaderboard
// button, and the options' achievements button).

#include "engine/scene/Component.h"

namespace pigmora {

class LoginPopup : public engine::Component {
  public:
    static constexpr const char* POPUP_NAME = "ServicesLogin";
    static constexpr const char* TEMPLATE_NAME = "ServicesLoginPopup";

    // The player asked to sign in: an earlier "no" is forgotten (and saved), and the game
    // services are asked to sign the player in.
    void RequestLoginButton();

    static void Show();
};

}  // namespace pigmora
