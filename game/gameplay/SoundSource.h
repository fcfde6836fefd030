#pragma once
// An object's audio source. Until the audio layer joins, a played clip is written to the event
// log (kind "sound", the clip's name and the object's name), which keeps sounds testable.

#include <string>

#include "engine/scene/Component.h"
#include "game/assets/SoundClip.h"

namespace pigmora {

class SoundSource : public engine::Component {
  public:
    // Plays the clip once, overlapping whatever is already playing.
    void PlayOneShot(const SoundClip& clip, float volumeScale = 1.0f);
    void Stop();

    int playedCount = 0;
    std::string lastPlayed;
};

}  // namespace pigmora
