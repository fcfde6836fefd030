#pragma once
// The loading screen's progress: a bar filled as the bootstrap registers bundles and loads
// their assets, and a line of text that says what stopped the loading when something did.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class BootProgress : public engine::Component {
  public:
    engine::Handle<engine::UIImage> bar;    // a filled image
    engine::Handle<engine::UIText> status;  // what is going on

    void Update() override;
    // Registers the component for layouts ("BootProgress", fields "bar" and "status").
    static void Register();
};

}  // namespace pigmora
