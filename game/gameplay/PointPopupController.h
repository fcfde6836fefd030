#pragma once
// Floating score texts: made from a template on the level canvas at the screen point of a
// world position, destroyed after a second.

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace pigmora {

// The text of a floating label (the text component comes with the UI framework).
class FloatingText : public engine::Component {
  public:
    std::string text;
    engine::Color color = engine::Color::White();
};

class PointPopupController {
  public:
    static void Initialize(const engine::Template* popupTextTemplate,
                           engine::GameObject* currentCanvas);
    static void CreateFloatingText(const std::string& text, engine::Color color,
                                   engine::Vector3 location);

  private:
    static const engine::Template* popupTextTemplate;
    static engine::Handle<engine::GameObject> currentCanvas;
};

}  // namespace pigmora
