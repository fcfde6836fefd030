#pragma once
// The only way game code reads remote configuration. Until the online services join, every
// key answers its built-in default.

#include <cstdint>
#include <string>
#include <string_view>

namespace pigmora {

class ServicesManager {
  public:
    static int64_t GetLong(std::string_view key);
    static double GetDouble(std::string_view key);
    static std::string GetString(std::string_view key);
    // Remote values fetched so far take effect now (when a level is chosen).
    static void ActivateConfig();
};

}  // namespace pigmora
