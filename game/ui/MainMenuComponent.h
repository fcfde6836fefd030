#pragma once
// The main menu's own part: the big play button (a new player goes straight into the first
// level, anyone else to the story selection) and the view the player asked for from the level
// scene (the selection after a result). Loading progress, starting the services (which answer
// "ShowAnnouncement") and reacting to fetched configuration are the menu's start-up
// (MainMenuStartup), which runs beside it.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/UIEvents.h"

namespace pigmora {

class MainMenuComponent : public engine::Component {
  public:
    void BigPlayButtonClick();

    void Start() override;

    // Remembers a menu view asked for outside the menu scene, to be opened when the menu
    // starts. Installed once per engine.
    static void InstallNavigation();
    // The UI event the menu sends when it starts (empty: the main menu itself).
    static std::string pendingMenuEvent;
};

}  // namespace pigmora
