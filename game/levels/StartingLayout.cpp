#include "game/levels/StartingLayout.h"

#include <cstdint>
#include <unordered_set>

namespace pigmora {

StartingLayout StartingLayout::Of(const std::vector<StartingBlock>& blocks) {
    StartingLayout layout;
    layout.inPlay.reserve(blocks.size());
    // Any whole-number cell, also one outside the grid a loader lets through: the key holds
    // both coordinates whole.
    std::unordered_set<uint64_t> taken;
    taken.reserve(blocks.size());
    for (const StartingBlock& b : blocks) {
        uint64_t cell =
            (static_cast<uint64_t>(static_cast<uint32_t>(b.x)) << 32) | static_cast<uint32_t>(b.y);
        if (taken.insert(cell).second) {
            layout.inPlay.push_back(&b);
        } else {
            ++layout.leftOut;
        }
    }
    return layout;
}

size_t StartingLayout::RequiredInPlay() const {
    size_t n = 0;
    for (const StartingBlock* b : inPlay) {
        n += b->requiredForLevelWin ? 1 : 0;
    }
    return n;
}

}  // namespace pigmora
