/*
 * Keeps a tree of volume groups and converts between decibels and linear gain. Groups store
 * decibels only; linear values are converted on the way in and out, and a group's audible gain is
 * multiplied up through its parents on each request. Exposed names are a second route to the same
 * stored volumes.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixerGroup::SetVolumeDb(float db) {
    // NaN would pass through clamp unchanged and spoil every gain below this group, so the old
    // volume stays.
    if (std::isnan(db)) {
        return;
    }
    volumeDb_ = std::clamp(db, MIN_DB, MAX_DB);
}

float AudioMixerGroup::Volume() const {
    return AudioMixer::DecibelToLinear(volumeDb_);
}

void AudioMixerGroup::SetVolume(float linear) {
    SetVolumeDb(AudioMixer::LinearToDecibel(linear));
}

float AudioMixerGroup::EffectiveVolume() const {
    float v = 1.0f;
    // A mute at any level silences the whole branch. With -6 dB here and -6 dB on the parent, the
    // result is about 0.5 * 0.5 = 0.25.
    for (const AudioMixerGroup* g = this; g != nullptr; g = g->parent_) {
        if (g->mute) {
            return 0.0f;
        }
        v *= g->Volume();
    }
    return v;
}

AudioMixer::AudioMixer() {
    // Master(), Music() and SFX() use fixed indices 0, 1 and 2, so these three must stay first and
    // in this order.
    groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr));
    groups_.push_back(std::make_unique<AudioMixerGroup>("Music", groups_[0].get()));
    groups_.push_back(std::make_unique<AudioMixerGroup>("SFX", groups_[0].get()));
    Expose("MasterVolume", Master());
    Expose("MusicVolume", Music());
    Expose("SFXVolume", SFX());
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) {
    for (auto& g : groups_) {
        if (g->Name() == name) {
            return g.get();
        }
    }
    return nullptr;
}

AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    // An existing group is returned as it is; `parent` is then ignored.
    if (AudioMixerGroup* g = FindGroup(name)) {
        return *g;
    }
    groups_.push_back(
        std::make_unique<AudioMixerGroup>(std::move(name), parent != nullptr ? parent : &Master()));
    return *groups_.back();
}

void AudioMixer::Expose(std::string name, AudioMixerGroup& group) {
    for (auto& [n, g] : exposed_) {
        if (n == name) {
            g = &group;
            return;
        }
    }
    exposed_.emplace_back(std::move(name), &group);
}

bool AudioMixer::SetFloat(std::string_view name, float db) {
    for (auto& [n, g] : exposed_) {
        if (n == name) {
            g->SetVolumeDb(db);
            return true;
        }
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view name, float& db) const {
    for (const auto& [n, g] : exposed_) {
        if (n == name) {
            db = g->VolumeDb();
            return true;
        }
    }
    return false;
}

float AudioMixer::LinearToDecibel(float linear) {
    // Written as a negation so that NaN counts as silence too.
    if (!(linear > 0.0f)) {
        return AudioMixerGroup::MIN_DB;
    }
    return std::max(AudioMixerGroup::MIN_DB, 20.0f * std::log10(linear));
}

float AudioMixer::DecibelToLinear(float db) {
    // At the floor the gain is exactly 0, where the formula would give 0.0001.
    if (!(db > AudioMixerGroup::MIN_DB)) {
        return 0.0f;
    }
    return std::pow(10.0f, db / 20.0f);
}

}  // namespace engine
