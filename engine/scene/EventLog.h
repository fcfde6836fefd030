#pragma once
// The event log of --log-events: one JSON object per line with at least "frame", "time"
// (scaled game time), "realtime" (unscaled), "kind" and "name", plus the event's own values.
// Kinds: "scene", "ui", and those the game adds ("bus", "popup", "sound", ...). The log holds
// only what is deterministic for a seed, so two runs can be compared line by line.

#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

class EventLog {
  public:
    // Starts writing to a file (truncated). Returns false if it cannot be opened.
    static bool Open(const std::string& path);
    // Flushes and closes the file; false if any line could not be written (a full disk, a
    // device that refuses writes), which the run reports as its failure.
    static bool Close();
    // A write to the file has failed since it was opened.
    static bool Failed();
    static bool Enabled();
    static void Write(std::string_view kind, std::string_view name,
                      const nlohmann::json& values = nlohmann::json::object());
    // Also keeps lines in memory (for tests).
    static void SetCapture(bool capture);
    static const std::vector<nlohmann::json>& Captured();
    static void ClearCaptured();
};

}  // namespace engine
