/*
 * Gives each Object a slot in one table and resolves index and generation pairs back to pointers.
 * Construction takes a freed slot if there is one, and destruction returns it to the free list.
 */
#include "engine/scene/Object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};

struct SlotTable {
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
    // Zero marks an empty free list, which works because slot 0 is never handed out.
    if (t.freeHead != 0) {
        slot_ = t.freeHead;
        t.freeHead = t.slots[slot_].nextFree;
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots.
    Slot& s = t.slots[slot_];
    s.object = this;
    generation_ = s.generation;
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[slot_];
    s.object = nullptr;
    // Generation 0 is reserved for the null handle, so skip it when wrapping.
    if (++s.generation == 0) {
        s.generation = 1;
    }
    s.nextFree = t.freeHead;
    t.freeHead = slot_;
    --t.live;
}

Object* Object::Resolve(uint32_t index, uint32_t generation) {
    SlotTable& t = Table();
    if (index == 0 || index >= t.slots.size()) {
        return nullptr;
    }
    const Slot& s = t.slots[index];
    // Once slot 3 is freed at generation 1 it holds 2, so the pair (3, 1) gives null even after
    // reuse.
    return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveObjectCount() {
    return Table().live;
}

}  // namespace engine
