#include "game/gameplay/PointPopupController.h"

#include "engine/io/Log.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"

namespace pigmora {

const engine::Template* PointPopupController::popupTextTemplate = nullptr;
engine::Handle<engine::GameObject> PointPopupController::currentCanvas;

void PointPopupController::Initialize(const engine::Template* tmpl, engine::GameObject* canvas) {
    popupTextTemplate = tmpl;
    currentCanvas = canvas;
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
        t->text = text;
        t->color = color;
    }
    engine::Destroy(label, 1.0f);
}

}  // namespace pigmora
