#include "sdk/RemoteConfig.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "sdk/Http.h"
#include "sdk/Worker.h"

namespace sdk {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// For " 42 " the first kept index is 1 and the last is 2, which gives length 2. The result points
// into `s`, so the original text must outlive it. The conversions need this because from_chars
// doesn't skip leading white space.
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::optional<double> ParseFinite(std::string_view text) {
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars stops at the first character it can't use, so the end test is what refuses
    // "12px". It also reads "inf" and "nan", which the last test turns away. Empty text fails
    // through `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

ConfigError FormatError(std::string_view key, const ConfigValue& value, const char* kind) {
    return ConfigError{ConfigErrorKind::FORMAT, "Remote config value '" + value.text +
                                                    "' of key '" + std::string(key) + "' is not " +
                                                    kind};
}

ConfigError Missing(std::string_view key) {
    return ConfigError{ConfigErrorKind::MISSING,
                       "Remote config key '" + std::string(key) + "' has no value"};
}

// Defaults become text so that they pass through the same conversions as fetched values.
std::string DefaultText(const ConfigDefault& value) {
    if (auto* i = std::get_if<int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (auto* i = std::get_if<int32_t>(&value)) {
        return std::to_string(*i);
    }
    if (auto* d = std::get_if<double>(&value)) {
        char buf[64];
        // The shortest form that reads back as the same double: 0.1 gives "0.1", and GetDouble
        // returns exactly the default that was set.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    return std::get<std::string>(value);
}

// The text the service keeps for one JSON value; nullopt for a null.
std::optional<std::string> ValueText(const nlohmann::json& v) {
    if (v.is_string()) {
        return v.get<std::string>();
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? "true" : "false";
    }
    if (v.is_null()) {
        return std::nullopt;
    }
    return v.dump();  // numbers in their shortest exact form; lists and objects as JSON text
}

int64_t ToMillis(engine::Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

ConfigResult<int64_t> ToLong(std::string_view key, const ConfigValue& value) {
    // A key without a value is reported as missing, before its empty text could be reported as
    // badly formed.
    if (value.source == ValueSource::STATIC) {
        return Missing(key);
    }
    std::string_view text = Trim(value.text);
    int64_t n = 0;
    // Integers are tried first to stay exact: 9007199254740993 would become 9007199254740992 by
    // way of a double. "8e2" stops here after the 8 and goes on to the real-number branch, which
    // gives 800; "12.5" fails both.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        return n;
    }
    // A whole real (800.0, 8e2): the conversion a config tool that writes numbers as reals
    // needs. 2^63 itself is out of range.
    if (auto d = ParseFinite(text);
        d && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0) {
        return static_cast<int64_t>(*d);
    }
    return FormatError(key, value, "a whole number");
}

ConfigResult<double> ToDouble(std::string_view key, const ConfigValue& value) {
    if (value.source == ValueSource::STATIC) {
        return Missing(key);
    }
    if (auto d = ParseFinite(Trim(value.text))) {
        return *d;
    }
    return FormatError(key, value, "a number");
}

const char* FetchStatusName(FetchStatus status) {
    switch (status) {
        case FetchStatus::SUCCESS:
            return "Success";
        case FetchStatus::FAILURE:
            return "Failure";
        case FetchStatus::NO_SOURCE:
            return "NoSource";
    }
    return "Unknown";
}

ConfigResult<int64_t> RemoteConfigService::GetLong(std::string_view key) const {
    return ToLong(key, GetValue(key));
}

ConfigResult<double> RemoteConfigService::GetDouble(std::string_view key) const {
    return ToDouble(key, GetValue(key));
}

ConfigResult<std::string> RemoteConfigService::GetString(std::string_view key) const {
    ConfigValue v = GetValue(key);
    if (v.source == ValueSource::STATIC) {
        return Missing(key);
    }
    // The move is spelled out because returning a member of a local would otherwise copy it.
    // Unlike the numeric getters, this one keeps surrounding white space.
    return std::move(v.text);
}

// --- LocalRemoteConfig ----------------------------------------------------------------------

struct LocalRemoteConfig::Impl {
    LocalRemoteConfigSettings settings;
    std::filesystem::path cachePath;
    mutable std::mutex mutex;
    Values defaults;
    Values active;
    // A later fetch that brings values replaces these, even if they were not activated.
    std::optional<Values> fetched;  // fetched and not yet activated

    struct Outcome {
        FetchResult result;
        // Empty when neither the source nor a kept copy gave anything; `fetched` is then left as
        // it was.
        std::optional<Values> values;
    };

    // Worker thread. The kept copy, if it is one of this source.
    std::optional<std::pair<int64_t, Values>> ReadCache() const {
        if (engine::InspectEntry(cachePath) == engine::EntryKind::MISSING) {
            return std::nullopt;
        }
        auto bytes = engine::ReadRegularFile(cachePath, settings.maxBytes);
        auto doc = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
        if (!doc.is_object() || !doc.contains("source") || !doc["source"].is_string() ||
            !doc.contains("fetchedAt") || !doc["fetchedAt"].is_number_integer() ||
            !doc.contains("values") || !doc["values"].is_object()) {
            engine::Debug::LogWarning("Remote config: ignoring the unreadable kept copy '" +
                                      cachePath.string() + "'");
            return std::nullopt;
        }
        if (doc["source"].get<std::string>() != settings.source) {
            return std::nullopt;
        }
        Values values;
        for (auto it = doc["values"].begin(); it != doc["values"].end(); ++it) {
            if (it.value().is_string()) {
                values[it.key()] = it.value().get<std::string>();
            }
        }
        return std::make_pair(doc["fetchedAt"].get<int64_t>(), std::move(values));
    }

    // Worker thread.
    engine::Result<Values> ReadSource() const {
        std::string bytes;
        if (detail::IsHttpUrl(settings.source)) {
            detail::HttpLimits limits = settings.http;
            limits.maxBytes = settings.maxBytes;
            auto body = detail::HttpGetText(settings.source, limits, &worker.StoppingFlag());
            if (!body) {
                return body.GetError();
            }
            bytes = std::move(*body);
        } else {
            std::error_code ec;
            auto size = std::filesystem::file_size(settings.source, ec);
            if (ec) {
                return engine::MakeError("can't read '" + settings.source + "': " + ec.message());
            }
            if (size > settings.maxBytes) {
                return engine::MakeError("'" + settings.source + "' is larger than " +
                                         std::to_string(settings.maxBytes) + " bytes");
            }
            auto file = engine::ReadFile(settings.source, settings.maxBytes);
            if (!file) {
                return file.GetError();
            }
            bytes = std::move(*file);
        }
        auto doc = nlohmann::json::parse(bytes, nullptr, false);
        if (!doc.is_object()) {
            return engine::MakeError("'" + settings.source + "' is not a JSON object");
        }
        Values values;
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (auto text = ValueText(it.value())) {
                values[it.key()] = std::move(*text);
            } else {
                engine::Debug::LogWarning("Remote config: key '" + it.key() +
                                          "' has no value and is ignored");
            }
        }
        return values;
    }

    // Worker thread.
    void WriteCache(int64_t fetchedAt, const Values& values) const {
        nlohmann::json doc = {{"source", settings.source}, {"fetchedAt", fetchedAt}};
        // Set explicitly so that an empty map is written as an empty object; without the "values"
        // entry, ReadCache() would reject the file as unreadable.
        doc["values"] = nlohmann::json::object();
        for (const auto& [k, v] : values) {
            doc["values"][k] = v;
        }
        std::error_code ec;
        std::filesystem::create_directories(cachePath.parent_path(), ec);
        if (auto st = engine::WriteFileAtomic(cachePath, doc.dump(1)); !st) {
            engine::Debug::LogWarning("Remote config: couldn't keep the fetched copy: " +
                                      st.GetError().message);
        }
    }

    // Worker thread.
    Outcome RunFetch(double cacheAge, int64_t now) const {
        Outcome out;
        auto cache = ReadCache();
        // A copy stamped in the future (the clock was set back) is not trusted to be fresh.
        if (cache && cache->first <= now &&
            static_cast<double>(now - cache->first) < cacheAge * 1000.0) {
            out.result = {FetchStatus::SUCCESS, true, {}};
            out.values = std::move(cache->second);
            return out;
        }
        auto values = ReadSource();
        if (values) {
            // Written before the values are moved into the outcome below.
            WriteCache(now, *values);
            engine::Debug::Log("Remote config: fetched " + std::to_string(values->size()) +
                               " values from " + settings.source);
            out.result = {FetchStatus::SUCCESS, false, {}};
            out.values = std::move(*values);
            return out;
        }
        std::string why = values.GetError().message;
        engine::Debug::LogWarning("Remote config: fetch failed: " + why);
        // A failed fetch can still carry values: the kept copy is passed on whatever its age, and
        // the flag tells the caller that one was found.
        out.result = {FetchStatus::FAILURE, cache.has_value(), why};
        if (cache) {
            out.values = std::move(cache->second);  // the last good copy
        }
        return out;
    }

    // Last member: joined first, while everything the jobs use still exists.
    detail::Worker worker{"remote config"};
};

LocalRemoteConfig::LocalRemoteConfig(LocalRemoteConfigSettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
    auto folder = impl_->settings.dataFolder.empty() ? engine::DataFolder::Path()
                                                     : impl_->settings.dataFolder;
    impl_->cachePath = folder / CACHE_FILE_NAME;
    engine::RemoveStaleTemporaries(folder, CACHE_FILE_NAME);
}

LocalRemoteConfig::~LocalRemoteConfig() = default;

// Replaces the whole set of defaults; keys from an earlier call that are absent here are gone. If
// a key is listed twice, the last entry wins.
void LocalRemoteConfig::SetDefaults(
    const std::vector<std::pair<std::string, ConfigDefault>>& defaults) {
    Values values;
    for (const auto& [key, value] : defaults) {
        values[key] = DefaultText(value);
    }
    std::lock_guard lock(impl_->mutex);
    impl_->defaults = std::move(values);
}

void LocalRemoteConfig::Fetch(FetchCallback onComplete) {
    Fetch(impl_->settings.defaultCacheAgeSeconds, std::move(onComplete));
}

void LocalRemoteConfig::Fetch(double cacheAgeSeconds, FetchCallback onComplete) {
    // Infinity ends up as 0 too, so it means "read the source", not "any age will do".
    if (!std::isfinite(cacheAgeSeconds) || cacheAgeSeconds < 0) {
        cacheAgeSeconds = 0;
    }
    int64_t now = ToMillis(engine::Clock::UtcNow());
    std::weak_ptr<Impl> weak = impl_;
    Impl* impl = impl_.get();
    // The job uses the plain pointer because the worker is joined before Impl's other members go.
    // The work it returns may run after the object is gone, so that part holds the weak pointer
    // and then drops the result without calling the callback.
    impl_->worker.Run([impl, weak, cacheAgeSeconds, now, cb = std::move(onComplete)]() mutable {
        Impl::Outcome out;
        if (impl->settings.source.empty()) {
            out.result = {FetchStatus::NO_SOURCE, false, "no remote configuration source"};
        } else {
            out = impl->RunFetch(cacheAgeSeconds, now);
        }
        return [weak, out = std::move(out), cb = std::move(cb)]() mutable {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Values are stored before the callback runs, so it can call Activate() and get them.
            // The lock ends with this block; holding it during the callback would make that call
            // deadlock.
            if (out.values) {
                std::lock_guard lock(self->mutex);
                self->fetched = std::move(out.values);
            }
            if (cb) {
                cb(out.result);
            }
        };
    });
}

bool LocalRemoteConfig::Activate() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->fetched) {
        return false;
    }
    // The new set replaces the old one whole, so a key the source no longer has falls back to its
    // default.
    impl_->active = std::move(*impl_->fetched);
    // A moved-from optional still holds a value; without the reset, the next call would return
    // true and install a moved-from map.
    impl_->fetched.reset();
    return true;
}

ConfigValue LocalRemoteConfig::GetValue(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    // The map's transparent comparison lets a string_view be looked up without building a string.
    // With a default of 5 and a fetched 8, this gives 5 as DEFAULT before Activate() and 8 as
    // REMOTE after it.
    if (auto it = impl_->active.find(key); it != impl_->active.end()) {
        return {it->second, ValueSource::REMOTE};
    }
    if (auto it = impl_->defaults.find(key); it != impl_->defaults.end()) {
        return {it->second, ValueSource::DEFAULT};
    }
    return {};
}

}  // namespace sdk
