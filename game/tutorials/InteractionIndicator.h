#pragma once
// The pulsing touch indicator of the tutorials: invisible while its countdown runs (in real
// time, so it runs while the game is paused), then blinking between alpha 0.05 and 0.6.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class InteractionIndicator : public engine::Component {
  public:
    engine::Handle<engine::UIImage> image;
    bool alphaUp = false;
    float countdownTimer = 0.0f;

    void startCountdown(float seconds);

    void Awake() override;
    void Update() override;

  private:
    float Alpha() const;
    void SetAlpha(float alpha);
};

}  // namespace pigmora
