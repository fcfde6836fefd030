#pragma once
// The loading screen's progress: a bar filled as the bootstrap registers bundles and loads
// their assets, a line of text that says what goes on, and, when the loading stopped, the error
// panel with the reason and a Retry button.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class BootProgress : public engine::Component {
  public:
    engine::Handle<engine::UIImage> bar;            // a filled image
    engine::Handle<engine::UIText> status;          // what is going on
    engine::Handle<engine::GameObject> errorPanel;  // shown when the loading stopped
    engine::Handle<engine::UIText> errorText;       // the reason, in the panel

    // After the frame's loading, so the frame drawn shows it (the last one a full bar).
    void LateUpdate() override;
    // The error panel's Retry: the boot scene again, with the bundle folder read anew.
    void Retry();
    // Registers the component for layouts ("BootProgress", fields "bar", "status",
    // "errorPanel", "errorText"; method "Retry").
    static void Register();
};

}  // namespace pigmora
