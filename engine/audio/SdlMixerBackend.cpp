// SDL_mixer on the sound device. Clips are decoded to the device format on first use and kept
// while a voice plays them; each voice gets a mixer channel of its own.

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"

namespace engine {
namespace {

// Three maps tie voices, channels and decoded clips together: channels_ holds where a voice was
// started, owners_ which voice last took a channel, and gain changes and stops go through only
// when the two agree. Nothing here is told when a sound ends by itself, so leftover entries in
// channels_ are expected.
class SdlMixerBackend : public IAudioBackend {
  public:
    ~SdlMixerBackend() override {
        // Teardown runs OpenSdlMixerBackend backwards: the channels fall silent, the chunks are
        // freed while the mixer is still open, then the device, the decoders and SDL's audio
        // close.
        Mix_HaltChannel(-1);
        for (auto& [id, chunk] : chunks_) {
            Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* Name() const override { return "sdl_mixer"; }

    void Start(uint32_t voice, const AudioClip& clip, float gain, bool loop) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (chunk == nullptr) {
            return;
        }
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            // Every channel is busy: make room rather than drop the newest sound.
            Mix_AllocateChannels(Mix_AllocateChannels(-1) + 16);
            // The inner call with -1 just reports the current count, so 32 channels become 48 and
            // this second try finds a free one.
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (channel < 0) {
            return;
        }
        Mix_Volume(channel, Volume(gain));
        // Overwriting the owner cuts off the earlier voice: if voice 7 ended on channel 3 and
        // voice 9 now gets it, ChannelOf(7) gives -1 and a late Stop(7) leaves voice 9 playing.
        owners_[channel] = voice;
        channels_[voice] = channel;
    }
    void SetGain(uint32_t voice, float gain) override {
        if (int ch = ChannelOf(voice); ch >= 0) {
            Mix_Volume(ch, Volume(gain));
        }
    }
    void Stop(uint32_t voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) {
            Mix_HaltChannel(ch);
        }
        channels_.erase(voice);
    }
    void Collect(const std::vector<uint64_t>& live) override {
        for (auto it = chunks_.begin(); it != chunks_.end();) {
            if (std::find(live.begin(), live.end(), it->first) == live.end()) {
                Mix_FreeChunk(it->second);  // halts any channel still on it
                it = chunks_.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    static int Volume(float gain) {
        // The mixer's full volume is 128, so a gain of 0.5 gives 64, and 1.5 gives 192, cut to
        // 128.
        return std::clamp(static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
    }
    // A channel belongs to a voice only while no later voice has taken it over.
    int ChannelOf(uint32_t voice) const {
        auto it = channels_.find(voice);
        if (it == channels_.end()) {
            return -1;
        }
        auto o = owners_.find(it->second);
        return o != owners_.end() && o->second == voice ? it->second : -1;
    }
    Mix_Chunk* Chunk(const AudioClip& clip) {
        auto it = chunks_.find(clip.Id());
        if (it != chunks_.end()) {
            return it->second;
        }
        const auto& b = clip.Bytes();
        // The reader points into the clip's bytes without copying them, which is enough because
        // decoding finishes before this returns; the final 1 frees the reader, on failure too.
        Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
        if (c == nullptr) {
            Debug::LogError("Sound '" + clip.Name() + "' cannot be decoded: " + Mix_GetError());
        }
        // A failed decode is stored as null, so it is logged once and later starts stay silent
        // until Collect drops the entry.
        chunks_[clip.Id()] = c;
        return c;
    }

    std::unordered_map<uint64_t, Mix_Chunk*> chunks_;
    std::unordered_map<int, uint32_t> owners_;
    std::unordered_map<uint32_t, int> channels_;
};

}  // namespace

Result<std::unique_ptr<IAudioBackend>> OpenSdlMixerBackend() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Error{std::string("no audio: ") + SDL_GetError()};
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        // The text is taken before the shutdown calls, which could replace the library's last
        // error.
        std::string msg = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Error{msg};
    }
    Mix_AllocateChannels(32);
    return std::unique_ptr<IAudioBackend>(std::make_unique<SdlMixerBackend>());
}

}  // namespace engine
