#pragma once
// What listeners outside the play field may learn of a block raised on the event bus (the
// daily challenges count cleared blocks by colour). The play field installs the reader, so the
// listeners need not know its components.

#include <optional>

#include "game/core/CubeColor.h"

namespace engine {
class GameObject;
}

namespace pigmora {

struct BlockFacts {
    CubeColor color = CubeColor::BLUE;
    bool isPowered = false;

    using Reader = std::optional<BlockFacts> (*)(engine::GameObject* object);
    // None for an object that is not a block, or while no play field has installed its reader.
    static std::optional<BlockFacts> Of(engine::GameObject* object) {
        return object != nullptr && reader != nullptr ? reader(object) : std::nullopt;
    }
    static void SetReader(Reader read) { reader = read; }
    static Reader GetReader() { return reader; }

  private:
    static inline Reader reader = nullptr;
};

}  // namespace pigmora
