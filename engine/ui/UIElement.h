#pragma once
// An element of a UI layout: its kind and its rectangle. The rectangle is placed in its
// parent's rectangle by anchors, as layouts describe it: `anchorMin`/`anchorMax` are points of
// the parent's rectangle (normalised, (0, 0) bottom-left); with both equal the element keeps
// its `sizeDelta` as its size, otherwise it stretches between them and `sizeDelta` is added to
// the stretch. `anchoredPosition` moves the element's `pivot` from the anchors' reference
// point. An element whose parent has no rectangle is placed on the 1080 x 1920 screen.
//
// Placing sets the object's local position (relative to the parent's pivot, in logical
// pixels) and the size and pivot of the graphics and masks on the object; code may move the
// object afterwards as it likes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/DrawList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine::ui {

struct ElementSpec;
struct LayoutSpec;

enum class ElementKind : uint8_t { CONTAINER, IMAGE, TEXT, BUTTON, SLIDER, MASK, VIEW, CANVAS };

const char* ElementKindName(ElementKind kind);
std::optional<ElementKind> ElementKindFromName(std::string_view name);

class UIElement : public Component {
  public:
    ElementKind kind = ElementKind::CONTAINER;
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100.0f, 100.0f};
    // Takes pointer presses (buttons, sliders, popup backdrops, marked images).
    bool raycastTarget = false;
    // What the element was built from (none for elements made by code); the layout is kept
    // alive by every element built from it, so the actions it holds stay valid.
    std::shared_ptr<const LayoutSpec> layout;
    const ElementSpec* desc = nullptr;

    // The rectangle's size as last placed.
    Vector2 Size() const { return size_; }
    // Sets the size (for stretched elements, the size the stretch gives is kept by adjusting
    // `sizeDelta`) and places the element and its children again.
    void SetSize(Vector2 size);
    void SetAnchoredPosition(Vector2 position);
    // Places this element in its parent and then every element below it.
    void ApplyLayout();
    // Where the element is on the screen, in logical pixels (scale included).
    ScreenRect GetScreenRect() const;

    // The element on an object, or null.
    static UIElement* Of(const GameObject* object);

  private:
    void PlaceSelf();
    Vector2 size_{100.0f, 100.0f};
};

}  // namespace engine::ui
