/*
 * Splits a run of indices between the calling thread and sleeping workers. Run publishes the work
 * and its counters under one mutex, wakes the workers and draws indices through Take, as each
 * worker does from Loop. The thread that finishes the last index wakes the caller, which then
 * clears the work.
 */
#include "engine/render/BandPool.h"

#include <sched.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>

namespace engine {

BandPool& BandPool::Shared() {
    static BandPool pool([] {
        cpu_set_t set;
        CPU_ZERO(&set);
        int cpus = sched_getaffinity(0, sizeof(set), &set) == 0
                       ? CPU_COUNT(&set)
                       : static_cast<int>(std::thread::hardware_concurrency());
        // One usable core gives no workers, four or more give three; an unknown count of 0 also
        // clamps to none.
        return std::clamp(cpus - 1, 0, 3);
    }());
    return pool;
}

BandPool::BandPool(int workers) : owner_(::getpid()) {
    for (int i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { Loop(); });
    }
}

BandPool::~BandPool() {
    if (::getpid() != owner_) {
        // A forked child: the threads are the parent's, there is nobody to join.
        for (std::thread& t : workers_) {
            // Destroying a std::thread that is still joinable would end the process.
            t.detach();
        }
        (void)sync_.release();
        return;
    }
    {
        std::lock_guard lock(sync_->mutex);
        stop_ = true;
    }
    sync_->wake.notify_all();
    for (std::thread& t : workers_) {
        t.join();
    }
}

void BandPool::Run(int count, int threads, const std::function<void(int)>& work) {
    // A child made by fork has none of the workers: it draws alone.
    if (threads <= 1 || workers_.empty() || count <= 1 || ::getpid() != owner_) {
        for (int i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::lock_guard running(sync_->running);
    {
        std::lock_guard lock(sync_->mutex);
        work_ = &work;
        count_ = count;
        next_ = 0;
        unfinished_ = count;
        wanted_ = std::min(threads - 1, static_cast<int>(workers_.size()));
        ++run_;
    }
    sync_->wake.notify_all();
    Take();
    std::unique_lock lock(sync_->mutex);
    // Indices taken by workers may still be running when Take returns, and they use the caller's
    // `work`.
    sync_->done.wait(lock, [&] { return unfinished_ == 0; });
    work_ = nullptr;
}

void BandPool::Take() {
    std::unique_lock lock(sync_->mutex);
    while (next_ < count_) {
        const int i = next_++;
        // Stays valid after unlocking: index i is still unfinished, so Run cannot return yet.
        const std::function<void(int)>& work = *work_;
        lock.unlock();
        work(i);
        lock.lock();
        if (--unfinished_ == 0) {
            sync_->done.notify_one();
        }
    }
}

void BandPool::Loop() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(sync_->mutex);
            // `seen` stops a worker joining the same run twice; one that wakes late finds no index
            // left and sleeps again.
            sync_->wake.wait(lock, [&] { return stop_ || (run_ != seen && wanted_ > 0); });
            if (stop_) {
                // SDL keeps per-thread state (its error text) that only its own threads free.
                SDL_TLSCleanup();
                return;
            }
            seen = run_;
            --wanted_;
        }
        Take();
    }
}

}  // namespace engine
