#pragma once
// The audio module: voices of every AudioSource, the mixer, and the backend that makes them
// heard. Voices follow real (unscaled) time, so sounds play on while the game is paused, and a
// voice ends when its clip has played through (loops run until stopped). The backend is
// either SDL_mixer on the sound device or the silent one (headless, tests, or no device); both
// report every sound started to the play listeners, which the event log and tests use.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

namespace engine {

class AudioSource;

// What was started, as reported to listeners.
struct PlayReport {
    std::string clip;
    std::string object;  // the source's object
    std::string group;   // the mixer group it plays through
    float volume = 1;    // the voice's volume before the mixer (source volume × scale)
    bool loop = false;
    bool oneShot = false;
};

// Makes voices heard. Voice ids are the module's; a backend maps them to its channels.
class IAudioBackend {
  public:
    virtual ~IAudioBackend() = default;
    virtual const char* Name() const = 0;
    virtual void Start(uint32_t voice, const AudioClip& clip, float gain, bool loop) = 0;
    virtual void SetGain(uint32_t voice, float gain) = 0;
    virtual void Stop(uint32_t voice) = 0;
    // Now and then: the clips still in existence; the decoded forms of others may be freed.
    virtual void Collect(const std::vector<uint64_t>& liveClipIds) = 0;
};

// Plays nothing; the module's own timing says what is playing.
class SilentAudioBackend : public IAudioBackend {
  public:
    const char* Name() const override { return "silent"; }
    void Start(uint32_t, const AudioClip&, float, bool) override {}
    void SetGain(uint32_t, float) override {}
    void Stop(uint32_t) override {}
    void Collect(const std::vector<uint64_t>&) override {}
};

// Opens the sound device with SDL_mixer; an error when there is none.
Result<std::unique_ptr<IAudioBackend>> OpenSdlMixerBackend();

class AudioModule : public EngineModule {
  public:
    static AudioModule& Get();
    AudioModule();
    ~AudioModule() override;

    void SetBackend(std::unique_ptr<IAudioBackend> backend);
    const char* BackendName() const { return backend_->Name(); }
    AudioMixer& Mixer() { return mixer_; }

    // Listeners hear of every sound started. Returns an id for RemovePlayListener.
    int AddPlayListener(std::function<void(const PlayReport&)> listener);
    void RemovePlayListener(int id);
    // The most recent reports (at most 512), oldest first.
    const std::vector<PlayReport>& History() const { return history_; }
    void ClearHistory() { history_.clear(); }

    // Used by AudioSource.
    uint32_t StartVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                        float volumeScale, bool loop, bool oneShot);
    void StopVoice(uint32_t voice);
    void StopAll(const AudioSource& source);
    bool IsVoicePlaying(uint32_t voice) const;
    float VoiceTime(uint32_t voice) const;
    size_t VoiceCount() const { return voices_.size(); }

    void OnEndOfFrame() override;
    void OnShutdown() override;

  private:
    struct Voice {
        uint32_t id;
        std::shared_ptr<const AudioClip> clip;
        Handle<AudioSource> source;
        float volumeScale;
        bool loop;
        double startedAt;
        float lastGain;
    };
    float GainOf(const Voice& v) const;
    double Now() const;

    AudioMixer mixer_;
    std::unique_ptr<IAudioBackend> backend_;
    std::vector<Voice> voices_;
    uint32_t nextVoice_ = 1;
    std::vector<std::pair<uint64_t, std::weak_ptr<const AudioClip>>> played_;
    uint64_t frames_ = 0;
    std::vector<std::pair<int, std::function<void(const PlayReport&)>>> listeners_;
    int nextListener_ = 1;
    std::vector<PlayReport> history_;
};

}  // namespace engine
