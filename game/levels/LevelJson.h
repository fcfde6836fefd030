#pragma once
// Level definitions as JSON: the members of LevelImpl and WinLoseConditions under their own
// names, enumerations by name, starting blocks as objects with their members. Absent members
// keep the constructors' values; an unknown member, a wrong type or an unknown name is an error
// that names the member's path, and so is a value past the bounds of LevelLimits.h.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"

namespace pigmora {

class LevelImpl;
class WinLoseConditions;

class LevelJson {
  public:
    // A level of the largest size the limits allow is about 150 kB of JSON.
    static constexpr size_t MAX_FILE_BYTES = 1u << 20;

    // Reads and validates a definition (LevelImpl::Validate); the level is not yet prepared
    // for play.
    static engine::Result<std::shared_ptr<LevelImpl>> Parse(std::string_view text);
    static engine::Result<std::shared_ptr<LevelImpl>> Load(const std::string& path);

    static nlohmann::ordered_json ToJson(const LevelImpl& level);
    static nlohmann::ordered_json ToJson(const WinLoseConditions& conditions);
};

}  // namespace pigmora
