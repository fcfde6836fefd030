#pragma once
// The click sound of a canvas: on its first frame every button below the canvas (inactive ones
// included) gets a listener that plays the click once, at full volume, on the canvas's audio
// source. Buttons made later (level buttons, popups) bring their own sound.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class SoundSource;

class CanvasHelperScript : public engine::Component {
  public:
    // The clip, as "bundle/asset" (set by the layout).
    std::string clickSound = "ui/Click";

    void Start() override;
    void PlayButtonClick();

  private:
    engine::Handle<SoundSource> source;
    std::shared_ptr<const engine::AudioClip> clip;
};

}  // namespace pigmora
