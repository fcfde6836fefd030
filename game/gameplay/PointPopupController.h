#pragma once
// Floating score texts: made from a template on the level canvas at the screen point of a
// world position, behind the canvas's other elements, and destroyed a second later. Their
// motion (a pop, a rise and a fade, in game time) comes from the template.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace pigmora {

// The floating label's motion and text.
class FloatingText : public engine::Component {
  public:
    static constexpr float LIFETIME = 1.0f;
    static constexpr float RISE = 110.0f;  // logical pixels over the lifetime

    // Sets the text and colour shown.
    void SetText(const std::string& text, engine::Color color);

    void Start() override;
    void Update() override;

    std::string text;
    engine::Color color = engine::Color::White();

  private:
    float age_ = 0.0f;
    engine::Vector3 start_{};
};

class PointPopupController {
  public:
    static void Initialize(const engine::Template* popupTextTemplate,
                           engine::GameObject* currentCanvas);
    static void CreateFloatingText(const std::string& text, engine::Color color,
                                   engine::Vector3 location);
    // Builds the floating-text template's object: a bold outlined text and its motion.
    static void BuildTextTemplate(engine::GameObject& root);
    // Forgets the template and the canvas (a new run).
    static void Reset();

  private:
    static const engine::Template* popupTextTemplate;
    static engine::Handle<engine::GameObject> currentCanvas;
};

}  // namespace pigmora
