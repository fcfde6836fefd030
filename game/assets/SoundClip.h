#pragma once
// A sound effect, named as the asset bundles name it. Until the audio and asset layers join it
// carries only its name.

#include <string>

namespace pigmora {

struct SoundClip {
    std::string name;
    bool Empty() const { return name.empty(); }
};

}  // namespace pigmora
