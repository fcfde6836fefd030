/*
 * Plays one-shot sounds through an audio source on the same object, found or created on first
 * need, routed to the SFX mixer group when created, and kept in a handle.
 */
#include "game/gameplay/SoundSource.h"

#include "engine/audio/AudioModule.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"

namespace pigmora {

void SoundSource::Awake() {
    Source();
}

engine::AudioSource* SoundSource::Source() {
    if (engine::AudioSource* s = source_.Get()) {
        return s;
    }
    engine::AudioSource* s = Owner()->GetComponent<engine::AudioSource>();
    if (s == nullptr) {
        s = &Owner()->AddComponent<engine::AudioSource>();
        s->outputAudioMixerGroup = &engine::AudioModule::Get().Mixer().SFX();
    }
    source_ = s;
    return s;
}

void SoundSource::PlayOneShot(const SoundClip& clip, float volumeScale) {
    if (clip.Empty()) {
        return;
    }
    ++playedCount;
    lastPlayed = clip.name;
    if (engine::EventLog::Enabled()) {
        engine::EventLog::Write(
            "sound", clip.name,
            {{"clip", clip.clip ? nlohmann::json(clip.clip->Name()) : nlohmann::json(nullptr)},
             {"source", Owner()->Name()}});
    }
    if (clip.clip) {
        engine::AudioSource* s = Source();
        // Copied at each play, so a change to volume takes hold with the next sound.
        s->volume = volume;
        s->PlayOneShot(clip.clip, volumeScale);
    }
}

void SoundSource::Stop() {
    // Asks the handle, not Source(), so that stopping never adds an audio source.
    if (engine::AudioSource* s = source_.Get()) {
        s->Stop();
    }
}

}  // namespace pigmora
