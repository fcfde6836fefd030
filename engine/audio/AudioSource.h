#pragma once
// A component that plays clips on its object. Play() plays `clip` (looping when `loop` is
// set) and restarts it if it was playing; PlayOneShot() plays a clip once on top of whatever
// plays already; Stop() silences everything the source plays. `volume` (0..1) applies to all
// its voices at once, through its mixer group (Master when none is set).

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
  public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;  // plays `clip` when enabled
    AudioMixerGroup* outputAudioMixerGroup = nullptr;

    void Play();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
    void Stop();
    // Whether the clip started with Play() is still playing (one-shots do not count).
    bool IsPlaying() const;
    // Seconds into the clip started with Play().
    float Time() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    uint32_t mainVoice_ = 0;
    // Set when a voice is started, cleared by Stop: a source that has started nothing since it
    // was last stopped has nothing to stop, and a stop asks the mixer nothing (an idle sucker
    // stops its sound every frame).
    bool mayHaveVoices_ = false;
};

}  // namespace engine
