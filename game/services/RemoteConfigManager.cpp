/*
 * Answers configuration reads from the remote service and falls back on its own copy of the
 * built-in defaults. The constructor copies the default table, SetService() hands it to the
 * service, and OnAvailable() starts a fetch that ends in OnFetched(). That only raises flags:
 * fetched values become current when AttemptActivate() uses up the pending flag and raises the
 * config-loaded event. Reads go to the service only while ServicesManager reports the services
 * available, and numbers are then checked against the table's range.
 */
#include "game/services/RemoteConfigManager.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <type_traits>

#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/scene/EventLog.h"
#include "game/core/MyEventSystem.h"
#include "game/services/RemoteConfigDefaults.h"
#include "game/services/ServicesManager.h"
#include "sdk/RemoteConfig.h"

namespace pigmora {
namespace {

void NoDefault(std::string_view key) {
    engine::Debug::LogWarning("No default for configuration key '" + std::string(key) + "'");
}

void WrongKind(std::string_view key, const char* wanted) {
    engine::Debug::LogWarning("Configuration key '" + std::string(key) + "' is not " + wanted);
}

// The fetched value when the services are up and the service has one of the wanted kind. A value
// that is there but cannot be read as that kind is reported, and the caller's default answers.
template <typename Lookup>
auto Fetched(sdk::RemoteConfigService* service, Lookup lookup)
    -> std::optional<std::decay_t<decltype(*lookup(*service))>> {
    if (!ServicesManager::Available() || service == nullptr) {
        return std::nullopt;
    }
    auto value = lookup(*service);
    if (value) {
        return std::move(*value);
    }
    // Only a value of the wrong format is reported; after other errors the default answers without
    // a word.
    if (value.GetError().kind == sdk::ConfigErrorKind::FORMAT) {
        ServicesManager::ReportError("FormatException", value.GetError().message);
    }
    return std::nullopt;
}

std::string NumberText(double v) {
    // Whole values print without exponent, so 1000000 reads "1000000" and not "1e+06". The finite
    // and size checks come first because casting a double that does not fit int64_t is undefined;
    // the rest, such as 0.4, infinity or NaN, goes through the stream.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        return std::to_string(static_cast<int64_t>(v));
    }
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

// Returns the value when it lies within the entry's inclusive bounds, otherwise the fallback or,
// for a clamped key, a bound. A fetched adChance of 1.5 (range 0..1) answers the default 0.4,
// while an initialSfxVolume of 1.5 answers 1. A key without an entry has no range, so its value
// passes unchanged.
template <typename T>
T RemoteConfigManager::InRange(std::string_view key, T value, T fallback) const {
    const RemoteConfigDefaults::Entry* entry = RemoteConfigDefaults::Find(key);
    if (entry == nullptr) {
        return value;
    }
    const auto v = static_cast<double>(value);
    if (std::isfinite(v) && v >= entry->min && v <= entry->max) {
        return value;
    }
    std::string report = "Configuration key '" + std::string(key) + "' holds " + NumberText(v) +
                         ", out of range " + NumberText(entry->min) + ".." + NumberText(entry->max);
    T answer = fallback;
    // NaN has no nearest bound, so even a clamped key then answers its default. Any other value
    // here that is not below the minimum must be above the maximum.
    if (entry->clamped && !std::isnan(v)) {
        answer = static_cast<T>(v < entry->min ? entry->min : entry->max);
        report += "; " + NumberText(static_cast<double>(answer)) + " applies";
    } else {
        report += "; the default " + NumberText(static_cast<double>(fallback)) + " applies";
    }
    // insert() reports true only the first time, so "adChance=1.5" is logged once although the key
    // may be read often; Reset() forgets it.
    if (reportedOutOfRange.insert(std::string(key) + "=" + NumberText(v)).second) {
        engine::Debug::LogError(report);
    }
    return answer;
}

RemoteConfigManager::RemoteConfigManager() {
    for (const RemoteConfigDefaults::Entry& e : RemoteConfigDefaults::All()) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The table holds text as views while Default owns a std::string, so text is
                // converted explicitly; numbers go in as they are.
                if constexpr (std::is_same_v<V, std::string_view>) {
                    defaults.emplace_back(std::string(e.key), std::string(v));
                } else {
                    defaults.emplace_back(std::string(e.key), v);
                }
            },
            e.value);
    }
}

void RemoteConfigManager::SetService(sdk::RemoteConfigService* service_) {
    service = service_;
    InitDefaults();
}

void RemoteConfigManager::InitDefaults() {
    if (service == nullptr) {
        return;
    }
    std::vector<std::pair<std::string, sdk::ConfigDefault>> handed;
    handed.reserve(defaults.size());
    for (const auto& entry : defaults) {
        std::visit([&](const auto& v) { handed.emplace_back(entry.first, sdk::ConfigDefault(v)); },
                   entry.second);
    }
    service->SetDefaults(handed);
}

void RemoteConfigManager::OnAvailable() {
    if (service == nullptr) {
        engine::Debug::LogWarning("No remote configuration service: the defaults apply");
        // Ends the fetch at once as a failed one, so that Synced() turns true and the next
        // AttemptActivate() still raises its event.
        OnFetched(false, false, run);
        return;
    }
    const bool forced =
        engine::Settings::HasKey(CONFIG_STATE) && engine::Settings::GetInt(CONFIG_STATE) == 1;
    // The run number is copied when the fetch starts. If Reset() raises run from 0 to 1 meanwhile,
    // the late answer still carries 0 and OnFetched() drops it. The raw this means the manager
    // must outlive the fetch.
    auto done = [this, forced, started = run](const sdk::FetchResult& result) {
        engine::EventLog::Write("service", "fetch",
                                {{"call", "fetch"},
                                 {"status", sdk::FetchStatusName(result.status)},
                                 {"fromCache", result.fromCache}});
        OnFetched(result.status == sdk::FetchStatus::SUCCESS, forced, started);
    };
    if (forced) {
        engine::EventLog::Write("service", "fetch", {{"call", "fetch"}, {"cacheAge", 0}});
        service->Fetch(0.0, done);
    } else {
        engine::EventLog::Write("service", "fetch", {{"call", "fetch"}, {"cacheAge", "default"}});
        service->Fetch(done);
    }
}

void RemoteConfigManager::OnFetched(bool succeeded, bool forced, uint32_t started) {
    if (started != run) {
        return;
    }
    if (forced && succeeded) {
        // Cleared only now: a fresh fetch that failed is asked for again at the next start.
        engine::Settings::SetInt(CONFIG_STATE, 0);
        engine::EventLog::Write("service", "settingsWrite",
                                {{"call", "settingsWrite"},
                                 {"status", "Success"},
                                 {"key", std::string(CONFIG_STATE)},
                                 {"value", 0}});
    }
    // Pending first: whoever sees the manager synced also sees the update waiting.
    pendingUpdate = true;
    synced = true;
}

void RemoteConfigManager::Reset() {
    ++run;
    synced = false;
    pendingUpdate = false;
    remoteValues = false;
    reportedOutOfRange.clear();
}

void RemoteConfigManager::AttemptActivate() {
    // The order matters: while the services are unavailable the pending flag is not touched and
    // the update waits. exchange() reads and clears it in one step, so each finished fetch is
    // activated once.
    if (!ServicesManager::Available() || !pendingUpdate.exchange(false)) {
        return;
    }
    // False when the fetch brought nothing (it failed with no copy kept): the event still goes
    // out, and the defaults stay current.
    if (service != nullptr && service->Activate()) {
        remoteValues = true;
    }
    // Raised after Activate(), so that listeners reading configuration already get the new values.
    MyEventSystem::TriggerConfigLoaded();
}

// The pointer leads into defaults, which stays valid because only the constructor fills that
// vector.
const RemoteConfigManager::Default* RemoteConfigManager::FindDefault(std::string_view key) const {
    for (const auto& [k, v] : defaults) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

int64_t RemoteConfigManager::GetLong(std::string_view key) const {
    if (auto value = Fetched(service, [&](auto& svc) { return svc.GetLong(key); })) {
        // The default is worked out before the range check, so a key missing from the table warns
        // even when its fetched value is returned.
        return InRange<int64_t>(key, *value, DefaultLong(key));
    }
    return DefaultLong(key);
}

// A number key is not rounded to an integer: asking for adChance here warns and answers 0.
int64_t RemoteConfigManager::DefaultLong(std::string_view key) const {
    const Default* d = FindDefault(key);
    if (d == nullptr) {
        NoDefault(key);
        return 0;
    }
    if (const auto* v = std::get_if<int64_t>(d)) {
        return *v;
    }
    if (const auto* v = std::get_if<int32_t>(d)) {
        return *v;
    }
    WrongKind(key, "an integer");
    return 0;
}

double RemoteConfigManager::GetDouble(std::string_view key) const {
    if (auto value = Fetched(service, [&](auto& svc) { return svc.GetDouble(key); })) {
        return InRange<double>(key, *value, DefaultDouble(key));
    }
    return DefaultDouble(key);
}

double RemoteConfigManager::DefaultDouble(std::string_view key) const {
    const Default* d = FindDefault(key);
    if (d == nullptr) {
        NoDefault(key);
        return 0.0;
    }
    if (const auto* v = std::get_if<double>(d)) {
        return *v;
    }
    // Integer keys read as numbers too: the level-end gold reads its bounds in double precision.
    if (const auto* v = std::get_if<int64_t>(d)) {
        return static_cast<double>(*v);
    }
    if (const auto* v = std::get_if<int32_t>(d)) {
        return *v;
    }
    WrongKind(key, "a number");
    return 0.0;
}

std::string RemoteConfigManager::GetString(std::string_view key) const {
    if (auto value = Fetched(service, [&](auto& svc) { return svc.GetString(key); })) {
        if (value->size() <= RemoteConfigDefaults::MAX_TEXT) {
            return std::move(*value);
        }
        // One fixed mark per key, so an overlong text is logged once whatever its length. The code
        // then falls through to the default below.
        if (reportedOutOfRange.insert(std::string(key) + "=text").second) {
            engine::Debug::LogError("Configuration key '" + std::string(key) + "' holds " +
                                    std::to_string(value->size()) + " bytes, more than " +
                                    std::to_string(RemoteConfigDefaults::MAX_TEXT) +
                                    "; the default applies");
        }
    }
    const Default* d = FindDefault(key);
    if (d == nullptr) {
        NoDefault(key);
        return {};
    }
    if (const auto* v = std::get_if<std::string>(d)) {
        return *v;
    }
    WrongKind(key, "a text");
    return {};
}

}  // namespace pigmora
