#pragma once
// Layout files: the UI of a scene, or a template (a popup, a list row, a display item), as
// JSON. A file is read whole and checked before anything is built from it; every problem is
// reported with the file, the element's path and the reason, and a file with problems is not
// used. What an element may say:
//
//   { "name": "Play", "kind": "button",          // container (default), image, text, button,
//                                                 // slider, mask, view, canvas
//     "anchor": "bottom" | [0.5, 0] | {"min": [0, 0], "max": [1, 0]} | "stretch",
//     "pivot": [0.5, 0.5], "position": [0, 120], "size": [600, 160],
//     "scale": 1 | [1, 1], "rotation": 0, "active": true, "alpha": 1,
//     "sprite": "ui/Button_green", "color": "#ffffff" | [1, 1, 1, 1], "imageType": "sliced",
//     "borderScale": 0.5, "preserveAspect": false, "fillAmount": 1, "fillMethod": "horizontal",
//     "additive": false, "raycastTarget": false,
//     "text": "Play", "font": "DejaVuSans-Bold", "fontSize": 64, "align": "center",
//     "verticalAlign": "middle", "wrap": true, "lineSpacing": 1, "shadow": "#00000099",
//     "shadowOffset": [3, -3],
//     "interactable": true, "onClick": [ACTIONS], "pulse": "Scale/Normal",
//     "label": { "text": "Play", ... },          // a text child named "Label", added last
//     "min": 0, "max": 1, "value": 0.5, "wholeNumbers": false, "onValueChanged": [ACTIONS],
//     "background": IMAGE, "fill": IMAGE, "handle": IMAGE,  // a slider's three parts
//     "shown": false, "show": TRANSITION, "hide": TRANSITION,
//     "onShown": [ACTIONS], "onShowFinished": [ACTIONS], "onHidden": [ACTIONS],
//     "onBack": [ACTIONS],                       // views
//     "sortingOrder": 0, "sortingLayer": "UI",   // canvases
//     "components": ["Name" | {"type": "Name", "fields": {"field": VALUE}}],
//     "triggers": {"Name": {"tracks": [TRACK], "unscaled": true, "onDone": [ACTIONS]}},
//     "children": [ELEMENTS], "about": "a comment" }
//
// A scene layout: { "layout": NAME, "timeScale": 1, "elements": [ELEMENTS],
//   "templates": {NAME: ELEMENT}, "events": {UI_EVENT: [ACTIONS]}, "onStart": [ACTIONS],
//   "onBack": [ACTIONS] }.
// A template: { "template": NAME, "root": ELEMENT } plus, for a popup, "popup": {"target":
//   CANVAS, "closeOnBack": true, "modal": true, "show": TRANSITION, "hide": TRANSITION,
//   "onClose": [ACTIONS]}.
//
// Actions are objects with one verb: {"send": EVENT, "message": TEXT}, {"timeScale": N},
// {"call": "Component.Method", "target": PATH, "arg": VALUE}, {"closePopup": true},
// {"loadScene": NAME}, {"show": VIEW, "transition": T}, {"hide": VIEW, "transition": T},
// {"sound": "Category/Name"}, {"popup": TEMPLATE, "name": POPUP_NAME, "queue": false},
// {"trigger": NAME, "target": PATH}, {"wait": SECONDS} (real time), {"quit": true}.
// Transitions: "none", "fade", "scale", "slideLeft", "slideRight", "slideUp", "slideDown" (the
// direction the view moves in), or {"type": T, "duration": S, "ease": "outCubic"}.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "engine/render/Animator.h"
#include "engine/render/DrawList.h"
#include "engine/render/UI.h"
#include "engine/scene/Math.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {

struct TransitionSpec {
    enum class Type : uint8_t { NONE, FADE, SCALE, SLIDE };
    Type type = Type::NONE;
    Vector2 direction{};  // SLIDE: the way the element moves
    float duration = 0.3f;
    Ease ease = Ease::OUT_CUBIC;
};

struct ActionSpec {
    enum class Verb : uint8_t {
        SEND,
        TIME_SCALE,
        CALL,
        CLOSE_POPUP,
        LOAD_SCENE,
        SHOW,
        HIDE,
        SOUND,
        POPUP,
        TRIGGER,
        WAIT,
        QUIT,
    };
    Verb verb = Verb::SEND;
    std::string name;     // event, view, scene, template, trigger, "Category/Name"
    std::string detail;   // message, method, popup name
    std::string target;   // element path
    float number = 0.0f;  // time scale, seconds
    bool flag = false;    // popup: queued
    std::optional<TransitionSpec> transition;
    nlohmann::json arg;  // call: null when none
    std::string where;   // element path of the list, for messages
};
using ActionList = std::vector<ActionSpec>;

struct ImageSpec {
    bool present = false;
    std::string sprite;  // "bundle/name" or a registered image name; empty: a plain rectangle
    std::optional<Color> color;
    ImageType type = ImageType::SIMPLE;
    bool preserveAspect = false;
    float borderScale = 1.0f;
    FillMethod fillMethod = FillMethod::HORIZONTAL;
    float fillAmount = 1.0f;
    bool additive = false;
};

struct TextSpec {
    bool present = false;
    std::string text;
    TextStyle style;
    Color color = Color::White();
    std::optional<Color> shadow;
    Vector2 shadowOffset{3.0f, -3.0f};
};

struct ComponentSpec {
    std::string type;
    nlohmann::json fields = nlohmann::json::object();
};

struct TriggerSpec {
    TweenTrigger trigger;
    ActionList onDone;
};

struct ElementSpec {
    std::string name;
    std::string path;  // from the layout's top, for messages and the UI tree
    ElementKind kind = ElementKind::CONTAINER;
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{};
    std::optional<Vector2> size;
    Vector2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
    bool active = true;
    std::optional<float> alpha;
    std::optional<bool> raycastTarget;
    ImageSpec image;
    TextSpec text;
    // Buttons and sliders.
    bool interactable = true;
    ActionList onClick;
    std::string pulse;  // "Category/Name" of an idle animation preset
    // Sliders.
    float min = 0.0f;
    float max = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    ActionList onValueChanged;
    ImageSpec sliderBackground, sliderFill, sliderHandle;
    // Views.
    bool shown = false;
    TransitionSpec showTransition;
    TransitionSpec hideTransition;
    ActionList onShown, onShowFinished, onHidden, onBack;
    // Canvases.
    int sortingOrder = 0;
    int sortingLayer = SortingLayers::UI;

    std::vector<ComponentSpec> components;
    std::vector<TriggerSpec> triggers;
    std::vector<ElementSpec> children;
};

struct PopupSpec {
    std::string target = "PopupCanvas";
    bool closeOnBack = true;
    // A modal popup dims what lies below and takes its presses; a popup that is not modal (a
    // notice during play) leaves the screen below usable.
    bool modal = true;
    TransitionSpec show{TransitionSpec::Type::SCALE, {}, 0.25f, Ease::OUT_BACK};
    TransitionSpec hide{TransitionSpec::Type::FADE, {}, 0.15f, Ease::OUT_QUAD};
    ActionList onClose;
};

struct LayoutSpec {
    std::string origin;  // the file, or "bundle/template", for messages
    std::string name;
    bool isTemplate = false;
    float timeScale = 1.0f;
    std::vector<ElementSpec> elements;  // a template has exactly one: its root
    std::map<std::string, ElementSpec, std::less<>> templates;
    std::vector<std::pair<std::string, ActionList>> events;
    ActionList onStart;
    ActionList onBack;
    std::optional<PopupSpec> popup;

    const ElementSpec& Root() const { return elements.front(); }
};

class Layouts {
  public:
    // Reads and checks a layout document; `origin` names it in messages.
    static Result<std::shared_ptr<const LayoutSpec>> Parse(const nlohmann::json& document,
                                                           std::string origin);
    static Result<std::shared_ptr<const LayoutSpec>> ParseText(std::string_view text,
                                                               std::string origin);
    static Result<std::shared_ptr<const LayoutSpec>> LoadFile(const std::string& path);

    // The size limits of a layout, so that a hostile file cannot exhaust the stack or memory.
    static constexpr int MAX_DEPTH = 48;
    static constexpr size_t MAX_ELEMENTS = 20000;
};

// Where the scene layouts are: set by SetFolder (the --layout-dir option), else
// $PIGMORA_LAYOUT_DIR, else "content/layouts" beside the executable's folder (an installed
// game), else the source tree's content/layouts.
class LayoutFolder {
  public:
    static std::string Path();
    static void Set(std::string path);
    // The file of a scene layout or another layout document by name.
    static std::string FileOf(std::string_view name);
};

// Colours as layouts write them: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
std::optional<Color> ParseColor(const nlohmann::json& value);

}  // namespace engine::ui
