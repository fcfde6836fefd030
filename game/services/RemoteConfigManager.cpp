#include "game/services/RemoteConfigManager.h"

#include <cmath>
#include <optional>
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
    if (value.GetError().kind == sdk::ConfigErrorKind::FORMAT) {
        ServicesManager::ReportError("FormatException", value.GetError().message);
    }
    return std::nullopt;
}

}  // namespace

RemoteConfigManager::RemoteConfigManager() {
    for (const RemoteConfigDefaults::Entry& e : RemoteConfigDefaults::All()) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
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
    for (const auto& [key, value] : defaults) {
        std::visit([&](const auto& v) { handed.emplace_back(key, sdk::ConfigDefault(v)); }, value);
    }
    service->SetDefaults(handed);
}

void RemoteConfigManager::OnAvailable() {
    if (service == nullptr) {
        engine::Debug::LogWarning("No remote configuration service: the defaults apply");
        OnFetched(false, false, run);
        return;
    }
    const bool forced =
        engine::Settings::HasKey(CONFIG_STATE) && engine::Settings::GetInt(CONFIG_STATE) == 1;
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
}

void RemoteConfigManager::AttemptActivate() {
    if (!ServicesManager::Available() || !pendingUpdate.exchange(false)) {
        return;
    }
    // False when the fetch brought nothing (it failed with no copy kept): the event still goes
    // out, and the defaults stay current.
    if (service != nullptr && service->Activate()) {
        remoteValues = true;
    }
    MyEventSystem::TriggerConfigLoaded();
}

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
        return *value;
    }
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
        return *value;
    }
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
        return std::move(*value);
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
