/*
 * Turns an element of a parsed layout into live objects in two passes. BuildElement goes down the
 * spec recursively, adding components to one object per element and queuing the field values of
 * attached components in a BuildState. ResolveFields then sets those values, because a path may
 * name an element that is built later than the component using it. Listeners and UIElements keep
 * raw pointers into the spec, so the element must belong to the layout that is passed along, and
 * the layout must not change afterwards.
 */
#include "engine/ui/Builder.h"

#include <vector>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/Animator.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Actions.h"
#include "engine/ui/Components.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIAnimator.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/View.h"

namespace engine::ui {
namespace {

// An attached component whose fields wait for the second pass. The pointers own nothing: desc
// points into the layout that BuildState holds for the length of the build.
struct PendingFields {
    Component* component;
    const ComponentSpec* desc;
    GameObject* element;
};

// State of one build, handed down the recursion. Holding the layout here keeps the spec alive
// while its elements are read by reference.
struct BuildState {
    std::shared_ptr<const LayoutSpec> layout;
    GameObject* top = nullptr;
    std::vector<PendingFields> fields;
};

// Made anew for each pending component, since relative paths start at the element that carries it,
// while "/" paths share one top.
class Resolver : public FieldResolver {
  public:
    Resolver(GameObject* from, GameObject* top) : from_(from), top_(top) {}
    GameObject* Element(std::string_view path) override {
        // The slash is cut off so that the search starts at top_: "/Buttons/Play" is looked up as
        // "Buttons/Play" below it.
        if (!path.empty() && path.front() == '/') {
            return Actions::Resolve(top_, path.substr(1));
        }
        return Actions::Resolve(from_, path);
    }
    const Template* TemplateNamed(std::string_view name) override {
        return UIAssets::FindTemplate(name);
    }

  private:
    GameObject* from_;
    GameObject* top_;
};

void MakeImage(GameObject& o, const ImageSpec& desc, Color fallbackColor) {
    auto& img = o.AddComponent<UIImage>();
    img.type = desc.type;
    img.preserveAspect = desc.preserveAspect;
    img.borderScale = desc.borderScale;
    img.fillMethod = desc.fillMethod;
    img.fillAmount = desc.fillAmount;
    img.additive = desc.additive;
    img.color = desc.color.value_or(fallbackColor);
    // An empty name is no error: the image stays enabled and just has its colour.
    if (!desc.sprite.empty()) {
        img.sprite = UIAssets::LoadSprite(desc.sprite);
        // A picture that is not there draws nothing rather than a plain rectangle.
        if (!img.sprite) {
            img.SetEnabled(false);
        }
    }
}

// Makes a child that has no ElementSpec of its own, so desc and layout are not set on its
// UIElement.
GameObject* MakePart(GameObject& parent, const char* name, const ImageSpec& image, Vector2 min,
                     Vector2 max, Vector2 size, Color fallback) {
    GameObject* o = GameObject::Create(name, &parent);
    auto& el = o->AddComponent<UIElement>();
    el.kind = ElementKind::IMAGE;
    el.anchorMin = min;
    el.anchorMax = max;
    el.sizeDelta = size;
    MakeImage(*o, image, fallback);
    return o;
}

// Works in a fixed order: the element's own components, then its children, then the components the
// layout attaches, and last the active state. Recursion depth follows the spec, which the parser
// limits.
void BuildElement(GameObject& o, const ElementSpec& desc, BuildState& state) {
    o.SetName(desc.name);
    auto& el = o.AddComponent<UIElement>();
    el.kind = desc.kind;
    el.anchorMin = desc.anchorMin;
    el.anchorMax = desc.anchorMax;
    el.pivot = desc.pivot;
    el.anchoredPosition = desc.position;
    // The parser fills in a size for the elements it accepts, so this default only serves a spec
    // that still has none.
    el.sizeDelta = desc.size.value_or(Vector2{100, 100});
    el.layout = state.layout;
    // A raw pointer into the layout, valid only as long as that layout lives.
    el.desc = &desc;
    el.raycastTarget = desc.raycastTarget.value_or(desc.kind == ElementKind::BUTTON ||
                                                   desc.kind == ElementKind::SLIDER);
    o.SetLocalScale({desc.scale.x, desc.scale.y, 1.0f});
    o.SetLocalRotation(desc.rotation);
    if (desc.alpha) {
        o.AddComponent<AlphaGroup>().alpha = *desc.alpha;
    }
    switch (desc.kind) {
        case ElementKind::CANVAS: {
            auto& canvas = o.AddComponent<UICanvas>();
            canvas.sortingOrder = desc.sortingOrder;
            canvas.sortingLayer = desc.sortingLayer;
            break;
        }
        case ElementKind::MASK:
            o.AddComponent<UIClipRect>();
            break;
        case ElementKind::TEXT: {
            auto& t = o.AddComponent<UIText>();
            t.text = desc.text.text;
            t.style = desc.text.style;
            t.color = desc.text.color;
            t.shadowColor = desc.text.shadow;
            t.shadowOffset = desc.text.shadowOffset;
            break;
        }
        default:
            break;
    }
    if (desc.image.present) {
        MakeImage(o, desc.image, Color::White());
    }
    if (desc.kind == ElementKind::BUTTON) {
        auto& b = o.AddComponent<Button>();
        b.SetInteractable(desc.interactable);
        if (!desc.pulse.empty()) {
            // "Scale/Normal" gives category "Scale" and name "Normal". Without a slash, slash + 1
            // would wrap to 0 and the whole text would serve as both; the parser refuses such a
            // text.
            size_t slash = desc.pulse.find('/');
            std::string category = desc.pulse.substr(0, slash);
            std::string name = desc.pulse.substr(slash + 1);
            if (b.SetIdlePreset(category, name)) {
                b.LoadIdlePreset();
                b.SetIdleLoop(true);
            } else {
                Debug::LogWarning(state.layout->origin + ": element '" + desc.path +
                                  "': no idle animation preset '" + desc.pulse + "'");
            }
        }
        if (!desc.onClick.empty()) {
            // The listener holds the layout weakly, so a button does not keep it alive. The raw
            // list pointer is used only after lock() succeeds, which also keeps the list valid
            // while the actions run.
            std::weak_ptr<const LayoutSpec> keep = state.layout;
            Handle<GameObject> self(&o);
            const ActionList* list = &desc.onClick;
            b.AddClickListener([keep, self, list] {
                if (auto layout = keep.lock()) {
                    Actions::Run(layout, *list, {self, std::nullopt});
                }
            });
        }
    } else if (desc.kind == ElementKind::SLIDER) {
        MakePart(o, "Background", desc.sliderBackground, {0, 0}, {1, 1}, {0, 0},
                 Color{0.15f, 0.17f, 0.25f, 1.0f});
        auto* fill = MakePart(o, "Fill", desc.sliderFill, {0, 0}, {1, 1}, {0, 0},
                              Color{0.3f, 0.75f, 0.35f, 1.0f});
        if (auto* img = fill->GetComponent<UIImage>()) {
            // Overrides the imageType the layout may have given the fill part.
            img->type = ImageType::FILLED;
        }
        float h = desc.size ? desc.size->y : 60.0f;
        // The handle is a square 1.3 times the slider's height, anchored halfway up the left edge:
        // a height of 50 gives 65 by 65.
        MakePart(o, "Handle", desc.sliderHandle, {0, 0.5f}, {0, 0.5f}, {h * 1.3f, h * 1.3f},
                 Color::White());
        auto& s = o.AddComponent<Slider>();
        // The range and rounding are set before the value, and the listener is added after it, so
        // the starting value does not run the onValueChanged actions.
        s.minValue = desc.min;
        s.maxValue = desc.max;
        s.wholeNumbers = desc.wholeNumbers;
        s.SetInteractable(desc.interactable);
        s.SetValueWithoutNotify(desc.value);
        if (!desc.onValueChanged.empty()) {
            std::weak_ptr<const LayoutSpec> keep = state.layout;
            Handle<GameObject> self(&o);
            const ActionList* list = &desc.onValueChanged;
            s.AddValueChangedListener([keep, self, list](float v) {
                if (auto layout = keep.lock()) {
                    CallArg arg;
                    arg.type = ArgType::FLOAT;
                    arg.number = v;
                    Actions::Run(layout, *list, {self, arg});
                }
            });
        }
    } else if (desc.kind == ElementKind::VIEW) {
        o.AddComponent<View>();
    }
    if (!desc.triggers.empty()) {
        auto& animator = o.AddComponent<Animator>();
        auto& ui = o.AddComponent<UIAnimator>();
        for (const TriggerSpec& t : desc.triggers) {
            animator.AddTrigger(t.trigger);
            if (!t.onDone.empty()) {
                // Done actions are filed under the trigger's name and point into the layout, which
                // is passed along with them.
                ui.SetDoneActions(t.trigger.name, state.layout, &t.onDone);
            }
        }
    }
    for (const ElementSpec& child : desc.children) {
        GameObject* c = GameObject::Create(child.name, &o);
        BuildElement(*c, child, state);
    }
    for (const ComponentSpec& cs : desc.components) {
        // The parser has looked this type up before, but the registry can be cleared or refilled
        // between parsing and building, so the result is checked again.
        const ComponentType* type = Components::Find(cs.type);
        if (type == nullptr) {
            Debug::LogError(state.layout->origin + ": element '" + desc.path + "': no component '" +
                            cs.type + "' is registered");
            continue;
        }
        Component& c = type->AddTo(o);
        if (!cs.fields.empty()) {
            // Only queued here: siblings and later branches of the tree do not exist yet, so paths
            // to them would fail.
            state.fields.push_back({&c, &cs, &o});
        }
    }
    // Views, popups and other elements start hidden unless the layout says otherwise.
    bool active = desc.active && (desc.kind != ElementKind::VIEW || desc.shown);
    o.SetActive(active);
}

// Second pass. A field that fails is logged and leaves the others unaffected, so one bad path does
// not stop the build.
void ResolveFields(BuildState& state) {
    for (const PendingFields& p : state.fields) {
        Resolver resolver(p.element, state.top);
        const ComponentType* type = Components::Find(p.desc->type);
        if (type == nullptr) {
            continue;
        }
        for (const auto& [field, value] : p.desc->fields.items()) {
            if (auto st = type->SetField(*p.component, field, value, resolver); !st) {
                const auto* el = UIElement::Of(p.element);
                Debug::LogError(state.layout->origin + ": element '" +
                                (el && el->desc ? el->desc->path : p.element->Name()) +
                                "': " + st.GetError().message);
            }
        }
    }
}

}  // namespace

// Opens no construction of its own. A caller that needs fields set before components wake has to
// hold one open around this call, as Build does.
void LayoutBuilder::BuildInto(GameObject& root, std::shared_ptr<const LayoutSpec> layout,
                              const ElementSpec& element, GameObject* top) {
    BuildState state;
    state.layout = std::move(layout);
    state.top = top != nullptr ? top : &root;
    BuildElement(root, element, state);
    if (auto* el = UIElement::Of(&root)) {
        el->ApplyLayout();
    }
    ResolveFields(state);
}

GameObject* LayoutBuilder::Build(std::shared_ptr<const LayoutSpec> layout,
                                 const ElementSpec& element, GameObject* parent, GameObject* top) {
    Engine& e = Engine::Get();
    // Creation, both passes and the setting of fields happen between Begin and End, which holds
    // back waking until the references are in place.
    e.BeginConstruction();
    GameObject* o = GameObject::Create(element.name, parent);
    BuildInto(*o, std::move(layout), element, top);
    e.EndConstruction();
    return o;
}

}  // namespace engine::ui
