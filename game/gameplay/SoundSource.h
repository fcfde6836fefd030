#pragma once
// An object's audio source as the play field plays sounds: once each, overlapping, through the
// mixer's SFX group. Every sound played is written to the event log (kind "sound": the part it
// plays, its clip and the object), also one whose clip is not loaded.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/assets/SoundClip.h"

namespace pigmora {

class SoundSource : public engine::Component {
  public:
    // Plays the clip once, overlapping whatever is already playing.
    void PlayOneShot(const SoundClip& clip, float volumeScale = 1.0f);
    void Stop();

    void Awake() override;

    float volume = 1.0f;
    int playedCount = 0;
    std::string lastPlayed;

  private:
    engine::AudioSource* Source();
    engine::Handle<engine::AudioSource> source_;
};

}  // namespace pigmora
