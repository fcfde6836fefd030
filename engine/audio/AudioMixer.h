#pragma once
// Mixer groups: "Master" with "Music" and "SFX" below it. A voice's loudness is its source's
// volume times the linear gain of its group and every group above. Group volumes are set in
// decibels (0 dB unchanged, -80 dB silent) or as linear gains; exposed parameters give names
// to group volumes ("MasterVolume", "MusicVolume", "SFXVolume"), as the game's options set
// them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioMixerGroup {
  public:
    static constexpr float MIN_DB = -80.0f;
    static constexpr float MAX_DB = 20.0f;

    AudioMixerGroup(std::string name, AudioMixerGroup* parent)
        : name_(std::move(name)), parent_(parent) {}
    const std::string& Name() const { return name_; }
    AudioMixerGroup* Parent() const { return parent_; }

    float VolumeDb() const { return volumeDb_; }
    void SetVolumeDb(float db);
    float Volume() const;  // linear
    void SetVolume(float linear);
    bool mute = false;
    // Linear gain with every group above applied.
    float EffectiveVolume() const;

  private:
    std::string name_;
    AudioMixerGroup* parent_;
    float volumeDb_ = 0.0f;
};

class AudioMixer {
  public:
    AudioMixer();
    AudioMixerGroup& Master() { return *groups_[0]; }
    AudioMixerGroup& Music() { return *groups_[1]; }
    AudioMixerGroup& SFX() { return *groups_[2]; }
    AudioMixerGroup* FindGroup(std::string_view name);
    // Adds a group below `parent` (Master when null); names are unique.
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent = nullptr);

    // Exposed parameters: a name for a group's volume in dB. False for an unknown name.
    void Expose(std::string name, AudioMixerGroup& group);
    bool SetFloat(std::string_view name, float db);
    bool GetFloat(std::string_view name, float& db) const;

    // 20 log10(v) dB; -80 dB for 0 or less (silence).
    static float LinearToDecibel(float linear);
    // Inverse of the above; 0 at -80 dB or below.
    static float DecibelToLinear(float db);

  private:
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<std::pair<std::string, AudioMixerGroup*>> exposed_;
};

}  // namespace engine
