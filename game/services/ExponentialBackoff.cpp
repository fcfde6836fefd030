/*
 * Spaces out retries: Fail() and Success() keep the failure count, GetDelay() turns it into a
 * wait, and Retry() runs a callback after that wait. The waits are coroutines on a hidden game
 * object, made at the first retry and found again through Runner(). Call Fail() before Retry(), as
 * the delay is computed when the retry is scheduled.
 */
#include "game/services/ExponentialBackoff.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"

namespace pigmora {
namespace {

// Runs the waits of one backoff; they end with it.
class BackoffRunner : public engine::Component {
  public:
    void Wait(double seconds, std::function<void()> callback) {
        ++pending;
        StartCoroutine(Run(this, seconds, std::move(callback)));
    }
    int32_t pending = 0;

  private:
    static engine::Routine Run(BackoffRunner* self, double seconds,
                               std::function<void()> callback) {
        co_await engine::WaitForSecondsRealtime{static_cast<float>(seconds)};
        // Lowered before the callback, so a callback that schedules another retry does not count
        // its own finished wait.
        --self->pending;
        if (callback) {
            callback();
        }
    }
};

}  // namespace

ExponentialBackoff::~ExponentialBackoff() {
    Reset();
}

// The minimum times the multiplier to the power of the failures, capped: 1000 ms, multiplier 2 and
// 3 failures give 8000 ms, or 5000 under a 5000 cap. An infinite result also becomes the cap,
// since it cannot be converted to an integer.
std::chrono::milliseconds ExponentialBackoff::GetDelay() const {
    const double ms = static_cast<double>(minimumDelay.count()) *
                      std::pow(static_cast<double>(delayMultiplier), failures);
    const double cap = static_cast<double>(maximumDelay.count());
    return std::chrono::milliseconds(
        static_cast<int64_t>(std::isfinite(ms) ? std::min(ms, cap) : cap));
}

void ExponentialBackoff::Fail() {
    if (failures < INT32_MAX) {
        ++failures;
    }
}

void ExponentialBackoff::Success() {
    failures = 0;
}

void ExponentialBackoff::Retry(std::function<void()> callback) {
    // With maxFailures 3, the third failure still retries; at the fourth the callback is dropped
    // without being run.
    if (failures > maxFailures || !engine::Engine::Exists()) {
        return;
    }
    engine::GameObject* object = Runner();
    if (object == nullptr) {
        object = engine::GameObject::Create("ExponentialBackoff");
        object->AddComponent<BackoffRunner>();
        // Keeps pending waits alive across scene changes.
        engine::SceneManager::DontDestroyOnLoad(object);
        runner = object;
        runnerEngine = engine::MainThread::Dispatcher();
    }
    const double seconds = static_cast<double>(GetDelay().count()) / 1000.0;
    object->GetComponent<BackoffRunner>()->Wait(seconds, std::move(callback));
}

engine::GameObject* ExponentialBackoff::Runner() const {
    // A handle of an engine that has gone (tests make one per case) means nothing in this one.
    auto current = engine::MainThread::Dispatcher();
    if (!current || runnerEngine.lock() != current) {
        return nullptr;
    }
    return runner.Get();
}

int32_t ExponentialBackoff::PendingRetries() const {
    engine::GameObject* object = Runner();
    BackoffRunner* r = object != nullptr ? object->GetComponent<BackoffRunner>() : nullptr;
    return r != nullptr ? r->pending : 0;
}

void ExponentialBackoff::Reset() {
    failures = 0;
    if (engine::GameObject* object = Runner()) {
        if (auto* r = object->GetComponent<BackoffRunner>()) {
            r->StopAllCoroutines();
            // Stopped waits never reach their own decrement, so the count is cleared by hand.
            r->pending = 0;
        }
        engine::Destroy(object);
    }
    runner.Reset();
}

}  // namespace pigmora
