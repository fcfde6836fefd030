/*
 * Sends each log line to stderr and then to the registered sinks. The print level and muting
 * affect stderr alone, so sinks receive lines that were never printed. All settings and the sink
 * list live in one state behind a recursive mutex, held while the sinks run. LogCapture is such a
 * sink, tied to its object's lifetime.
 */
#include "engine/io/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
    std::recursive_mutex mutex;
    LogLevel printLevel = LogLevel::MESSAGE;
    bool muted = false;
    int nextSink = 1;
    std::vector<std::pair<int, std::function<void(const LogEntry&)>>> sinks;
};
LogState& State() {
    static LogState state;
    return state;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::WARNING:
            return "warning: ";
        case LogLevel::ERROR:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void Debug::Log(std::string_view m) {
    Write(LogLevel::MESSAGE, m);
}
void Debug::LogWarning(std::string_view m) {
    Write(LogLevel::WARNING, m);
}
void Debug::LogError(std::string_view m) {
    Write(LogLevel::ERROR, m);
}

void Debug::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // One lock around printing and the sinks keeps lines whole and captures consistent across
    // threads; it is recursive so that a sink may log.
    std::lock_guard lock(s.mutex);
    // The comparison relies on the enum running from MESSAGE up to ERROR.
    if (!s.muted && level >= s.printLevel) {
        // A string_view need not end in a zero byte, so its length is passed as the precision.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()),
                     message.data());
    }
    LogEntry entry{level, std::string(message)};
    // Looping over a copy lets a sink add or remove sinks without breaking the loop; one removed
    // midway still gets this entry. A sink that logs is called again for its own line, so it needs
    // a way to stop.
    auto sinks = s.sinks;
    for (auto& [id, sink] : sinks) {
        sink(entry);
    }
}

void Debug::SetPrintLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().printLevel = level;
}

void Debug::SetMuted(bool muted) {
    std::lock_guard lock(State().mutex);
    State().muted = muted;
}

int Debug::AddSink(std::function<void(const LogEntry&)> sink) {
    std::lock_guard lock(State().mutex);
    // Ids start at 1 and are not reused, so removing an old id a second time cannot hit a newer
    // sink.
    int id = State().nextSink++;
    State().sinks.emplace_back(id, std::move(sink));
    return id;
}

void Debug::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    auto& v = State().sinks;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->first == id) {
            v.erase(it);
            return;
        }
    }
}

LogCapture::LogCapture() {
    // The sink holds this object's address, which is why captures cannot be copied.
    sinkId_ = Debug::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() {
    // Waits for the lock, so a line being delivered by another thread is finished before the
    // entries go away.
    Debug::RemoveSink(sinkId_);
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
    for (const auto& e : entries_) {
        if (e.level == level && e.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t LogCapture::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& e : entries_) {
        // An entry counts once however often the text occurs in it, and an empty text matches
        // every entry.
        if (e.message.find(text) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

size_t LogCapture::CountLevel(LogLevel level) const {
    size_t n = 0;
    for (const auto& e : entries_) {
        n += e.level == level ? 1 : 0;
    }
    return n;
}

}  // namespace engine
