#pragma once
// A small synthesiser for the game's sounds: every effect and music loop is made from a JSON
// recipe, so the repository holds no recorded audio. A sound is a sum of layers (an oscillator
// or noise with a pitch sweep, harmonics, FM, vibrato, an envelope and a simple filter); a
// loop is a step sequencer playing such layers as instruments, rendered so that its end runs
// seamlessly into its start.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pigmora::synth {

constexpr int SAMPLE_RATE = 44100;

// Interleaved stereo, -1..1.
struct Buffer {
    int channels = 2;
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / channels; }
};

// One effect from its recipe (see content/sounds/sfx.json). Throws std::runtime_error with
// a message naming the bad field.
Buffer RenderSound(const nlohmann::json& recipe);
// One music loop from its recipe (see content/sounds/music.json).
Buffer RenderLoop(const nlohmann::json& recipe);

// Frequency of a note name such as "A4", "C#3" or "Bb2"; throws on a bad name.
double NoteFrequency(const std::string& note);

std::vector<uint8_t> EncodeWav(const Buffer& buffer, int channels);
std::vector<uint8_t> EncodeOgg(const Buffer& buffer, float quality);

}  // namespace pigmora::synth
