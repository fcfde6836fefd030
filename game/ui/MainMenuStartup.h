#pragma once
// The main menu's start-up as far as progress and configuration go: the progress is loaded
// when none is in memory and the online services are started (GameStart::RunMenuStart); every
// frame, until it has happened once, fetched configuration is activated once the service has
// answered; and on every activation the data files whose configured names differ from the
// names in use are loaded again. The menu's screens build on this.
//
// A run that goes straight to a level (--level, --mode) runs the same start-up on an object
// kept across scenes, without the menu's analytics screen.

#include "engine/scene/Component.h"

namespace pigmora {

class MainMenuStartup : public engine::Component {
  public:
    explicit MainMenuStartup(bool inMenu = true) : inMenu(inMenu) {}

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // On the config-loaded event: reloads the level, challenge and reward data, in that order,
    // whose configured file name differs from the stored one.
    void HandleConfigLoaded();

    // Remote values have been activated once by this start-up.
    bool checkedVersion = false;

  private:
    bool inMenu;
    bool subscribed = false;
};

}  // namespace pigmora
