/*
 * Writes analytics events and crash reports as JSON lines to local files, and mirrors them to the
 * engine's event log when called on the main thread. LocalAnalytics checks its switch and the
 * names, builds the parameters and passes them to Record, which adds the time stamp.
 * LocalCrashReporter builds its line directly and has no switch. Both write through JsonLinesFile,
 * whose mutex lets several threads append. The file is opened by the first line written, so an
 * object that records nothing creates none.
 */
#include "sdk/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"

namespace sdk {
namespace {

// Zero-padded and in UTC, so stamps compared as plain text are in time order.
std::string UtcStamp() {
    engine::LocalDateTime t = engine::Clock::ToUtc(engine::Clock::UtcNow());
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

// One JSON-lines file, opened on first use and flushed after every line.
class JsonLinesFile {
  public:
    // An empty dataFolder means the engine's own data folder. The file itself is not touched until
    // the first Append.
    JsonLinesFile(const LocalAnalyticsSettings& settings, const char* name)
        : path_((settings.dataFolder.empty() ? engine::DataFolder::Path() : settings.dataFolder) /
                name),
          maxBytes_(settings.maxFileBytes) {}
    ~JsonLinesFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    void Append(const nlohmann::ordered_json& line) {
        // A record stays on one line because line breaks inside strings are escaped. Bytes that
        // are not valid UTF-8 are replaced; the default handler would throw on them.
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        std::lock_guard lock(mutex_);
        // After a failed open this object does not try again and drops its lines. A failed write
        // just warns, and the next line is tried as usual.
        if (file_ == nullptr && !failed_) {
            Open();
        }
        if (file_ == nullptr) {
            return;
        }
        // The flush hands the line to the system at once, so it is kept if the process crashes
        // right after.
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
            std::fflush(file_) != 0) {
            engine::Debug::LogWarning("Couldn't write to '" + path_.string() + "'");
        }
    }

  private:
    void Open() {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
        // For a file that does not exist yet, file_size returns the largest value and sets ec, so
        // ec has to be tested as well. With a limit of 1000 bytes, a file of 1000 stays and one of
        // 1001 becomes the ".1" file, replacing an older one. The size is checked only on opening,
        // so a file may grow past the limit while in use.
        if (std::filesystem::file_size(path_, ec) > maxBytes_ && !ec) {
            std::filesystem::rename(path_, path_.string() + ".1", ec);
        }
        // Appended to only as a regular file of its own: never through a link, never into a
        // FIFO or device that took the name (non-blocking, so that a FIFO does not hang).
        const int fd =
            ::open(path_.c_str(),
                   O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat st {};
        // Asks about the descriptor, not the path, so the answer holds for the file that was
        // really opened.
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
        } else if (fd >= 0) {
            // On success the stream owns the descriptor and fclose closes it; on failure it still
            // has to be closed here.
            file_ = ::fdopen(fd, "a");
            if (file_ == nullptr) {
                ::close(fd);
            }
        }
        if (file_ == nullptr) {
            failed_ = true;  // said once, not on every call
            engine::Debug::LogWarning("Couldn't open '" + path_.string() + "' for writing");
        }
    }

    std::mutex mutex_;
    std::filesystem::path path_;
    uint64_t maxBytes_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

nlohmann::json ToJson(const AnalyticsValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) {
        return *i;
    }
    // The JSON library writes a NaN or infinite double as null.
    if (auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    return std::get<std::string>(v);
}

}  // namespace

// Length is counted in bytes, and only ASCII letters and digits pass, whatever the locale:
// "level_1" is valid, "1_level" and "_level" are not.
bool IsValidAnalyticsName(std::string_view name, size_t maxLength) {
    if (name.empty() || name.size() > maxLength) {
        return false;
    }
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0])) {
        return false;
    }
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
    }
    return true;
}

struct LocalAnalytics::Impl {
    explicit Impl(const LocalAnalyticsSettings& s) : file(s, FILE_NAME) {}
    JsonLinesFile file;
    std::atomic<bool> enabled{true};

    // The file gets extra and the event log gets eventLogValues, as the two have different shapes.
    // Ordered JSON keeps time, type and name at the front of the line; an extra field with one of
    // these names would overwrite it.
    void Record(const char* type, std::string_view name, const nlohmann::ordered_json& extra,
                const nlohmann::json& eventLogValues, std::string_view eventLogName) {
        nlohmann::ordered_json line;
        line["time"] = UtcStamp();
        line["type"] = type;
        line["name"] = std::string(name);
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            line[it.key()] = it.value();
        }
        file.Append(line);
        // Calls from other threads reach the file but not the event log.
        if (engine::MainThread::IsMainThread()) {
            engine::EventLog::Write("analytics", eventLogName, eventLogValues);
        }
    }
};

LocalAnalytics::LocalAnalytics(LocalAnalyticsSettings settings)
    : impl_(std::make_unique<Impl>(settings)) {}

LocalAnalytics::~LocalAnalytics() = default;

// The switch is read at the start of each call, so a call already past that test still writes its
// line.
void LocalAnalytics::SetCollectionEnabled(bool enabled) {
    impl_->enabled = enabled;
}

void LocalAnalytics::LogEvent(std::string_view name,
                              const std::vector<AnalyticsParameter>& parameters) {
    if (!impl_->enabled) {
        return;
    }
    // A bad event name loses the whole event, a bad parameter name just that parameter.
    if (!IsValidAnalyticsName(name)) {
        engine::Debug::LogWarning("Analytics: dropped an event with the invalid name '" +
                                  std::string(name) + "'");
        return;
    }
    // Two copies of the same data: params keeps the caller's order for the file, while values, a
    // plain json object, is sorted by key.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    nlohmann::json values = nlohmann::json::object();
    for (const auto& p : parameters) {
        if (!IsValidAnalyticsName(p.name)) {
            engine::Debug::LogWarning("Analytics: event '" + std::string(name) +
                                      "' dropped the parameter with the invalid name '" + p.name +
                                      "'");
            continue;
        }
        // At the limit, a name already stored is still let through because it adds no entry; the
        // later value replaces the earlier one.
        if (params.size() >= MAX_PARAMETERS && !params.contains(p.name)) {
            engine::Debug::LogWarning("Analytics: event '" + std::string(name) +
                                      "' has more than " + std::to_string(MAX_PARAMETERS) +
                                      " parameters; dropped '" + p.name + "'");
            continue;
        }
        params[p.name] = ToJson(p.value);
        values[p.name] = ToJson(p.value);
    }
    impl_->Record("event", name, {{"params", params}}, values, name);
}

void LocalAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
    if (!impl_->enabled) {
        return;
    }
    if (!IsValidAnalyticsName(name, MAX_USER_PROPERTY_NAME_LENGTH)) {
        engine::Debug::LogWarning("Analytics: dropped a user property with the invalid name '" +
                                  std::string(name) + "'");
        return;
    }
    // In the event log the entry has a fixed name, so the property's own name travels among the
    // values.
    impl_->Record("user_property", name, {{"value", std::string(value)}},
                  {{"property", std::string(name)}, {"value", std::string(value)}},
                  "user_property");
}

void LocalAnalytics::SetCurrentScreen(std::string_view screenName, std::string_view screenClass) {
    if (!impl_->enabled) {
        return;
    }
    // No name test is needed: the event and parameter names are constants, and the screen's name
    // and class are just values.
    nlohmann::ordered_json params = {{PARAMETER_SCREEN_NAME, std::string(screenName)},
                                     {PARAMETER_SCREEN_CLASS, std::string(screenClass)}};
    nlohmann::json values = {{PARAMETER_SCREEN_NAME, std::string(screenName)},
                             {PARAMETER_SCREEN_CLASS, std::string(screenClass)}};
    impl_->Record("screen_view", EVENT_SCREEN_VIEW, {{"params", params}}, values,
                  EVENT_SCREEN_VIEW);
}

struct LocalCrashReporter::Impl {
    explicit Impl(const LocalAnalyticsSettings& s) : file(s, FILE_NAME) {}
    JsonLinesFile file;
};

LocalCrashReporter::LocalCrashReporter(LocalAnalyticsSettings settings)
    : impl_(std::make_unique<Impl>(settings)) {}

LocalCrashReporter::~LocalCrashReporter() = default;

// Type and message are free text without a name test. Reports are written whatever
// SetCollectionEnabled was given, since that switch belongs to LocalAnalytics.
void LocalCrashReporter::LogException(std::string_view type, std::string_view message) {
    nlohmann::ordered_json line;
    line["time"] = UtcStamp();
    line["type"] = std::string(type);
    line["message"] = std::string(message);
    impl_->file.Append(line);
    engine::Debug::Log("Crash report: " + std::string(type) + ": " + std::string(message));
    if (engine::MainThread::IsMainThread()) {
        engine::EventLog::Write("crash", type, {{"message", std::string(message)}});
    }
}

}  // namespace sdk
