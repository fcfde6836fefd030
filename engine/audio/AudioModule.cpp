/*
 * Tracks every sounding voice by time and tells the backend what to start, adjust and stop.
 * AudioSource starts voices through StartVoice, which also records a report and calls the
 * listeners. OnEndOfFrame then drops voices that have ended or lost their source, and passes on
 * gain changes. The backend is never asked whether a sound is over: that follows from the start
 * time and clip length, so timing is the same with any backend.
 */
#include "engine/audio/AudioModule.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
constexpr size_t HISTORY_LIMIT = 512;
}

AudioModule& AudioModule::Get() {
    return Engine::Get().GetModule<AudioModule>();
}

AudioModule::AudioModule() : backend_(std::make_unique<SilentAudioBackend>()) {}

AudioModule::~AudioModule() {
    // An earlier OnShutdown does no harm, as this second run finds the lists empty.
    OnShutdown();
}

void AudioModule::SetBackend(std::unique_ptr<IAudioBackend> backend) {
    // The old backend must stop its voices and drop its decoded clips before it is replaced.
    // Passing null selects the silent backend, so backend_ is never left empty.
    for (const Voice& v : voices_) {
        backend_->Stop(v.id);
    }
    voices_.clear();
    backend_->Collect({});
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

int AudioModule::AddPlayListener(std::function<void(const PlayReport&)> listener) {
    int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AudioModule::RemovePlayListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

double AudioModule::Now() const {
    return Engine::Exists() ? Engine::Get().unscaledTime : 0.0;
}

float AudioModule::GainOf(const Voice& v) const {
    const AudioSource* s = v.source.Get();
    // A voice whose source is gone gets gain 0 until OnEndOfFrame removes it.
    if (s == nullptr || s->mute) {
        return 0.0f;
    }
    const AudioMixerGroup* g = s->outputAudioMixerGroup != nullptr
                                   ? s->outputAudioMixerGroup
                                   : &const_cast<AudioMixer&>(mixer_).Master();
    // Source volume is capped at 1, but the scale has only a lower limit and may amplify. Volume
    // 0.8, scale 0.5 and group gain 0.5 give 0.2.
    return std::clamp(s->volume, 0.0f, 1.0f) * std::max(0.0f, v.volumeScale) * g->EffectiveVolume();
}

uint32_t AudioModule::StartVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                                 float volumeScale, bool loop, bool oneShot) {
    // Ids start at 1, which lets AudioSource use 0 for "no voice".
    uint32_t id = nextVoice_++;
    Voice v{id, clip, Handle<AudioSource>(&source), volumeScale, loop, Now(), 0.0f};
    v.lastGain = GainOf(v);
    backend_->Start(id, *clip, v.lastGain, loop);
    // One entry per clip id, however often it plays. The pointer is weak, so this list does not
    // keep a clip alive.
    if (std::none_of(played_.begin(), played_.end(),
                     [&](const auto& p) { return p.first == clip->Id(); })) {
        played_.emplace_back(clip->Id(), clip);
    }
    voices_.push_back(std::move(v));

    PlayReport r;
    r.clip = clip->Name();
    r.object = source.Owner() != nullptr ? source.Owner()->Name() : "";
    r.group =
        source.outputAudioMixerGroup != nullptr ? source.outputAudioMixerGroup->Name() : "Master";
    r.volume = std::clamp(source.volume, 0.0f, 1.0f) * volumeScale;
    r.loop = loop;
    r.oneShot = oneShot;
    // Drops the oldest 256 reports at once, so a full history is not shifted on every new sound.
    if (history_.size() >= HISTORY_LIMIT) {
        history_.erase(history_.begin(), history_.begin() + HISTORY_LIMIT / 2);
    }
    history_.push_back(r);
    // Listeners may start sounds themselves; walk a copy.
    auto listeners = listeners_;
    // Listeners get the local report, because a sound started by one of them may move or trim
    // history_. The voice is already in voices_, so a listener may also stop it.
    for (auto& [lid, fn] : listeners) {
        fn(r);
    }
    return id;
}

void AudioModule::StopVoice(uint32_t voice) {
    auto it =
        std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
    if (it != voices_.end()) {
        backend_->Stop(voice);
        voices_.erase(it);
    }
}

void AudioModule::StopAll(const AudioSource& source) {
    Handle<AudioSource> h(&source);
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->source == h) {
            backend_->Stop(it->id);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

bool AudioModule::IsVoicePlaying(uint32_t voice) const {
    for (const Voice& v : voices_) {
        if (v.id == voice) {
            // An ended voice can stay in the list until the end of the frame, so being listed is
            // not enough. A 2.5 s clip started at 10.0 plays until 12.5.
            return v.loop || Now() < v.startedAt + v.clip->Length();
        }
    }
    return false;
}

float AudioModule::VoiceTime(uint32_t voice) const {
    for (const Voice& v : voices_) {
        if (v.id == voice) {
            double t = Now() - v.startedAt;
            float len = v.clip->Length();
            // A looped 2 s clip reads 1.0 after 5 s. The length check keeps fmod away from a zero
            // divisor; a voice that does not loop stops at its clip's length.
            if (v.loop && len > 0) {
                t = std::fmod(t, static_cast<double>(len));
            }
            return static_cast<float>(std::min<double>(t, len));
        }
    }
    return 0.0f;
}

void AudioModule::OnEndOfFrame() {
    double now = Now();
    for (auto it = voices_.begin(); it != voices_.end();) {
        bool ended = !it->loop && now >= it->startedAt + it->clip->Length();
        // A vanished source ends its voice as well, which also stops loops that would never end by
        // time.
        if (ended || !it->source) {
            backend_->Stop(it->id);
            it = voices_.erase(it);
            continue;
        }
        // Volume and mixer changes reach voices that are already playing.
        float gain = GainOf(*it);
        if (gain != it->lastGain) {
            it->lastGain = gain;
            backend_->SetGain(it->id, gain);
        }
        ++it;
    }
    // Decoded clips are kept while the clip lives (sounds repeat); dead ones are let go.
    if (++frames_ % 120 == 0) {
        std::vector<uint64_t> live;
        // Expired clips go first, so the list handed to the backend names only clips that still
        // exist.
        played_.erase(std::remove_if(played_.begin(), played_.end(),
                                     [](const auto& p) { return p.second.expired(); }),
                      played_.end());
        for (const auto& p : played_) {
            live.push_back(p.first);
        }
        backend_->Collect(live);
    }
}

void AudioModule::OnShutdown() {
    for (const Voice& v : voices_) {
        backend_->Stop(v.id);
    }
    voices_.clear();
    played_.clear();
    if (backend_) {
        backend_->Collect({});
    }
}

}  // namespace engine
