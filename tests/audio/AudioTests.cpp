// Clips, sources and the mixer, heard through a backend that records what it was asked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "tools/pigmora-sound/Synth.h"

using namespace engine;

namespace {
// Length of one simulated frame in seconds.
constexpr double FRAME = 1.0 / 60;

// A mono 16-bit WAV of `seconds` of silence.
std::vector<uint8_t> Wav(float seconds) {
    pigmora::synth::Buffer b;
    // The buffer holds two samples for each moment, left and right, hence the factor 2. EncodeWav
    // is asked for one channel, so the clip still lasts the given number of seconds.
    b.samples.assign(static_cast<size_t>(seconds * pigmora::synth::SAMPLE_RATE) * 2, 0.0f);
    return pigmora::synth::EncodeWav(b, 1);
}

// Reports a failed load with EXPECT, because ASSERT cannot be used in a function that returns a
// value.
std::shared_ptr<const AudioClip> Clip(const char* name, float seconds) {
    auto c = AudioClip::LoadFromMemory(name, Wav(seconds));
    EXPECT_TRUE(c) << c.GetError().message;
    return c.Value();
}

// Plays nothing and appends each start, gain change and stop to a list in the order they arrive.
// The list belongs to the test and must outlive the backend.
struct Recording : IAudioBackend {
    struct Call {
        std::string what;
        uint32_t voice;
        float gain;
    };
    std::vector<Call>* calls;
    explicit Recording(std::vector<Call>* c) : calls(c) {}
    const char* Name() const override { return "recording"; }
    void Start(uint32_t v, const AudioClip&, float g, bool) override {
        calls->push_back({"start", v, g});
    }
    void SetGain(uint32_t v, float g) override { calls->push_back({"gain", v, g}); }
    void Stop(uint32_t v) override { calls->push_back({"stop", v, 0}); }
    // Does nothing, so no end of a sound is ever reported from here. The module has to work out
    // for itself when a clip has run its length.
    void Collect(const std::vector<uint64_t>&) override {}
};

class AudioTest : public ::testing::Test {
  protected:
    // The recorder is put in place before the source exists, so that no call is missed.
    void SetUp() override {
        AudioModule::Get().SetBackend(std::make_unique<Recording>(&calls));
        source = &GameObject::Create("Speaker")->AddComponent<AudioSource>();
    }
    void Run(double seconds) {
        // The small margin absorbs rounding in the summed time, which could otherwise add a frame.
        // Run(FRAME) is exactly one frame and Run(0.3) is 18.
        for (double t = 0; t < seconds - 1e-9; t += FRAME) {
            engine.RunFrame(FRAME);
        }
    }
    std::vector<Recording::Call> calls;  // outlives the engine, whose teardown stops voices
    Engine engine;
    AudioSource* source = nullptr;
};
}  // namespace

TEST(AudioClip, ReadsWavAndOggAndRejectsDamagedFiles) {
    auto wav = AudioClip::LoadFromMemory("w", Wav(0.5f));
    ASSERT_TRUE(wav) << wav.GetError().message;
    EXPECT_EQ((*wav)->Format(), AudioFormat::WAV);
    EXPECT_EQ((*wav)->Channels(), 1);
    EXPECT_NEAR((*wav)->Length(), 0.5f, 1e-3);

    pigmora::synth::Buffer b;
    b.samples.assign(static_cast<size_t>(1.5 * pigmora::synth::SAMPLE_RATE) * 2, 0.0f);
    for (size_t i = 0; i < b.samples.size(); ++i) {
        b.samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.03f);
    }
    auto oggBytes = pigmora::synth::EncodeOgg(b, 0.3f);
    auto ogg = AudioClip::LoadFromMemory("o", oggBytes);
    ASSERT_TRUE(ogg) << ogg.GetError().message;
    EXPECT_EQ((*ogg)->Format(), AudioFormat::OGG);
    EXPECT_EQ((*ogg)->Channels(), 2);
    EXPECT_NEAR((*ogg)->Length(), 1.5f, 0.01f);

    std::vector<uint8_t> cut = Wav(0.5f);
    // The header survives and still promises all the samples, but half of the bytes are gone.
    cut.resize(cut.size() / 2);
    // An Ogg page header takes at least 27 bytes. These 20 are enough to recognise the format but
    // not to read a page.
    std::vector<uint8_t> cutOgg(oggBytes.begin(), oggBytes.begin() + 20);
    std::vector<uint8_t> noFormat = Wav(0.1f);
    // The first 12 bytes of a WAV are the RIFF header, so the name of the format chunk starts at
    // byte 12. Once renamed, the samples are reached with no format known.
    std::memcpy(noFormat.data() + 12, "junk", 4);  // the format chunk renamed
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "unknown audio format"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "unknown audio format"},
        {"cut wav", cut, "truncated"},
        {"cut ogg", cutOgg, "Ogg Vorbis"},
        {"no format", noFormat, "before its format"},
    };
    for (auto& c : cases) {
        auto r = AudioClip::LoadFromMemory(c.name, c.bytes);
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.GetError().message.find(c.message), std::string::npos)
            << c.name << ": " << r.GetError().message;
    }
}

TEST(AudioMixer, DecibelsAndLinearGains) {
    struct Case {
        float linear, db;
    } cases[] = {{0.0f, -80.0f}, {-1.0f, -80.0f}, {1.0f, 0.0f}, {0.1f, -20.0f}, {0.5f, -6.0206f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(AudioMixer::LinearToDecibel(c.linear), c.db, 1e-3) << c.linear;
    }
    // The formula would give 0.0001 here, but the lowest level has to mean full silence.
    EXPECT_FLOAT_EQ(AudioMixer::DecibelToLinear(-80.0f), 0.0f);
    EXPECT_NEAR(AudioMixer::DecibelToLinear(-20.0f), 0.1f, 1e-6);
    EXPECT_NEAR(AudioMixer::DecibelToLinear(AudioMixer::LinearToDecibel(0.37f)), 0.37f, 1e-5);

    AudioMixer m;
    EXPECT_TRUE(m.SetFloat("MasterVolume", -6.0206f));
    EXPECT_TRUE(m.SetFloat("MusicVolume", -6.0206f));
    EXPECT_FALSE(m.SetFloat("NoSuchParameter", 0.0f));
    // -6.0206 dB is a gain of one half. Music is under the master, so it gets 0.5 x 0.5 = 0.25,
    // while the effects group, left at its default, gets only the master's 0.5.
    EXPECT_NEAR(m.Music().EffectiveVolume(), 0.25f, 1e-4);
    EXPECT_NEAR(m.SFX().EffectiveVolume(), 0.5f, 1e-4);
    m.SFX().SetVolumeDb(500.0f);  // clamped
    EXPECT_FLOAT_EQ(m.SFX().VolumeDb(), AudioMixerGroup::MAX_DB);
    m.Master().mute = true;
    EXPECT_FLOAT_EQ(m.SFX().EffectiveVolume(), 0.0f);
    float db = 0;
    EXPECT_TRUE(m.GetFloat("MusicVolume", db));
    // The parameter keeps its own level although the master is muted; muting changes just the
    // effective volume.
    EXPECT_NEAR(db, -6.0206f, 1e-3);
}

TEST_F(AudioTest, PlayLastsTheClipAndKeepsPlayingWhilePaused) {
    source->clip = Clip("tune", 0.5f);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Time::SetTimeScale(0.0f);  // the pause does not stop sound
    Run(0.3);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.3f, 0.02f);
    // Together with the 0.3 s above this makes 0.55 s, just past the end of the clip, so the voice
    // must have ended by itself.
    Run(0.25);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);

    source->loop = true;
    source->Play();
    // Four times the length of the clip, so only looping can explain that it still plays.
    Run(2.0);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndStopSilencesThemAll) {
    auto pop = Clip("pop", 1.0f);
    source->PlayOneShot(pop);
    source->PlayOneShot(pop, 0.5f);
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 2u);
    EXPECT_FALSE(source->IsPlaying());  // one-shots are not the source's clip
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(calls[1].gain, 0.5f);
    source->Stop();
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);
    EXPECT_EQ(calls.back().what, "stop");
    // Stopped again with nothing started: nothing to stop. Started again: stopped again.
    const size_t before = calls.size();
    source->Stop();
    EXPECT_EQ(calls.size(), before);
    source->PlayOneShot(pop);
    source->Stop();
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);
    EXPECT_EQ(calls.back().what, "stop");
    source->clip = pop;
    // A looping clip never ends by itself, so the count can drop to zero only through Stop.
    source->loop = true;
    source->Play();
    source->Stop();
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);

    LogCapture log;
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(log.Contains("no audio clip", LogLevel::WARNING));
}

TEST_F(AudioTest, VolumeAndMixerChangesReachPlayingVoices) {
    auto& mixer = AudioModule::Get().Mixer();
    source->outputAudioMixerGroup = &mixer.SFX();
    source->volume = 0.8f;
    source->clip = Clip("hum", 5.0f);
    source->Play();
    EXPECT_NEAR(calls.back().gain, 0.8f, 1e-5);
    mixer.SetFloat("SFXVolume", AudioMixer::LinearToDecibel(0.5f));
    // Changes to the mixer or the source reach a playing voice when a frame runs, so a frame is
    // needed before the recorded gain is read.
    Run(FRAME);
    EXPECT_EQ(calls.back().what, "gain");
    // The source's 0.8 times the group's 0.5.
    EXPECT_NEAR(calls.back().gain, 0.4f, 1e-4);
    source->mute = true;
    Run(FRAME);
    EXPECT_FLOAT_EQ(calls.back().gain, 0.0f);
}

TEST_F(AudioTest, ListenersHearWhatWasPlayed) {
    std::vector<PlayReport> heard;
    int id = AudioModule::Get().AddPlayListener([&](const PlayReport& r) { heard.push_back(r); });
    source->outputAudioMixerGroup = &AudioModule::Get().Mixer().Music();
    source->clip = Clip("MenuLoop", 1.0f);
    source->loop = true;
    source->volume = 0.4f;
    source->Play();
    source->PlayOneShot(Clip("Click", 0.1f));
    // The play after this must not reach the listener but still goes into the history, which is
    // why two are heard and three are recorded.
    AudioModule::Get().RemovePlayListener(id);
    source->PlayOneShot(Clip("Click", 0.1f));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].clip, "MenuLoop");
    EXPECT_EQ(heard[0].object, "Speaker");
    EXPECT_EQ(heard[0].group, "Music");
    EXPECT_TRUE(heard[0].loop);
    EXPECT_FALSE(heard[0].oneShot);
    EXPECT_FLOAT_EQ(heard[0].volume, 0.4f);
    EXPECT_TRUE(heard[1].oneShot);
    EXPECT_EQ(AudioModule::Get().History().size(), 3u);
}

TEST_F(AudioTest, DestroyingOrDisablingTheSourceStopsItsSound) {
    source->clip = Clip("hum", 5.0f);
    source->loop = true;
    source->Play();
    source->Owner()->SetActive(false);
    // Checked without running a frame: disabling the object has to stop the sound at once.
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.Contains("disabled audio source", LogLevel::WARNING));
    source->Owner()->SetActive(true);
    source->Play();
    Destroy(source->Owner());
    // Destroy is given two frames to take effect before the voices are counted. The clip loops, so
    // it could not have ended by itself.
    Run(FRAME);
    Run(FRAME);
    EXPECT_EQ(AudioModule::Get().VoiceCount(), 0u);
}
