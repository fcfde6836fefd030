#pragma once
// The options view: the music and effects volumes (two sliders, saved with the progress at
// each change and told to the audio through the bus), game-services sign-in and sign-out with
// the section that fits the player's state, the achievements page, and the desktop player's
// display choices (full screen, the frame-rate display, the graphics quality), which are kept
// in the settings store and applied at the next start too.

#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/gameplay/GraphicsQualityController.h"

namespace pigmora {

class OptionsManager : public engine::Component {
  public:
    engine::Handle<engine::GameObject> ServicesSection;
    engine::Handle<engine::GameObject> ServicesLoggedInSection;
    engine::Handle<engine::GameObject> ServicesLoggedOutSection;
    engine::Handle<engine::ui::Slider> musicSlider;
    engine::Handle<engine::ui::Slider> effectsSlider;
    engine::Handle<engine::UIText> fullScreenLabel;
    engine::Handle<engine::UIText> fpsLabel;
    engine::Handle<engine::UIText> qualityLabel;

    void OnViewShown();
    void SetMusicVolume(float volume);
    void SetSoundEffectsVolume(float volume);
    void LogIn();
    void LogOut();
    void OpenAchievements();
    void ToggleFullScreen();
    void ToggleFps();
    // Auto → Low → Medium → High → Auto.
    void NextGraphicsQuality();

    void Start() override;
    void Update() override;

    static void Register();

  private:
    void RefreshSections();
    void RefreshDisplayLabels();
};

// The frame-rate display of the desktop options: the frames of the last half second of real
// time, in the top-right corner over everything, while the option is on.
class FpsDisplay : public engine::Component {
  public:
    // The display on an object that lives for the whole run.
    static engine::GameObject* Create();
    // The display choices kept in the settings store, applied at start.
    static void ApplyStoredChoices();
    void Update() override;

  private:
    engine::Handle<engine::UIText> text;
    double windowStart = -1;
    int frames = 0;
};

// The sliders' own start: each shows the stored volume on its first frame.
class MusicVolumeSliderScript : public engine::Component {
  public:
    void Start() override;
};
class SoundEffectVolumeSliderScript : public engine::Component {
  public:
    void Start() override;
};

}  // namespace pigmora
