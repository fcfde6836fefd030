/*
 * Gives services a background thread, main-thread delays and files that replace their target in
 * one step. A job goes from Run through the queue to Loop on the worker thread, and the work it
 * returns is posted to Completions for the main thread. Timers post there too: a tick runs what is
 * due and posts another while entries wait. Worker and Timers keep their data in a shared State,
 * which a running thread or tick can hold beyond its owner. TempFile needs Open, Write, then
 * Commit; without Commit the temporary file is removed.
 */
#include "sdk/Worker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/MainThread.h"
#include "sdk/Completions.h"

namespace sdk::detail {

// --- Worker ---------------------------------------------------------------------------------

struct Worker::State {
    std::string name;
    uint64_t source = 0;  // orders this worker's completions among the others'
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Job, engine::WorkToken>> queue;
    std::atomic<bool> stopping{false};
    bool quit = false;
    bool abandoned = false;  // the owner went away on this very thread: drop the rest
    std::thread thread;

    // Holds its own reference to the State, which keeps the mutex and queue alive after a detach
    // in the destructor.
    static void Loop(std::shared_ptr<State> self) {
        Completions::SetCurrentSource(self->source);
        while (true) {
            std::pair<Job, engine::WorkToken> item;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->quit || !self->queue.empty(); });
                // `quit` alone doesn't end the loop: with three jobs still queued all three run
                // first, and the empty queue then ends it. `abandoned` ends it at once.
                if (self->queue.empty() || self->abandoned) {
                    self->queue.clear();
                    return;
                }
                item = std::move(self->queue.front());
                self->queue.pop_front();
            }
            MainThreadWork then;
            try {
                // Runs without the lock, so a job may call Run on its own worker. If it throws a
                // std::exception, `then` stays empty and the loop goes on.
                then = item.first();
            } catch (const std::exception& e) {
                engine::Debug::LogError(self->name + ": a background job failed: " + e.what());
            }
            if (then) {
                Completions::Post(std::move(then));
            }
            // The token ends here if nothing was posted.
        }
    }
};

Worker::Worker(std::string name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->source = Completions::NewSource();
}

Worker::~Worker() {
    state_->stopping = true;
    {
        std::lock_guard lock(state_->mutex);
        // Changed under the mutex, or Loop could test its condition just before the change and
        // then sleep through the notify.
        state_->quit = true;
    }
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        // Destroyed from one of its own jobs (the last owner let go there): the thread can't
        // join itself, so it ends after this job and the queued ones are dropped.
        {
            std::lock_guard lock(state_->mutex);
            state_->abandoned = true;
        }
        state_->thread.detach();
        return;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

void Worker::Run(Job job) {
    // Taken before the job is queued, so it never waits uncounted. Once `quit` is set the job is
    // dropped and the token goes with it.
    engine::WorkToken token = engine::MainThread::BeginWork();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->quit) {
            return;
        }
        state_->queue.emplace_back(std::move(job), std::move(token));
        if (!state_->thread.joinable()) {
            // Started on first use: a service the game never calls costs no thread.
            state_->thread = std::thread(State::Loop, state_);
        }
    }
    state_->wake.notify_one();
}

bool Worker::Stopping() const {
    return state_->stopping.load();
}

const std::atomic<bool>& Worker::StoppingFlag() const {
    return state_->stopping;
}

// --- Timers ---------------------------------------------------------------------------------

struct Timers::State {
    struct Entry {
        double delay = 0;
        std::optional<double> due;
        uint64_t seq = 0;
        std::function<void()> fn;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    uint64_t nextSeq = 0;
    // The dispatcher our tick is queued on; a new engine needs a new tick.
    std::weak_ptr<engine::MainThreadDispatcher> tickingOn;

    // Call with the mutex held, as After and Tick do. One pending tick per dispatcher is enough;
    // an expired `tickingOn` locks to null, so a new engine gets its own.
    static void EnsureTick(const std::shared_ptr<State>& self) {
        auto dispatcher = engine::MainThread::Dispatcher();
        if (!dispatcher || self->tickingOn.lock() == dispatcher) {
            return;
        }
        self->tickingOn = dispatcher;
        std::weak_ptr<State> weak = self;
        // Through the completion queue, so that timers and completions of one frame keep one
        // order in every run.
        Completions::Post([weak] {
            if (auto s = weak.lock()) {
                Tick(s);
            }
        });
    }

    static void Tick(const std::shared_ptr<State>& self) {
        std::vector<Entry> ready;
        {
            std::lock_guard lock(self->mutex);
            // Cleared first, or EnsureTick below would take this running tick for a pending one
            // and post no successor.
            self->tickingOn.reset();
            if (!engine::Engine::Exists()) {
                return;
            }
            double now = engine::Engine::Get().unscaledTime;
            auto& list = self->entries;
            for (auto& e : list) {
                if (!e.due) {
                    // An entry added by another thread with delay 0.5 and first seen at 10.0 is
                    // due at 10.5; with delay 0 it is due in this very tick.
                    e.due = now + e.delay;
                }
            }
            // A little slack: the clock is a sum of frame times and carries rounding.
            auto isDue = [now](const Entry& e) { return *e.due <= now + 1e-9; };
            std::vector<Entry> waiting;
            for (auto& e : list) {
                (isDue(e) ? ready : waiting).push_back(std::move(e));
            }
            list = std::move(waiting);
            if (!list.empty()) {
                EnsureTick(self);
            }
        }
        // Entries with (due, seq) of (2.0, 3), (1.5, 7) and (2.0, 1) run in the order 7, 1, 3.
        std::sort(ready.begin(), ready.end(), [](const Entry& a, const Entry& b) {
            return *a.due != *b.due ? *a.due < *b.due : a.seq < b.seq;
        });
        // The lock is released by now, so a callback may call After or Clear. Clear no longer
        // stops the entries already moved to `ready`.
        for (auto& e : ready) {
            e.fn();
        }
    }
};

Timers::Timers() : state_(std::make_shared<State>()) {}

Timers::~Timers() {
    Clear();
}

void Timers::After(double seconds, std::function<void()> fn) {
    std::lock_guard lock(state_->mutex);
    State::Entry e;
    // Negative values become 0, and so does NaN, because std::max returns its first argument when
    // the comparison is false.
    e.delay = std::max(0.0, seconds);
    e.seq = state_->nextSeq++;
    e.fn = std::move(fn);
    if (engine::MainThread::IsMainThread() && engine::Engine::Exists()) {
        e.due = engine::Engine::Get().unscaledTime + e.delay;
    }
    state_->entries.push_back(std::move(e));
    State::EnsureTick(state_);
}

void Timers::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

// --- TempFile -------------------------------------------------------------------------------

namespace {
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}
}  // namespace

// The pid separates processes and the atomic counter separates calls within one: for "save.db" in
// process 412 the first name is ".save.db.part-412-0". RemoveStale relies on this form.
std::string TempName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return "." + target.filename().string() + PART_MARK + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

TempFile::~TempFile() {
    Discard();
}

engine::Status TempFile::Open(const std::filesystem::path& target) {
    Discard();
    target_ = target;
    // A bare name such as "a.txt" has no parent. The temporary file sits in the target's own
    // folder because rename works only within one file system.
    std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
    temp_ = dir / TempName(target);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        auto err = engine::MakeError(ErrnoText("Couldn't create", temp_));
        temp_.clear();
        return err;
    }
    written_ = 0;
    return {};
}

engine::Status TempFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may take only part: of 100 bytes with 60 taken, 40 remain for the next round.
        // After an error the file stays open until Discard or the destructor.
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return engine::MakeError(ErrnoText("Couldn't write", temp_));
        }
        p += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    return {};
}

engine::Status TempFile::Commit() {
    if (fd_ < 0) {
        return engine::MakeError("Nothing to commit for '" + target_.string() + "'");
    }
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (::fsync(fd_) != 0) {
        auto err = engine::MakeError(ErrnoText("Couldn't flush", temp_));
        Discard();
        return err;
    }
    int fd = fd_;
    // Cleared before close, so Discard can't close the same number a second time, even if close
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0) {
        auto err = engine::MakeError(ErrnoText("Couldn't close", temp_));
        Discard();
        return err;
    }
    if (engine::InspectEntry(target_) == engine::EntryKind::OTHER) {
        auto err =
            engine::MakeError("'" + target_.string() + "' is a " + engine::EntryKindName(target_) +
                              ", not a regular file; not replaced");
        Discard();
        return err;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        auto err = engine::MakeError(ErrnoText("Couldn't replace", target_));
        Discard();
        return err;
    }
    temp_.clear();
    std::filesystem::path dir = target_.parent_path().empty() ? "." : target_.parent_path();
    // Makes the rename itself durable. Best effort: the new file is already in place, so a failure
    // isn't reported.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

void TempFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void TempFile::RemoveStale(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        size_t mark = name.rfind(PART_MARK);
        if (name.empty() || name[0] != '.' || mark == std::string::npos) {
            continue;
        }
        long pid = std::strtol(name.c_str() + mark + std::strlen(PART_MARK), nullptr, 10);
        // Signal 0 only probes. ESRCH means no such process; a process of another user gives EPERM
        // and its file stays. The pid <= 0 test comes first because kill treats such values as
        // process groups.
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

engine::Status CopyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to,
                              uint64_t maxBytes, const std::atomic<bool>* cancel) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) {
        return engine::MakeError("'" + from.string() + "' is not a file");
    }
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return engine::MakeError(ErrnoText("Couldn't open", from));
    }
    TempFile out;
    engine::Status st = out.Open(to);
    std::vector<char> buffer(1 << 16);
    while (st) {
        if (cancel != nullptr && cancel->load()) {
            st = engine::MakeError("cancelled");
            break;
        }
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            st = engine::MakeError(ErrnoText("Couldn't read", from));
            break;
        }
        if (n == 0) {
            break;
        }
        // Counts bytes actually read, so a file that grows during the copy is caught too. With a
        // limit of 100000, a first block of 65536 passes; a second of 34465 makes 100001 and is
        // refused before it is written.
        if (out.BytesWritten() + static_cast<uint64_t>(n) > maxBytes) {
            st = engine::MakeError("'" + from.string() + "' is larger than " +
                                   std::to_string(maxBytes) + " bytes");
            break;
        }
        st = out.Write(buffer.data(), static_cast<size_t>(n));
    }
    ::close(in);
    // The destructor of `out` removes the temporary file, and the target is left as it was.
    if (!st) {
        return st;
    }
    return out.Commit();
}

std::string FileTimeStamp() {
    engine::LocalDateTime t = engine::Clock::LocalNow();
    // Zero padding makes the names sort by local time; two calls within one second give the same
    // text.
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace sdk::detail
