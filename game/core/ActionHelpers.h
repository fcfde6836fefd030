#pragma once
// Binding fixed arguments to a callback, e.g. a per-row handler for a list's button.

#include <functional>
#include <tuple>
#include <utility>

namespace pigmora {

class ActionHelpers {
  public:
    // A callback without arguments that calls `action` with the given arguments (copied now).
    template <typename F, typename... Args>
    static std::function<void()> Curry(F action, Args... args) {
        return [action = std::move(action), bound = std::make_tuple(std::move(args)...)]() {
            std::apply(action, bound);
        };
    }
};

}  // namespace pigmora
