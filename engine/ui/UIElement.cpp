/*
 * Places UI rectangles inside their parent's rectangle and turns them back into screen rectangles.
 * PlaceSelf works from the parent's size_, so a parent has to be placed before its children;
 * ApplyLayout keeps that order by placing the element first and then going down. The result lives
 * in the object's local position and in size_, which SetSize and GetScreenRect read later.
 */
#include "engine/ui/UIElement.h"

#include <array>
#include <cmath>

#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"

namespace engine::ui {
namespace {

constexpr std::array<std::pair<ElementKind, const char*>, 8> KIND_NAMES = {{
    {ElementKind::CONTAINER, "container"},
    {ElementKind::IMAGE, "image"},
    {ElementKind::TEXT, "text"},
    {ElementKind::BUTTON, "button"},
    {ElementKind::SLIDER, "slider"},
    {ElementKind::MASK, "mask"},
    {ElementKind::VIEW, "view"},
    {ElementKind::CANVAS, "canvas"},
}};

}  // namespace

const char* ElementKindName(ElementKind kind) {
    for (const auto& [k, name] : KIND_NAMES) {
        if (k == kind) {
            return name;
        }
    }
    return "container";
}

std::optional<ElementKind> ElementKindFromName(std::string_view name) {
    for (const auto& [k, n] : KIND_NAMES) {
        if (name == n) {
            return k;
        }
    }
    return std::nullopt;
}

UIElement* UIElement::Of(const GameObject* object) {
    return object != nullptr ? object->GetComponent<UIElement>() : nullptr;
}

void UIElement::SetSize(Vector2 size) {
    // With a parent 1080 wide, anchors from 0 to 1 and a sizeDelta of -80, size_ is 1000 and the
    // stretch 1080; SetSize to 900 then gives a sizeDelta of -180, and placing adds up to 900
    // again.
    Vector2 stretch = size_ - sizeDelta;  // what the anchors give
    sizeDelta = size - stretch;
    ApplyLayout();
}

void UIElement::SetAnchoredPosition(Vector2 position) {
    // Children hold local positions relative to this object, and its size does not change here, so
    // they move along without being placed again.
    anchoredPosition = position;
    PlaceSelf();
}

void UIElement::PlaceSelf() {
    GameObject* o = Owner();
    Vector2 parentSize{static_cast<float>(SCREEN_WIDTH), static_cast<float>(SCREEN_HEIGHT)};
    Vector2 parentMin{0.0f, 0.0f};
    if (const UIElement* p = Of(o->Parent())) {
        parentSize = p->size_;
        // The parent's bottom-left corner seen from its pivot: a 400 x 200 parent with a centred
        // pivot gives (-200, -100).
        parentMin = {-p->pivot.x * parentSize.x, -p->pivot.y * parentSize.y};
    }
    Vector2 span{anchorMax.x - anchorMin.x, anchorMax.y - anchorMin.y};
    size_ = {parentSize.x * span.x + sizeDelta.x, parentSize.y * span.y + sizeDelta.y};
    Vector2 at{parentMin.x + parentSize.x * (anchorMin.x + span.x * pivot.x) + anchoredPosition.x,
               parentMin.y + parentSize.y * (anchorMin.y + span.y * pivot.y) + anchoredPosition.y};
    o->SetLocalPosition({at.x, at.y, o->LocalPosition().z});
    for (const auto& c : o->Components()) {
        if (auto* g = dynamic_cast<UIGraphic*>(c.get())) {
            g->size = size_;
            g->pivot = pivot;
        } else if (auto* m = dynamic_cast<UIClipRect*>(c.get())) {
            m->size = size_;
            m->pivot = pivot;
        }
    }
}

void UIElement::ApplyLayout() {
    PlaceSelf();
    GameObject* o = Owner();
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        if (UIElement* child = Of(o->GetChild(i))) {
            child->ApplyLayout();
        }
    }
}

ScreenRect UIElement::GetScreenRect() const {
    const GameObject* o = Owner();
    Vector3 p = o->Position();
    Vector3 s = o->LossyScale();
    float w = size_.x * std::abs(s.x), h = size_.y * std::abs(s.y);
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

}  // namespace engine::ui
