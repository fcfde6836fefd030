/*
 * Hands out table slots as objects are constructed and takes them back as they are destroyed.
 * Freed slots form a list linked through nextFree, the latest freed being reused first, and the
 * table itself never shrinks.
 */
#include "engine/scene/Object.h"

#include <vector>

namespace engine {
namespace {

struct SlotTable {
    using Slot = Object::Slot;
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty: the null handle
    uint32_t freeHead = 0;
    size_t live = 0;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

Object::Object() {
    SlotTable& t = Table();
    if (t.freeHead != 0) {
        slot_ = t.freeHead;
        t.freeHead = t.slots[slot_].nextFree;
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        // Growing may move the vector's storage, so the pointer and count read by the inline
        // Resolve are refreshed here; reusing a freed slot moves nothing.
        slots_ = t.slots.data();
        slotCount_ = t.slots.size();
    }
    SlotTable::Slot& s = t.slots[slot_];
    s.object = this;
    generation_ = s.generation;
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    SlotTable::Slot& s = t.slots[slot_];
    s.object = nullptr;
    // Generation 0 is reserved for the null handle, so skip it when wrapping.
    if (++s.generation == 0) {
        s.generation = 1;
    }
    s.nextFree = t.freeHead;
    t.freeHead = slot_;
    --t.live;
}

size_t Object::LiveObjectCount() {
    return Table().live;
}

}  // namespace engine
