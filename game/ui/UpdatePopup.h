#pragma once
// The two update popups: a newer version has new levels ("UpdateNewLevels"), or this version
// is no longer supported ("UpdateUnsupported"). Their update button opens the game's store
// page.

#include <string>

#include "engine/scene/Component.h"
#include "game/services/VersionChecker.h"

namespace pigmora {

class UpdatePopup : public engine::Component {
  public:
    // The store page of the game (a setting of the templates).
    std::string storePage = "https://pigmora.example/store";

    void GoToStore();

    // The menu's answer to a version check: the popup the result asks for, if any, shown.
    static void ShowFor(VersionChecker::VersionState state);
};

}  // namespace pigmora
