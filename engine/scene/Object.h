#pragma once
// Base of every scene object and component, and the weak handles that refer to them.
//
// Each live Object owns a slot in one process-wide table; a Handle stores the slot index and
// the slot's generation. When the object is freed the generation moves on, so a stale handle
// resolves to null instead of to freed memory. Index 0 is never used: a zero handle is null.
// The table is touched only from the main thread.

#include <cstddef>
#include <cstdint>

namespace engine {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t HandleIndex() const { return slot_; }
    uint32_t HandleGeneration() const { return generation_; }
    // Set once Destroy() was asked for; the object stays usable until the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

    // Resolves a slot to its live object, or null when it is gone. Inline: a frame of play
    // resolves dozens of handles, and a call each cost more than the look-up itself.
    static Object* Resolve(uint32_t index, uint32_t generation) {
        if (index == 0 || index >= slotCount_) {
            return nullptr;
        }
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    static size_t LiveObjectCount();

    // One slot of the table (kept in Object.cpp).
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
    };

  private:
    // The table's slots as they lie now (kept up to date whenever the table grows).
    static inline const Slot* slots_ = nullptr;
    static inline size_t slotCount_ = 0;

    friend class Engine;
    friend class GameObject;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;

  protected:
    bool destroyPending_ = false;
};

// A weak reference to an Object of type T. Check it (or Get() != nullptr) before use in a later
// frame: the object may have been destroyed since.
template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* object) {
        if (object != nullptr) {
            index_ = object->HandleIndex();
            generation_ = object->HandleGeneration();
        }
    }

    T* Get() const {
        if (index_ == 0) {
            return nullptr;
        }
        return static_cast<T*>(Object::Resolve(index_, generation_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return index_ == 0; }
    void Reset() { index_ = generation_ = 0; }

    bool operator==(const Handle& o) const {
        return index_ == o.index_ && generation_ == o.generation_;
    }
    bool operator==(const T* o) const { return *this == Handle(o); }

    uint32_t Index() const { return index_; }
    uint32_t Generation() const { return generation_; }

  private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
