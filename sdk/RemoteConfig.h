#pragma once
// Remote configuration: a defaults map, a fetch from a source that honours a cache age, an
// activation step that makes fetched values current, and typed lookups. Like the real service
// it keeps every value as text, so a remote value that is not a number fails its conversion at
// lookup and the caller can report it.
//
// Threads: every call is thread-safe. A fetch runs on the service's worker thread; its
// completion runs on the main thread in a later frame, after the fetched values are stored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/io/Result.h"
#include "sdk/Http.h"

namespace sdk {

// A built-in default as the game gives it.
using ConfigDefault = std::variant<int64_t, int32_t, double, std::string>;

enum class ValueSource {
    STATIC,  // no default and no remote value: the text is empty
    DEFAULT,
    REMOTE,
};

struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::STATIC;
};

enum class ConfigErrorKind { MISSING, FORMAT };
struct ConfigError {
    ConfigErrorKind kind = ConfigErrorKind::FORMAT;
    std::string message;
};
template <typename T>
using ConfigResult = engine::Result<T, ConfigError>;

// Conversions of a value's text. Surrounding white space is ignored. A whole number reads as
// a long, and so does a real written in full (800.0, 8e2) when it is whole and in range; any
// finite number reads as a double; anything else is a FORMAT error naming the key.
ConfigResult<int64_t> ToLong(std::string_view key, const ConfigValue& value);
ConfigResult<double> ToDouble(std::string_view key, const ConfigValue& value);

enum class FetchStatus {
    SUCCESS,
    FAILURE,
    NO_SOURCE,  // nothing to fetch from: the service answers with its defaults
};
const char* FetchStatusName(FetchStatus status);

struct FetchResult {
    FetchStatus status = FetchStatus::NO_SOURCE;
    // The values came from the kept copy: a fetch within the cache age, or the last good copy
    // after a failed fetch.
    bool fromCache = false;
    std::string error;
};
using FetchCallback = std::function<void(const FetchResult&)>;

class RemoteConfigService {
  public:
    virtual ~RemoteConfigService() = default;

    // Replaces the defaults; the order is the game's, the lookups do not depend on it.
    virtual void SetDefaults(
        const std::vector<std::pair<std::string, ConfigDefault>>& defaults) = 0;
    // Fetches with the service's default cache age; `onComplete` may be empty.
    virtual void Fetch(FetchCallback onComplete) = 0;
    // A fetch within `cacheAgeSeconds` of the kept copy answers from it; 0 always fetches.
    virtual void Fetch(double cacheAgeSeconds, FetchCallback onComplete) = 0;
    // Makes the last fetched values current. False when there is nothing new to activate.
    virtual bool Activate() = 0;
    // The current value of a key: an activated remote value, else the default.
    virtual ConfigValue GetValue(std::string_view key) const = 0;

    ConfigResult<int64_t> GetLong(std::string_view key) const;
    ConfigResult<double> GetDouble(std::string_view key) const;
    ConfigResult<std::string> GetString(std::string_view key) const;
};

struct LocalRemoteConfigSettings {
    // A JSON file holding one object of key → value, or an http(s) URL serving one; empty: none.
    std::string source;
    // Where the fetched copy is kept; empty: the engine's data folder.
    std::filesystem::path dataFolder;
    double defaultCacheAgeSeconds = 12 * 3600;
    uint64_t maxBytes = 1u << 20;
    detail::HttpLimits http;  // timeouts of URL fetches (maxBytes above applies)
};

// Keeps the last fetched copy, with its source and time stamp, as CACHE_FILE_NAME.
class LocalRemoteConfig : public RemoteConfigService {
  public:
    static constexpr const char* CACHE_FILE_NAME = "remoteConfig.json";

    explicit LocalRemoteConfig(LocalRemoteConfigSettings settings = {});
    ~LocalRemoteConfig() override;

    void SetDefaults(const std::vector<std::pair<std::string, ConfigDefault>>& defaults) override;
    void Fetch(FetchCallback onComplete) override;
    void Fetch(double cacheAgeSeconds, FetchCallback onComplete) override;
    bool Activate() override;
    ConfigValue GetValue(std::string_view key) const override;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
