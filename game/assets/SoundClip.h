#pragma once
// A sound effect as the game plays it: the part it plays (the name it is known by, such as
// "blockStopSound") and its clip from the asset bundles, none until they are loaded. A sound
// without a clip plays nothing but still counts as played.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace pigmora {

struct SoundClip {
    SoundClip() = default;
    SoundClip(std::string name_) : name(std::move(name_)) {}
    SoundClip(std::string name_, std::shared_ptr<const engine::AudioClip> clip_)
        : name(std::move(name_)), clip(std::move(clip_)) {}

    std::string name;
    std::shared_ptr<const engine::AudioClip> clip;
    bool Empty() const { return name.empty(); }
};

}  // namespace pigmora
