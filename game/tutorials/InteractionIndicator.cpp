/*
 * Fades an image up and down by a fixed step per update once the countdown has run out, reading
 * the alpha back from the image's own colour each time, so that alphaUp has only the direction to
 * remember.
 */
#include "game/tutorials/InteractionIndicator.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace pigmora {

void InteractionIndicator::Awake() {
    if (!image) {
        image = Owner()->GetComponent<engine::UIImage>();
    }
}

float InteractionIndicator::Alpha() const {
    const engine::UIImage* i = image.Get();
    return i != nullptr ? i->color.a : 0.0f;
}

void InteractionIndicator::SetAlpha(float alpha) {
    if (engine::UIImage* i = image.Get()) {
        i->color.a = alpha;
    }
}

void InteractionIndicator::startCountdown(float seconds) {
    countdownTimer = seconds;
    SetAlpha(0.0f);
}

void InteractionIndicator::Update() {
    if (countdownTimer > 0.0f) {
        countdownTimer -= engine::Time::UnscaledDeltaTime();
        return;
    }
    float a = Alpha();
    // The limits are tested after the step, so the turn comes just past them; one way takes about
    // 55 updates.
    if (alphaUp) {
        a += 0.01f;
        if (a > 0.6f) {
            alphaUp = false;
        }
    } else {
        a -= 0.01f;
        if (a < 0.05f) {
            alphaUp = true;
        }
    }
    SetAlpha(a);
}

}  // namespace pigmora
