#include "game/services/ServicesManager.h"

#include <string>
#include <variant>

#include "engine/io/Log.h"
#include "game/services/RemoteConfigDefaults.h"

namespace pigmora {
namespace {

using Entry = RemoteConfigDefaults::Entry;

const Entry* Find(std::string_view key) {
    const Entry* entry = RemoteConfigDefaults::Find(key);
    if (entry == nullptr) {
        engine::Debug::LogWarning("No default for configuration key '" + std::string(key) + "'");
    }
    return entry;
}

void WrongKind(std::string_view key, const char* wanted) {
    engine::Debug::LogWarning("Configuration key '" + std::string(key) + "' is not " + wanted);
}

}  // namespace

int64_t ServicesManager::GetLong(std::string_view key) {
    const Entry* e = Find(key);
    if (e == nullptr) {
        return 0;
    }
    if (const auto* v = std::get_if<int64_t>(&e->value)) {
        return *v;
    }
    WrongKind(key, "an integer");
    return 0;
}

// Integer keys read as numbers too: the level-end gold reads its bounds in double precision.
double ServicesManager::GetDouble(std::string_view key) {
    const Entry* e = Find(key);
    if (e == nullptr) {
        return 0.0;
    }
    if (const auto* v = std::get_if<double>(&e->value)) {
        return *v;
    }
    if (const auto* v = std::get_if<int64_t>(&e->value)) {
        return static_cast<double>(*v);
    }
    WrongKind(key, "a number");
    return 0.0;
}

std::string ServicesManager::GetString(std::string_view key) {
    const Entry* e = Find(key);
    if (e == nullptr) {
        return {};
    }
    if (const auto* v = std::get_if<std::string_view>(&e->value)) {
        return std::string(*v);
    }
    WrongKind(key, "a text");
    return {};
}

void ServicesManager::ActivateConfig() {
    // Nothing is fetched until the remote-configuration service joins, so nothing waits to
    // take effect.
}

}  // namespace pigmora
