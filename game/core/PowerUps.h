#pragma once
// The level power-ups a player can spend before a level, and their string keys (which key the
// stash, the prices and analytics).

#include <cstdint>
#include <string>

#include <cstddef>  // before OrderedMap.h, which uses size_t without it

#include "engine/nrbf/OrderedMap.h"

namespace pigmora {

class PowerUps {
  public:
    enum class ID : int32_t {
        NONE = 0,
        BONUS_TIME_15 = 1,
        BONUS_TIME_30 = 2,
        BONUS_TIME_60 = 3,
        POWERED_25 = 4,
        POWERED_50 = 5,
        POWERED_100 = 6,
    };

    // Both filled in the order of the ids above; NONE is in neither.
    static const engine::nrbf::OrderedMap<ID, std::string> ID_TO_STRING;
    static const engine::nrbf::OrderedMap<std::string, ID> STRING_TO_ID;
};

// "NONE", "BONUS_TIME_15", ...: the enumeration name, for logs.
const char* PowerUpEnumName(PowerUps::ID id);

}  // namespace pigmora
