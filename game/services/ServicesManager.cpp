/*
 * Keeps the installed SDK and the availability flag, and passes configuration reads to a single
 * RemoteConfigManager. SetSdk() has to come before CheckInit(), which does nothing but warn
 * without an SDK. A successful dependency check sets the flag and starts the configuration fetch;
 * a failed one leaves the defaults in force. ServicesModule owns the SDK, while the static members
 * only point to it, so its destructor detaches them.
 */
#include "game/services/ServicesManager.h"

#include <charconv>
#include <string>
#include <variant>

#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/BackendManager.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/RemoteConfigDefaults.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/VersionChecker.h"
#include "sdk/Sdk.h"

namespace pigmora {

std::atomic<bool> ServicesManager::available{false};
bool ServicesManager::checking = false;
sdk::Sdk* ServicesManager::installed = nullptr;

namespace {

// Whole numbers separated by commas, white space allowed around each.
bool ParseIntList(std::string_view text, std::vector<int64_t>& out) {
    out.clear();
    while (true) {
        size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        const char* ws = " \t\r\n";
        size_t b = piece.find_first_not_of(ws);
        // An empty piece fails the whole list, so "1,,2" and a trailing comma as in "1,2," are
        // refused.
        if (b == std::string_view::npos) {
            return false;
        }
        piece = piece.substr(b, piece.find_last_not_of(ws) - b + 1);
        int64_t n = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // The end check refuses a piece with leftovers, such as "3x" or "1.5"; the error code
        // catches text without digits and numbers too large for int64_t.
        if (ec != std::errc() || end != piece.data() + piece.size()) {
            return false;
        }
        out.push_back(n);
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

RemoteConfigManager& ServicesManager::RemoteConfig() {
    static RemoteConfigManager manager;
    return manager;
}

int64_t ServicesManager::GetLong(std::string_view key) {
    return RemoteConfig().GetLong(key);
}

double ServicesManager::GetDouble(std::string_view key) {
    return RemoteConfig().GetDouble(key);
}

std::string ServicesManager::GetString(std::string_view key) {
    return RemoteConfig().GetString(key);
}

std::vector<int64_t> ServicesManager::GetIntList(std::string_view key) {
    std::vector<int64_t> list;
    const std::string text = GetString(key);
    if (ParseIntList(text, list)) {
        return list;
    }
    engine::Debug::LogError("Configuration key '" + std::string(key) + "' holds '" + text +
                            "', not a list of whole numbers; its default applies");
    const RemoteConfigDefaults::Entry* entry = RemoteConfigDefaults::Find(key);
    const auto* fallback =
        entry != nullptr ? std::get_if<std::string_view>(&entry->value) : nullptr;
    // A fetched "0,9,x" gives way to the table's text, parsed the same way. A failed parse can
    // leave the numbers read before the fault, hence the clear(); an unknown or non-text key thus
    // answers an empty list.
    if (fallback == nullptr || !ParseIntList(*fallback, list)) {
        list.clear();
    }
    return list;
}

void ServicesManager::ActivateConfig() {
    RemoteConfig().AttemptActivate();
}

bool ServicesManager::HasSeverConfig() {
    return RemoteConfig().Synced();
}

void ServicesManager::CheckInit() {
    if (Available() || checking) {
        return;
    }
    if (installed == nullptr || !installed->dependencies) {
        engine::Debug::LogWarning("No online services: the configuration defaults apply");
        return;
    }
    // Set before the call, so that an answer given during CheckAndFix() itself can clear it again.
    checking = true;
    engine::EventLog::Write("service", "checkDependencies", {{"call", "checkDependencies"}});
    installed->dependencies->CheckAndFix([](sdk::DependencyStatus status) {
        // Cleared whatever the outcome, so a failed check can be repeated by calling CheckInit()
        // again.
        checking = false;
        engine::EventLog::Write(
            "service", "checkDependencies",
            {{"call", "checkDependencies"}, {"status", sdk::DependencyStatusName(status)}});
        if (status != sdk::DependencyStatus::AVAILABLE) {
            engine::Debug::LogError(std::string("Could not resolve all service dependencies: ") +
                                    sdk::DependencyStatusName(status));
            return;
        }
        // Must precede OnAvailable(): configuration reads and activation do nothing remote until
        // this flag is set.
        available = true;
        RemoteConfig().OnAvailable();
        // Builds numbered past TEST_VERSION_CODES are testers' builds.
        auto tester =
            VersionChecker::Compare(VersionChecker::appVersion, std::to_string(TEST_VERSION_CODES));
        if (tester && *tester > 0) {
            AnalyticsLogger::SetTesterProperty();
        }
    });
}

// Does not take ownership: the SDK must live until another one or null is set here. Null also
// takes the service from the configuration, leaving the defaults.
void ServicesManager::SetSdk(sdk::Sdk* sdk) {
    installed = sdk;
    RemoteConfig().SetService(sdk != nullptr ? sdk->remoteConfig.get() : nullptr);
}

sdk::CloudStorage* ServicesManager::Storage() {
    // Null without an SDK or when the SDK lacks this part, so callers check the answer; the three
    // getters below work alike.
    return installed != nullptr ? installed->storage.get() : nullptr;
}

sdk::Analytics* ServicesManager::AnalyticsService() {
    return installed != nullptr ? installed->analytics.get() : nullptr;
}

sdk::CrashReporter* ServicesManager::Crashes() {
    return installed != nullptr ? installed->crashes.get() : nullptr;
}

sdk::GameServices* ServicesManager::GameServicesService() {
    return installed != nullptr ? installed->gameServices.get() : nullptr;
}

void ServicesManager::ReportError(std::string_view type, std::string_view message) {
    engine::Debug::LogError(message);
    if (Available()) {
        if (sdk::CrashReporter* crashes = Crashes()) {
            crashes->LogException(type, message);
        }
    }
}

// The installed SDK stays, so CheckInit() can run again without a new SetSdk().
void ServicesManager::Reset() {
    available = false;
    checking = false;
    RemoteConfig().Reset();
}

ServicesModule::~ServicesModule() {
    // If another SDK has been installed since, the shared state belongs to that one and is left
    // alone.
    if (sdk_ && ServicesManager::Sdk() == sdk_.get()) {
        // The services' start-up ends with the engine: a new one starts afresh.
        BackendManager::Reset();
        AdManager::Reset();
        PlayGamesConfiguration::Reset();
        // sdk_ is destroyed only after this body ends, so the static pointers are cleared while
        // the SDK still exists.
        ServicesManager::SetSdk(nullptr);
        ServicesManager::Reset();
    }
}

void ServicesModule::Install(std::unique_ptr<sdk::Sdk> sdk) {
    sdk_ = std::move(sdk);
    ServicesManager::SetSdk(sdk_.get());
}

}  // namespace pigmora
