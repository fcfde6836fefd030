#include "game/gameplay/SoundSource.h"

#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"

namespace pigmora {

void SoundSource::PlayOneShot(const SoundClip& clip, float) {
    if (clip.Empty()) {
        return;
    }
    ++playedCount;
    lastPlayed = clip.name;
    if (engine::EventLog::Enabled()) {
        engine::EventLog::Write("sound", clip.name, {{"source", Owner()->Name()}});
    }
}

void SoundSource::Stop() {}

}  // namespace pigmora
