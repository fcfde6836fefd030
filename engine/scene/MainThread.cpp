/*
 * Queues functions from any thread and runs them on the thread that calls RunPending. One mutex
 * guards the queue and the count of work in flight, and a condition variable wakes a waiting
 * RunPending when either changes. WorkToken ties a BeginWork to exactly one EndWork, and holds the
 * dispatcher by shared pointer so that it outlives a slow worker.
 */
#include "engine/scene/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/scene/Engine.h"

namespace engine {
namespace {
// Set during static initialization, so it names the thread that initializes the program's globals.
std::thread::id g_mainThread = std::this_thread::get_id();
}

struct MainThreadDispatcher::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> queue;
    int inFlight = 0;
    // Queued plus in flight, written under the lock: a frame with nothing to wait for or run
    // reads this and takes no lock.
    std::atomic<int> outstanding{0};
};

std::shared_ptr<MainThreadDispatcher::State> MainThreadDispatcher::MakeState() {
    return std::make_shared<State>();
}

void MainThreadDispatcher::Post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(work));
        state_->outstanding.fetch_add(1, std::memory_order_release);
    }
    state_->changed.notify_all();
}

void MainThreadDispatcher::BeginWork() {
    std::lock_guard lock(state_->mutex);
    ++state_->inFlight;
    state_->outstanding.fetch_add(1, std::memory_order_release);
}

void MainThreadDispatcher::EndWork() {
    {
        std::lock_guard lock(state_->mutex);
        --state_->inFlight;
        state_->outstanding.fetch_sub(1, std::memory_order_release);
    }
    state_->changed.notify_all();
}

int MainThreadDispatcher::InFlight() const {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight;
}

void MainThreadDispatcher::RunPending(bool waitForInFlight) {
    // Every frame asks, and most frames nothing is waiting: an empty list costs nothing.
    if (state_->outstanding.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::vector<std::function<void()>> work;
    {
        std::unique_lock lock(state_->mutex);
        if (waitForInFlight) {
            // Waiting releases the mutex, so workers can still post and end their work. The
            // calling thread must not hold a token itself, or the count could not reach zero.
            state_->changed.wait(lock, [&] { return state_->inFlight == 0; });
        }
        // Swapped out so the functions run without the lock and may call Post themselves; what
        // they post waits for the next RunPending. With three functions queued and one job in
        // flight, outstanding drops from 4 to 1.
        work.swap(state_->queue);
        state_->outstanding.fetch_sub(static_cast<int>(work.size()), std::memory_order_release);
    }
    for (auto& fn : work) {
        fn();
    }
}

WorkToken::WorkToken(std::shared_ptr<MainThreadDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {
    if (dispatcher_) {
        dispatcher_->BeginWork();
    }
}

// Moving empties the source, so its destructor does not end the same work a second time.
WorkToken::WorkToken(WorkToken&& o) noexcept : dispatcher_(std::move(o.dispatcher_)) {}

WorkToken& WorkToken::operator=(WorkToken&& o) noexcept {
    if (this != &o) {
        // Work this token already stood for ends before it takes over the other's.
        Release();
        dispatcher_ = std::move(o.dispatcher_);
    }
    return *this;
}

WorkToken::~WorkToken() {
    Release();
}

void WorkToken::Release() {
    if (dispatcher_) {
        dispatcher_->EndWork();
        dispatcher_.reset();
    }
}

void WorkToken::Finish(std::function<void()> onMainThread) {
    if (dispatcher_) {
        // Posted before the work is ended: in the other order, a waiting RunPending could see
        // nothing in flight and swap out the queue before the result was in it. An empty token
        // drops the function.
        dispatcher_->Post(std::move(onMainThread));
    }
    Release();
}

void MainThread::Post(std::function<void()> work) {
    if (Engine::Exists()) {
        Engine::Get().Dispatcher()->Post(std::move(work));
    }
}

WorkToken MainThread::BeginWork() {
    // Without an engine the token is empty, and its Finish and destructor do nothing.
    return WorkToken(Engine::Exists() ? Engine::Get().Dispatcher() : nullptr);
}

std::shared_ptr<MainThreadDispatcher> MainThread::Dispatcher() {
    return Engine::Exists() ? Engine::Get().Dispatcher() : nullptr;
}

bool MainThread::IsMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

}  // namespace engine
