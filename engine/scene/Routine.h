#pragma once
// Step routines: work that waits across frames, written as C++ coroutines.
//
//   engine::Routine Blink(Component* self) {
//       co_await engine::WaitForSeconds{0.5f};   // scaled game time
//       co_await engine::NextFrame{};             // resume in the next frame, after Update
//       co_await engine::WaitForSecondsRealtime{1}; // unscaled: runs on while paused
//       co_await engine::WaitUntil{[&] { return ready; }};
//       co_await engine::WaitForEndOfFrame{};     // after the frame is drawn
//   }
//   component.StartCoroutine(Blink(&component));
//
// A routine runs at once up to its first wait (as a started routine does in the frame it is
// started in), is owned by the component that started it, and is dropped without resuming
// when that component is destroyed or its object is deactivated.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind : uint8_t { NONE, NEXT_FRAME, SECONDS, REALTIME_SECONDS, UNTIL, END_OF_FRAME };

class Routine {
  public:
    struct promise_type {
        WaitKind wait = WaitKind::NONE;
        uint64_t frame = 0;       // frame in which the routine suspended
        bool inEndPhase = false;  // suspended during the end-of-frame phase
        double resumeAt = 0.0;    // for the timed waits
        std::function<bool()> until;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using HandleType = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(HandleType h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    HandleType Release() { return std::exchange(handle_, {}); }

  private:
    void Destroy() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    HandleType handle_{};
};

// Frame counter and clocks read by the awaitables; kept by the engine.
uint64_t RoutineCurrentFrame();
bool RoutineInEndPhase();
double RoutineScaledTime();
double RoutineRealTime();

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept {
        h.promise().wait = WaitKind::NEXT_FRAME;
        h.promise().frame = RoutineCurrentFrame();
    }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept {
        h.promise().wait = WaitKind::SECONDS;
        h.promise().frame = RoutineCurrentFrame();
        h.promise().resumeAt = RoutineScaledTime() + seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept {
        h.promise().wait = WaitKind::REALTIME_SECONDS;
        h.promise().frame = RoutineCurrentFrame();
        h.promise().resumeAt = RoutineRealTime() + seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(Routine::HandleType h) {
        h.promise().wait = WaitKind::UNTIL;
        h.promise().frame = RoutineCurrentFrame();
        h.promise().until = std::move(condition);
    }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::HandleType h) const noexcept {
        h.promise().wait = WaitKind::END_OF_FRAME;
        h.promise().frame = RoutineCurrentFrame();
        h.promise().inEndPhase = RoutineInEndPhase();
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
