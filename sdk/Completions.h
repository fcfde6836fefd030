#pragma once
// The main-thread completion queue. Every SDK completion (dependency check, fetch, push,
// sign-in, ad load, show and reward) is computed off the main thread and applied on the main
// thread at the start of a frame, never inside the call that started it.
//
// Order and timing are the same in every headless run: a completion due at unscaled time T is
// applied in the first frame at or after T (headless frames wait for the work in flight before
// they apply anything), and completions applied in one frame run in the order of their due
// times, then by the thread that handed them over (in the order those threads were made), then
// in the order each thread handed them. A window frame never waits: what is not finished is
// applied in a later frame.
//
// Calls made without an engine are safe; their completions are dropped.

#include <functional>
#include <memory>
#include <string>

namespace sdk {

namespace detail {
class Worker;
}

class Completions {
  public:
    // Thread-safe. `apply` runs on the main thread in the first frame at or after `delaySeconds`
    // from now (0: the next frame). "Now" is the engine's unscaled clock when called on the main
    // thread, and the next frame's when called from another thread.
    static void Post(std::function<void()> apply, double delaySeconds = 0);

    // Runs `compute` on `worker` now and applies its result on the main thread no sooner than
    // `delaySeconds` from now. `apply` is not called when the worker is stopping.
    template <typename T>
    static void Submit(detail::Worker& worker, double delaySeconds, std::function<T()> compute,
                       std::function<void(T)> apply);

    // Completions posted and not applied yet.
    static size_t Pending();
    // Forgets every pending completion (tests, and the end of an engine).
    static void Clear();

    // Internal: the worker thread running now, numbered in the order workers were made (0: none).
    static void SetCurrentSource(uint64_t source);
    static uint64_t NewSource();
    static void PostAt(std::function<void()> apply, double dueTime, bool dueKnown);
    static double Now();
    static bool OnMainThread();
};

}  // namespace sdk

#include "sdk/Worker.h"

namespace sdk {

template <typename T>
void Completions::Submit(detail::Worker& worker, double delaySeconds, std::function<T()> compute,
                         std::function<void(T)> apply) {
    const bool known = OnMainThread();
    const double due = (known ? Now() : 0.0) + (delaySeconds > 0 ? delaySeconds : 0.0);
    const double delay = delaySeconds > 0 ? delaySeconds : 0.0;
    worker.Run([compute = std::move(compute), apply = std::move(apply), due, known,
                delay]() mutable -> detail::MainThreadWork {
        auto result = std::make_shared<T>(compute());
        PostAt([apply = std::move(apply), result] { apply(std::move(*result)); },
               known ? due : delay, known);
        return {};
    });
}

}  // namespace sdk
