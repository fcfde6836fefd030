#pragma once
// Random picks from lists, through the engine's shared random source (so seeded runs repeat) or
// through a source of the caller's own.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/Random.h"

namespace pigmora {

class ListHelpers {
  public:
    // The element at a uniformly random index in 0 .. count - 1; nothing for an empty list.
    template <typename T>
    static std::optional<T> GetRandomFromList(const std::vector<T>& list) {
        if (list.empty()) {
            return std::nullopt;
        }
        return list[RandomIndex(list.size())];
    }
    // Removes and returns such an element; nothing for an empty list.
    template <typename T>
    static std::optional<T> RemoveRandomFromList(std::vector<T>& list) {
        if (list.empty()) {
            return std::nullopt;
        }
        return RemoveAt(list, RandomIndex(list.size()));
    }
    template <typename T>
    static std::optional<T> RemoveRandomFromList(std::vector<T>& list,
                                                 engine::XorShift128& random) {
        if (list.empty()) {
            return std::nullopt;
        }
        return RemoveAt(list, static_cast<size_t>(random.Range(0, static_cast<int>(list.size()))));
    }

  private:
    template <typename T>
    static T RemoveAt(std::vector<T>& list, size_t i) {
        T value = std::move(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return value;
    }
    static size_t RandomIndex(size_t count) {
        return static_cast<size_t>(engine::Random::Range(0, static_cast<int>(count)));
    }
};

}  // namespace pigmora
