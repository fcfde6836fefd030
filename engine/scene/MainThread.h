#pragma once
// Hands finished work from worker threads to the main thread. A worker announces itself with
// BeginWork() (the token counts it as in flight until destroyed) and Post()s a function that
// the frame loop runs at the start of a later frame. Headless, the frame waits until no work
// is in flight before running what was posted, so runs stay deterministic.

#include <functional>
#include <memory>

namespace engine {

class MainThreadDispatcher;

class WorkToken {
  public:
    WorkToken() = default;
    explicit WorkToken(std::shared_ptr<MainThreadDispatcher> dispatcher);
    WorkToken(WorkToken&& o) noexcept;
    WorkToken& operator=(WorkToken&& o) noexcept;
    WorkToken(const WorkToken&) = delete;
    WorkToken& operator=(const WorkToken&) = delete;
    ~WorkToken();
    // Posts the result and ends the work in one step (the usual last act of a worker).
    void Finish(std::function<void()> onMainThread);

  private:
    void Release();
    std::shared_ptr<MainThreadDispatcher> dispatcher_;
};

class MainThread {
  public:
    // Thread-safe. Work posted after the engine is gone is dropped.
    static void Post(std::function<void()> work);
    static WorkToken BeginWork();
    // The dispatcher itself, for workers that may outlive the engine.
    static std::shared_ptr<MainThreadDispatcher> Dispatcher();
    static bool IsMainThread();
};

class MainThreadDispatcher {
  public:
    void Post(std::function<void()> work);
    void BeginWork();
    void EndWork();
    // Runs what was posted; with waitForInFlight, first waits until no work is in flight.
    void RunPending(bool waitForInFlight);
    int InFlight() const;

  private:
    struct State;
    std::shared_ptr<State> state_ = MakeState();
    static std::shared_ptr<State> MakeState();
};

}  // namespace engine
