/*
 * Plays a component's clips as voices of the AudioModule. Play holds one main voice, its id in
 * mainVoice_ with 0 for none, while PlayOneShot adds voices whose ids are dropped; Stop ends them
 * all, and disabling the component calls it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source");
        return;
    }
    AudioModule& m = AudioModule::Get();
    // The old voice ends before the clip is checked, so Play without a clip still silences the
    // last one.
    if (mainVoice_ != 0) {
        m.StopVoice(mainVoice_);
        mainVoice_ = 0;
    }
    if (!clip) {
        return;
    }
    mayHaveVoices_ = true;
    mainVoice_ = m.StartVoice(*this, clip, 1.0f, loop, false);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        Debug::LogWarning("PlayOneShot was called with no audio clip");
        return;
    }
    if (!IsActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source");
        return;
    }
    mayHaveVoices_ = true;
    AudioModule::Get().StartVoice(*this, std::move(oneShot), volumeScale, false, true);
}

void AudioSource::Stop() {
    // The flag spares sources that never played the module lookup.
    if (!mayHaveVoices_) {
        mainVoice_ = 0;
        return;
    }
    // FindModule may give null, so a missing module is tolerated here and in the queries below.
    if (auto* m = Engine::Get().FindModule<AudioModule>()) {
        m->StopAll(*this);
        mayHaveVoices_ = false;
    }
    mainVoice_ = 0;
}

bool AudioSource::IsPlaying() const {
    auto* m = Engine::Get().FindModule<AudioModule>();
    return mainVoice_ != 0 && m != nullptr && m->IsVoicePlaying(mainVoice_);
}

float AudioSource::Time() const {
    auto* m = Engine::Get().FindModule<AudioModule>();
    return mainVoice_ != 0 && m != nullptr ? m->VoiceTime(mainVoice_) : 0.0f;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
