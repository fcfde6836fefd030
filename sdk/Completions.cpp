/*
 * Holds functions posted from different threads and runs them on the main thread once they are
 * due. PostAt stores an entry and makes sure Drain is queued on the engine's dispatcher; Drain
 * picks out the due entries, queues itself again while others wait, then runs the due ones in a
 * fixed order. The entries and the note of which dispatcher has a drain queued are shared under
 * one mutex.
 */
#include "sdk/Completions.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/MainThread.h"

namespace sdk {
namespace {

// Stays 0 on a thread that never calls SetCurrentSource.
thread_local uint64_t t_source = 0;

// Either `due` is known from the start, or `delay` is kept until the first drain turns it into a
// due time.
struct Entry {
    double delay = 0;
    double due = 0;
    bool dueKnown = false;
    uint64_t source = 0;
    uint64_t seq = 0;
    std::function<void()> fn;
    // The engine the completion belongs to; one left over from an earlier engine is dropped.
    std::weak_ptr<engine::MainThreadDispatcher> dispatcher;
};

struct State {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<uint64_t> nextSeq{0};  // per source
    // The dispatcher that already has a drain queued; it keeps many posts from queuing one each.
    std::weak_ptr<engine::MainThreadDispatcher> tickingOn;
};

State& Shared() {
    static State state;
    return state;
}

std::atomic<uint64_t> g_sources{0};

void Drain();

// Under the mutex: makes sure a drain is queued on the engine's dispatcher.
void EnsureTick(State& s) {
    auto dispatcher = engine::MainThread::Dispatcher();
    if (!dispatcher || s.tickingOn.lock() == dispatcher) {
        return;
    }
    s.tickingOn = dispatcher;
    dispatcher->Post(&Drain);
}

void Drain() {
    State& s = Shared();
    std::vector<Entry> ready;
    {
        std::lock_guard lock(s.mutex);
        // This drain is used up, so the next EnsureTick must be able to queue another.
        s.tickingOn.reset();
        if (!engine::Engine::Exists()) {
            return;
        }
        auto current = engine::Engine::Get().Dispatcher();
        double now = engine::Engine::Get().unscaledTime;
        std::vector<Entry> waiting;
        for (auto& e : s.entries) {
            if (e.dispatcher.lock() != current) {
                continue;
            }
            if (!e.dueKnown) {
                // A delay of 2 first seen at time 10 becomes due at 12; later drains keep that
                // time.
                e.due = now + e.delay;
                e.dueKnown = true;
            }
            // A little slack: the clock is a sum of frame times and carries rounding.
            (e.due <= now + 1e-9 ? ready : waiting).push_back(std::move(e));
        }
        s.entries = std::move(waiting);
        if (!s.entries.empty()) {
            EnsureTick(s);
        }
    }
    std::sort(ready.begin(), ready.end(), [](const Entry& a, const Entry& b) {
        if (a.due != b.due) {
            return a.due < b.due;
        }
        return a.source != b.source ? a.source < b.source : a.seq < b.seq;
    });
    // Runs without the mutex, so a completion may post again; the new entry waits for a later
    // drain.
    for (auto& e : ready) {
        e.fn();
    }
}

}  // namespace

void Completions::SetCurrentSource(uint64_t source) {
    t_source = source;
}

uint64_t Completions::NewSource() {
    // The first number handed out is 1, which leaves 0 for the main thread.
    return ++g_sources;
}

bool Completions::OnMainThread() {
    return engine::MainThread::IsMainThread() && engine::Engine::Exists();
}

double Completions::Now() {
    return engine::Engine::Exists() ? engine::Engine::Get().unscaledTime : 0.0;
}

// `dueOrDelay` is a point in time when `dueKnown` is set, else a number of seconds. Negative
// values become 0.
void Completions::PostAt(std::function<void()> apply, double dueOrDelay, bool dueKnown) {
    auto dispatcher = engine::MainThread::Dispatcher();
    if (!dispatcher || !apply) {
        return;
    }
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    Entry e;
    e.dueKnown = dueKnown;
    (dueKnown ? e.due : e.delay) = std::max(0.0, dueOrDelay);
    e.source = engine::MainThread::IsMainThread() ? 0 : t_source;
    if (s.nextSeq.size() <= e.source) {
        s.nextSeq.resize(e.source + 1, 0);
    }
    // Numbers count up per source, so the order within one thread does not depend on how threads
    // interleave.
    e.seq = s.nextSeq[e.source]++;
    e.fn = std::move(apply);
    e.dispatcher = dispatcher;
    s.entries.push_back(std::move(e));
    EnsureTick(s);
}

void Completions::Post(std::function<void()> apply, double delaySeconds) {
    const double delay = std::max(0.0, delaySeconds);
    if (OnMainThread()) {
        PostAt(std::move(apply), Now() + delay, true);
    } else {
        PostAt(std::move(apply), delay, false);
    }
}

size_t Completions::Pending() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.entries.size();
}

void Completions::Clear() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
}

}  // namespace sdk
