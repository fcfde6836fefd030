#include "game/services/ServicesManager.h"

#include <array>
#include <string>
#include <variant>

#include "engine/io/Log.h"

namespace pigmora {
namespace {

using Value = std::variant<int64_t, double, const char*>;
struct Default {
    const char* key;
    Value value;
};
// The built-in defaults of the keys the play field reads; the remote-configuration layer
// brings the rest.
constexpr std::array<Default, 3> DEFAULTS = {{
    {"cubeParticleFrequency", int64_t{2}},
    {"initialSfxVolume", 0.4},
    {"initialMusicVolume", 0.4},
}};

const Value* Find(std::string_view key) {
    for (const Default& d : DEFAULTS) {
        if (key == d.key) {
            return &d.value;
        }
    }
    engine::Debug::LogWarning("No default for configuration key '" + std::string(key) + "'");
    return nullptr;
}

}  // namespace

int64_t ServicesManager::GetLong(std::string_view key) {
    const Value* v = Find(key);
    return v != nullptr && std::holds_alternative<int64_t>(*v) ? std::get<int64_t>(*v) : 0;
}

double ServicesManager::GetDouble(std::string_view key) {
    const Value* v = Find(key);
    return v != nullptr && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
}

std::string ServicesManager::GetString(std::string_view key) {
    const Value* v = Find(key);
    return v != nullptr && std::holds_alternative<const char*>(*v) ? std::get<const char*>(*v)
                                                                   : std::string();
}

}  // namespace pigmora
