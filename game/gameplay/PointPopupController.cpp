/*
 * Shows short-lived score labels over the level. Initialize stores the template and canvas that
 * CreateFloatingText needs; until then, and after Reset, requests are dropped. Each request clones
 * the template, places the clone at the projected world point and hands the text to its
 * FloatingText, which then animates itself from its own age. BuildTextTemplate lays out the
 * children and components that SetText and Update later look up.
 */
#include "game/gameplay/PointPopupController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "engine/ui/UIElement.h"

namespace pigmora {

const engine::Template* PointPopupController::popupTextTemplate = nullptr;
engine::Handle<engine::GameObject> PointPopupController::currentCanvas;

void PointPopupController::Initialize(const engine::Template* tmpl, engine::GameObject* canvas) {
    popupTextTemplate = tmpl;
    currentCanvas = canvas;
}

void PointPopupController::Reset() {
    popupTextTemplate = nullptr;
    currentCanvas = {};
}

void PointPopupController::BuildTextTemplate(engine::GameObject& root) {
    auto& el = root.AddComponent<engine::ui::UIElement>();
    el.kind = engine::ui::ElementKind::TEXT;
    el.sizeDelta = {400.0f, 110.0f};
    // A light outline (the text drawn four times, offset, behind it) keeps dark colours
    // readable over the dark field.
    const engine::Vector2 offsets[] = {{-4, -4}, {4, -4}, {-4, 4}, {4, 4}};
    for (engine::Vector2 o : offsets) {
        engine::GameObject* outline = engine::GameObject::Create("Outline", &root);
        auto& oe = outline->AddComponent<engine::ui::UIElement>();
        oe.kind = engine::ui::ElementKind::TEXT;
        // Full-stretch anchors with zero sizeDelta make each copy exactly as large as the root, so
        // only the offset separates it from the face.
        oe.anchorMin = {0, 0};
        oe.anchorMax = {1, 1};
        oe.sizeDelta = {0, 0};
        oe.anchoredPosition = o;
        auto& t = outline->AddComponent<engine::UIText>();
        t.style.font = "DejaVuSans-Bold";
        t.style.size = 72.0f;
        t.style.wrap = false;
        t.color = engine::Color{1.0f, 1.0f, 1.0f, 0.85f};
    }
    engine::GameObject* face = engine::GameObject::Create("Text", &root);
    auto& fe = face->AddComponent<engine::ui::UIElement>();
    fe.kind = engine::ui::ElementKind::TEXT;
    fe.anchorMin = {0, 0};
    fe.anchorMax = {1, 1};
    fe.sizeDelta = {0, 0};
    auto& t = face->AddComponent<engine::UIText>();
    t.style.font = "DejaVuSans-Bold";
    t.style.size = 72.0f;
    t.style.wrap = false;
    el.ApplyLayout();
    // Update fades the label through this group, outlines and face together; without it the text
    // would stay opaque until destroyed.
    root.AddComponent<engine::AlphaGroup>();
    root.AddComponent<FloatingText>();
}

void PointPopupController::CreateFloatingText(const std::string& text, engine::Color color,
                                              engine::Vector3 location) {
    engine::GameObject* canvas = currentCanvas.Get();
    engine::Camera* camera = engine::Camera::Main();
    if (popupTextTemplate == nullptr || canvas == nullptr || camera == nullptr) {
        return;  // no level canvas: nothing to show the text on
    }
    engine::GameObject* label = engine::Instantiate(*popupTextTemplate, canvas);
    if (label == nullptr) {
        return;
    }
    engine::Vector3 screen = camera->WorldToScreenPoint(location);
    label->SetLocalPosition({screen.x, screen.y + 45.0f, 0.0f});
    label->SetSiblingIndex(0);  // behind the canvas's other elements
    if (auto* t = label->GetComponent<FloatingText>()) {
        t->SetText(text, color);
    } else if (auto* plain = label->GetComponent<engine::UIText>()) {
        plain->text = text;
        plain->color = color;
    }
    // The delay equals FloatingText::LIFETIME. A longer lifetime alone would cut the fade off
    // early.
    engine::Destroy(label, 1.0f);
}

void FloatingText::SetText(const std::string& value, engine::Color c) {
    text = value;
    color = c;
    std::vector<engine::UIText*> texts;
    Owner()->GetComponentsInChildren<engine::UIText>(texts, true);
    for (engine::UIText* t : texts) {
        t->text = value;
        // Outlines are told apart by the object name given in BuildTextTemplate; renaming them
        // there would paint them in the face's colour.
        if (t->Owner()->Name() != "Outline") {
            t->color = c;
        }
    }
}

void FloatingText::Start() {
    // The label must already be in place here, because Update computes every position from this
    // point rather than from the previous frame.
    start_ = Owner()->LocalPosition();
}

void FloatingText::Update() {
    age_ += engine::Time::DeltaTime();
    float t = std::clamp(age_ / LIFETIME, 0.0f, 1.0f);
    // Pops up, rises slowing down, and fades over its second half.
    float rise = 1.0f - (1.0f - t) * (1.0f - t);
    Owner()->SetLocalPosition({start_.x, start_.y + RISE * rise, start_.z});
    // Scale grows from 0.6 to 1.1 at t = 0.12, then shrinks back to 1.0 by t = 0.22 and stays
    // there.
    float pop = t < 0.12f ? 0.6f + 0.5f * (t / 0.12f) : std::max(1.0f, 1.1f - (t - 0.12f));
    Owner()->SetLocalScale({pop, pop, 1.0f});
    if (auto* g = Owner()->GetComponent<engine::AlphaGroup>()) {
        // Opaque up to t = 0.5, then linear: t = 0.75 gives alpha 0.5.
        g->alpha = t < 0.5f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.5f) * 2.0f);
    }
}

}  // namespace pigmora
