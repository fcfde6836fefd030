// The sound tool's synthesiser: notes, effect recipes and seamless loops.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/pigmora-sound/Synth.h"

using namespace pigmora::synth;

TEST(Synth, NoteNames) {
    struct Case {
        const char* note;
        double hz;
    } cases[] = {{"A4", 440.0},    {"C4", 261.626}, {"A#4", 466.164},
                 {"Bb4", 466.164}, {"C2", 65.406},  {"E6", 1318.51}};
    for (const Case& c : cases) {
        EXPECT_NEAR(NoteFrequency(c.note), c.hz, 0.01) << c.note;
    }
    for (const char* bad : {"", "H4", "C", "C#"}) {
        EXPECT_THROW(NoteFrequency(bad), std::runtime_error) << bad;
    }
}

TEST(Synth, AnEffectFollowsItsRecipe) {
    auto recipe = nlohmann::json::parse(R"({"layers": [
        {"wave": "sine", "freq": 1000, "duration": 0.2, "attack": 0.001, "decay": 10,
         "sustain": 1, "release": 0.01}]})");
    Buffer b = RenderSound(recipe);
    EXPECT_NEAR(b.Frames() / double(SAMPLE_RATE), 0.26, 0.01);  // duration + release tail
    // Peak-normalised to 0.9; zero crossings show the pitch.
    float peak = 0;
    int crossings = 0;
    for (size_t i = 1; i < SAMPLE_RATE / 10; ++i) {
        float a = b.samples[(i - 1) * 2], c = b.samples[i * 2];
        peak = std::max(peak, std::abs(c));
        crossings += (a < 0) != (c < 0);
    }
    EXPECT_NEAR(peak, 0.9f, 0.01f);
    EXPECT_NEAR(crossings, 200, 3);  // 1 kHz for 0.1 s
    EXPECT_THROW(RenderSound(nlohmann::json::parse(R"({"layers": [{"wave": "organ"}]})")),
                 std::runtime_error);
}

TEST(Synth, ALoopIsExactlyItsBarsLongAndWrapsItsTail) {
    auto recipe = nlohmann::json::parse(R"({
        "bpm": 120, "beatsPerBar": 4, "stepsPerBeat": 2, "bars": 2,
        "instruments": {"pad": {"layers": [
            {"wave": "sine", "attack": 0.001, "decay": 5, "sustain": 1, "release": 0.3}]}},
        "tracks": [{"instrument": "pad", "pattern": ". . . . . . . . . . . . . . . C4"}]})");
    Buffer b = RenderLoop(recipe);
    EXPECT_EQ(b.Frames(), size_t(4.0 * SAMPLE_RATE));  // 2 bars of 4 beats at 120 bpm
    // The last step's note rings on past the end and is heard at the start.
    float head = 0;
    for (size_t i = 0; i < SAMPLE_RATE / 20; ++i) {
        head = std::max(head, std::abs(b.samples[i * 2]));
    }
    EXPECT_GT(head, 0.1f);
}
