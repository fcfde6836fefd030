#pragma once
// Plumbing shared by the local SDK implementations (not part of any SDK's API):
//  - Worker: one background thread per service; every job holds an engine work token, so a
//    headless frame waits for it and what it hands to the main thread arrives in a fixed frame.
//  - Timers: delays measured on the engine's unscaled clock, run on the main thread; the
//    simulated networks use them so that their delays are the same in every headless run.
//  - TempFile: a file written under a temporary name and renamed over its target only once
//    it is complete and flushed.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/io/Result.h"

namespace sdk::detail {

// Work for the main thread that a job hands back (empty for none).
using MainThreadWork = std::function<void()>;
using Job = std::function<MainThreadWork()>;

class Worker {
  public:
    explicit Worker(std::string name);
    // Runs the jobs still queued (with Stopping() set, so long transfers give up), then joins.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Thread-safe. The job runs on the worker thread, in the order queued; what it returns runs
    // on the main thread at the start of a later frame. Without an engine the returned work is
    // dropped (there is no main loop to run it).
    void Run(Job job);
    bool Stopping() const;
    const std::atomic<bool>& StoppingFlag() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

class Timers {
  public:
    Timers();
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Thread-safe. Runs `fn` on the main thread in the first frame whose unscaled time is at
    // least `seconds` later than now (0: the next frame). Calls from another thread count from
    // the next frame. Entries due in the same frame run in the order of their due times, then
    // in the order they were added.
    void After(double seconds, std::function<void()> fn);
    // Forgets every pending entry.
    void Clear();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Temporary names are ".<name>.part-<pid>-<n>" beside their target, so that a later run can
// tell the leftovers of a dead process.
constexpr const char* PART_MARK = ".part-";
std::string TempName(const std::filesystem::path& target);

class TempFile {
  public:
    TempFile() = default;
    ~TempFile();  // discards an uncommitted file
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates a file under TempName(target) beside `target`.
    engine::Status Open(const std::filesystem::path& target);
    engine::Status Write(const void* data, size_t size);
    // Flushes the file, renames it over the target and flushes the folder.
    engine::Status Commit();
    void Discard();
    uint64_t BytesWritten() const { return written_; }

    // Removes temporary files and folders left in `folder` by processes that no longer run.
    static void RemoveStale(const std::filesystem::path& folder);

  private:
    std::filesystem::path target_, temp_;
    int fd_ = -1;
    uint64_t written_ = 0;
};

// Copies a regular file through a TempFile; fails on anything larger than maxBytes.
engine::Status CopyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to,
                              uint64_t maxBytes, const std::atomic<bool>* cancel = nullptr);

// "YYYYMMDD-HHMMSS" of the local clock, for names of files set aside.
std::string FileTimeStamp();

}  // namespace sdk::detail
