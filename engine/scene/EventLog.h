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
    static void Close();
    static bool Enabled();
    static void Write(std::string_view kind, std::string_view name,
                      const nlohmann::json& values = nlohmann::json::object());
    // Also keeps lines in memory (for tests).
    static void SetCapture(bool capture);
    static const std::vector<nlohmann::json>& Captured();
    static void ClearCaptured();
};

}  // namespace engine
