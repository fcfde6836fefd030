#pragma once
// A scene's UI, built from its layout file: the root object "UI" of the scene holds this
// component, the layout's canvases and their elements below it. When the scene starts, the
// layout's time scale is set (a scene never inherits the pause of the one before), its UI
// events are listened to, the views it shows from the start announce themselves, and its
// "onStart" actions run. One scene layout is current at a time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

class View;

class UILayout : public Component {
  public:
    // Builds the scene layout `name` (its file in the layout folder). A missing or bad file
    // is logged and `fallback` (a layout document of the game's own) is built instead, so the
    // scene still works; with no fallback nothing is built and null is returned.
    static UILayout* BuildScene(std::string_view name, std::string_view fallback = {});
    static UILayout* Build(std::shared_ptr<const LayoutSpec> desc);
    // The layout of the active scene, or null.
    static UILayout* Current();

    const LayoutSpec& Description() const { return *spec_; }
    std::shared_ptr<const LayoutSpec> SpecPtr() const { return spec_; }
    View* FindView(std::string_view name) const;
    std::vector<View*> Views() const;
    // Shows or hides a view as the layout's actions do; false when there is no such view.
    bool ShowView(std::string_view name, const TransitionSpec* transition = nullptr);
    bool HideView(std::string_view name, const TransitionSpec* transition = nullptr);
    // Gives a back press to the views (topmost first) and then to the layout's "onBack".
    bool HandleBack();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    std::shared_ptr<const LayoutSpec> spec_;
    std::vector<Handle<View>> views_;
    std::vector<UIListenerId> listeners_;
};

}  // namespace engine::ui
