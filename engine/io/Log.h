#pragma once
// The debug log: message, warning and error, nothing more. Lines go to stderr (unless muted)
// and to any capture a test has opened.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { MESSAGE, WARNING, ERROR };

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Debug {
  public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void Write(LogLevel level, std::string_view message);
    // Lines below this level are not printed (they still reach captures and sinks).
    static void SetPrintLevel(LogLevel level);
    static void SetMuted(bool muted);
    // Extra receivers (crash reporting, the event log); returns an id for RemoveSink.
    static int AddSink(std::function<void(const LogEntry&)> sink);
    static void RemoveSink(int id);
};

// Collects every log line while it lives (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(std::string_view text, LogLevel level) const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    size_t CountLevel(LogLevel level) const;
    void Clear() { entries_.clear(); }

  private:
    int sinkId_;
    std::vector<LogEntry> entries_;
};

}  // namespace engine
