#pragma once
// Analytics (events with parameters, a user property, the current screen) and crash reporting
// (an exception's type and message). The local implementations append JSON lines to files in
// the data folder, and analytics also writes each call to the event log as kind "analytics"
// (so --log-events carries them); crash reports go to the event log as kind "crash".
//
// Threads: thread-safe; the event log is written only for calls on the main thread (it is the
// main thread's record of a run).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk {

using AnalyticsValue = std::variant<int64_t, double, std::string>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
};

// The service's predefined event and parameter names.
inline constexpr std::string_view EVENT_LEVEL_START = "level_start";
inline constexpr std::string_view EVENT_LEVEL_END = "level_end";
inline constexpr std::string_view EVENT_EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
inline constexpr std::string_view EVENT_SPEND_VIRTUAL_CURRENCY = "spend_virtual_currency";
inline constexpr std::string_view EVENT_TUTORIAL_BEGIN = "tutorial_begin";
inline constexpr std::string_view EVENT_TUTORIAL_COMPLETE = "tutorial_complete";
inline constexpr std::string_view EVENT_SHARE = "share";
inline constexpr std::string_view EVENT_UNLOCK_ACHIEVEMENT = "unlock_achievement";
inline constexpr std::string_view EVENT_SCREEN_VIEW = "screen_view";
inline constexpr std::string_view PARAMETER_LEVEL_NAME = "level_name";
inline constexpr std::string_view PARAMETER_SUCCESS = "success";
inline constexpr std::string_view PARAMETER_VIRTUAL_CURRENCY_NAME = "virtual_currency_name";
inline constexpr std::string_view PARAMETER_VALUE = "value";
inline constexpr std::string_view PARAMETER_ITEM_NAME = "item_name";
inline constexpr std::string_view PARAMETER_ITEM_ID = "item_id";
inline constexpr std::string_view PARAMETER_CONTENT_TYPE = "content_type";
inline constexpr std::string_view PARAMETER_ACHIEVEMENT_ID = "achievement_id";
inline constexpr std::string_view PARAMETER_SCREEN_NAME = "screen_name";
inline constexpr std::string_view PARAMETER_SCREEN_CLASS = "screen_class";

// Limits the service puts on names; a call that breaks them is dropped with a warning.
constexpr size_t MAX_EVENT_NAME_LENGTH = 40;
constexpr size_t MAX_PARAMETERS = 25;
constexpr size_t MAX_USER_PROPERTY_NAME_LENGTH = 24;

// 1..maxLength letters, digits and '_', starting with a letter.
bool IsValidAnalyticsName(std::string_view name, size_t maxLength = MAX_EVENT_NAME_LENGTH);

class Analytics {
  public:
    virtual ~Analytics() = default;
    // Off: every call is dropped (nothing is queued for later).
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(std::string_view name,
                          const std::vector<AnalyticsParameter>& parameters = {}) = 0;
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
    virtual void SetCurrentScreen(std::string_view screenName, std::string_view screenClass) = 0;
};

class CrashReporter {
  public:
    virtual ~CrashReporter() = default;
    // A caught exception (or an error the game treats as one): its type name and message.
    virtual void LogException(std::string_view type, std::string_view message) = 0;
};

struct LocalAnalyticsSettings {
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    // A file larger than this when it is first opened is moved to NAME.1 (one old file kept).
    uint64_t maxFileBytes = 4u << 20;
};

// Lines of "analytics.jsonl": {"time": ISO-8601 UTC, "type": "event" | "screen_view" |
// "user_property", "name": ..., "params": {...} | "value": ...}.
class LocalAnalytics : public Analytics {
  public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    explicit LocalAnalytics(LocalAnalyticsSettings settings = {});
    ~LocalAnalytics() override;

    void SetCollectionEnabled(bool enabled) override;
    void LogEvent(std::string_view name,
                  const std::vector<AnalyticsParameter>& parameters = {}) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;
    void SetCurrentScreen(std::string_view screenName, std::string_view screenClass) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Lines of "crashes.jsonl": {"time": ..., "type": ..., "message": ...}; each report is also
// written to the debug log.
class LocalCrashReporter : public CrashReporter {
  public:
    static constexpr const char* FILE_NAME = "crashes.jsonl";

    explicit LocalCrashReporter(LocalAnalyticsSettings settings = {});
    ~LocalCrashReporter() override;

    void LogException(std::string_view type, std::string_view message) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk
