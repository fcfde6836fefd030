/*
 * Starts or stops a button's looping idle preset, and does nothing for a null button, so the
 * result of a failed lookup can be passed in.
 */
#include "game/ui/ButtonHelper.h"

#include "engine/ui/Selectable.h"

namespace pigmora {

void ButtonHelper::EnablePulseAnimation(engine::ui::Button* button) {
    if (button == nullptr) {
        return;
    }
    button->SetIdlePreset(PULSE_CATEGORY, PULSE_NAME);
    button->LoadIdlePreset();
    button->SetIdleLoop(true);
    button->Select();
    button->Deselect();
}

void ButtonHelper::DisablePulseAnimation(engine::ui::Button* button) {
    if (button == nullptr) {
        return;
    }
    button->SetIdleLoop(false);
    button->Select();
    button->Deselect();
}

}  // namespace pigmora
