#pragma once
// A few threads that draw the bands of a software frame side by side. A frame without a
// graphics card costs pixels, and horizontal bands of rows share none, so each band is drawn
// with every command in list order by whichever thread takes it: two cores draw a frame in
// about half the time, and the picture is the same with any number of threads. A band of a
// few hundred kilobytes also stays in the core's cache while all its sprites are drawn.
// The threads live as long as the process and sleep between frames.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class BandPool {
  public:
    // The process's pool: one thread fewer than the cores this process may use, at most
    // three (the drawing thread takes bands too).
    static BandPool& Shared();
    explicit BandPool(int workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Threads that draw at once, the caller's included.
    int Threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Calls work(i) once for every i in [0, count), on at most `threads` threads (the caller
    // among them), and returns when every call has returned.
    void Run(int count, int threads, const std::function<void(int)>& work);

  private:
    void Loop();
    // Runs the indices of the current run that nobody has taken yet.
    void Take();

    std::vector<std::thread> workers_;
    int owner_;  // the process whose threads the workers are
    // Held apart so that a forked child can leave them be: the parent's threads still wait on
    // them there, and destroying them would wait for those threads for ever.
    struct Sync {
        std::mutex running;  // one run at a time
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable done;
    };
    std::unique_ptr<Sync> sync_ = std::make_unique<Sync>();
    const std::function<void(int)>* work_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    int wanted_ = 0;  // workers still to join this run
    uint64_t run_ = 0;
    bool stop_ = false;
};

}  // namespace engine
