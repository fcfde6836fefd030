#pragma once
// The pulse that draws the eye to a button: a gentle repeating scale of the button, switched
// on and off. Either way the button is selected and deselected at once, so its idle animation
// starts over from the button's rest size.

namespace engine::ui {
class Button;
}

namespace pigmora {

class ButtonHelper {
  public:
    static constexpr const char* PULSE_CATEGORY = "Scale";
    static constexpr const char* PULSE_NAME = "Normal";

    static void EnablePulseAnimation(engine::ui::Button* button);
    static void DisablePulseAnimation(engine::ui::Button* button);
};

}  // namespace pigmora
