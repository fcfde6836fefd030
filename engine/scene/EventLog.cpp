/*
 * Builds one JSON line per event and sends it to a file, to a list in memory, or to both. The two
 * outputs share one state object and are switched on separately, by Open and by SetCapture; with
 * both off, Write returns before building anything. A write error stays set until Close reports
 * and clears it or a new Open succeeds.
 */
#include "engine/scene/EventLog.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/scene/Engine.h"

namespace engine {
namespace {
struct LogState {
    std::unique_ptr<std::ofstream> file;
    bool failed = false;
    bool capture = false;
    std::vector<nlohmann::json> captured;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

bool EventLog::Open(const std::string& path) {
    // Opened into a local first, so a failed open leaves the current file and its error state as
    // they were.
    auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*file) {
        return false;
    }
    State().file = std::move(file);
    State().failed = false;
    return true;
}

bool EventLog::Close() {
    LogState& s = State();
    if (s.file) {
        s.file->flush();
        s.file->close();
        // Buffered output may fail only when it is flushed or closed, so the stream is checked
        // again here. With no file open, Close returns true.
        s.failed = s.failed || !*s.file;
    }
    s.file.reset();
    const bool written = !s.failed;
    s.failed = false;
    return written;
}

bool EventLog::Failed() {
    return State().failed;
}

bool EventLog::Enabled() {
    return State().file != nullptr || State().capture;
}

void EventLog::Write(std::string_view kind, std::string_view name, const nlohmann::json& values) {
    LogState& s = State();
    if (!s.file && !s.capture) {
        return;
    }
    // Keeps insertion order, so the common fields lead each line. An event value with the same key
    // as one of them, such as "name", replaces it in place.
    nlohmann::ordered_json line;
    if (Engine::Exists()) {
        Engine& e = Engine::Get();
        line["frame"] = e.frameCount;
        // Rounded to microseconds: the clocks are sums of frame times, and their last digits
        // are only noise to a reader.
        auto micro = [](double t) { return std::round(t * 1e6) / 1e6; };
        line["time"] = micro(e.inFixedStep ? e.fixedTime : e.gameTime);
        line["realtime"] = micro(e.unscaledTime);
    } else {
        line["frame"] = 0;
        line["time"] = 0.0;
        line["realtime"] = 0.0;
    }
    line["kind"] = std::string(kind);
    line["name"] = std::string(name);
    if (values.is_object()) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            line[it.key()] = it.value();
        }
    }
    if (s.file && !s.failed) {
        *s.file << line.dump() << '\n';
        s.failed = !*s.file;
    }
    if (s.capture) {
        // The round trip through text gives tests what a reader of the file would parse: a NaN,
        // for example, comes back as null.
        s.captured.push_back(nlohmann::json::parse(line.dump()));
    }
}

void EventLog::SetCapture(bool capture) {
    State().capture = capture;
}
const std::vector<nlohmann::json>& EventLog::Captured() {
    return State().captured;
}
void EventLog::ClearCaptured() {
    State().captured.clear();
}

}  // namespace engine
