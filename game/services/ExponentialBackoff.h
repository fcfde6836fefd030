#pragma once
// The retry timer of ad loading: each failure in a row makes the next retry wait longer
// (minimumDelay × delayMultiplier ^ failures, capped at maximumDelay), in real time so that a
// paused game still retries, and after maxFailures retries in a row it gives up until a
// success or a reset. Callers call Fail() before Retry(): the waits are 3 s, 9 s, 27 s, 81 s,
// 243 s, then 300 s; the 21st failure in a row starts no retry.
//
// The waits run on a hidden object kept across scenes, made on the first retry; Reset() (and
// the destructor) stops every pending retry and destroys it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class MainThreadDispatcher;
}  // namespace engine

namespace pigmora {

class ExponentialBackoff {
  public:
    ExponentialBackoff() = default;
    ~ExponentialBackoff();
    ExponentialBackoff(const ExponentialBackoff&) = delete;
    ExponentialBackoff& operator=(const ExponentialBackoff&) = delete;

    void Success();
    void Fail();
    // Calls `callback` on the main thread after the current delay, unless more than
    // maxFailures failures are counted.
    void Retry(std::function<void()> callback);
    void Reset();

    // Retries waiting now.
    int32_t PendingRetries() const;
    int32_t Failures() const { return failures; }

    std::chrono::milliseconds minimumDelay{1000};
    float delayMultiplier = 3.0f;
    std::chrono::milliseconds maximumDelay{std::chrono::minutes(5)};
    int32_t maxFailures = 20;

  private:
    std::chrono::milliseconds GetDelay() const;
    engine::GameObject* Runner() const;

    int32_t failures = 0;
    engine::Handle<engine::GameObject> runner;
    std::weak_ptr<engine::MainThreadDispatcher> runnerEngine;
};

}  // namespace pigmora
