/*
 * Turns power-up ids into string keys and back: a single row table fills both lookup maps during
 * static initialisation, while a separate switch supplies the enumeration names used in log
 * entries.
 */
#include "game/core/PowerUps.h"

#include <array>
#include <utility>

namespace pigmora {
namespace {
struct Row {
    PowerUps::ID id;
    const char* key;
};
// Both maps are filled from these rows, so they stay inverses as long as no id or key repeats:
// POWERED_25 gives "powered25" and back. A new id needs a row here and a case in PowerUpEnumName.
constexpr std::array<Row, 6> ROWS = {{
    {PowerUps::ID::BONUS_TIME_15, "bonustime15"},
    {PowerUps::ID::BONUS_TIME_30, "bonustime30"},
    {PowerUps::ID::BONUS_TIME_60, "bonustime60"},
    {PowerUps::ID::POWERED_25, "powered25"},
    {PowerUps::ID::POWERED_50, "powered50"},
    {PowerUps::ID::POWERED_100, "powered100"},
}};

engine::nrbf::OrderedMap<PowerUps::ID, std::string> MakeIdToString() {
    engine::nrbf::OrderedMap<PowerUps::ID, std::string> m;
    for (const Row& r : ROWS) {
        m.emplace(r.id, r.key);
    }
    return m;
}
engine::nrbf::OrderedMap<std::string, PowerUps::ID> MakeStringToId() {
    engine::nrbf::OrderedMap<std::string, PowerUps::ID> m;
    for (const Row& r : ROWS) {
        m.emplace(r.key, r.id);
    }
    return m;
}
}  // namespace

const engine::nrbf::OrderedMap<PowerUps::ID, std::string> PowerUps::ID_TO_STRING = MakeIdToString();
const engine::nrbf::OrderedMap<std::string, PowerUps::ID> PowerUps::STRING_TO_ID = MakeStringToId();

const char* PowerUpEnumName(PowerUps::ID id) {
    switch (id) {
        case PowerUps::ID::NONE:
            return "NONE";
        case PowerUps::ID::BONUS_TIME_15:
            return "BONUS_TIME_15";
        case PowerUps::ID::BONUS_TIME_30:
            return "BONUS_TIME_30";
        case PowerUps::ID::BONUS_TIME_60:
            return "BONUS_TIME_60";
        case PowerUps::ID::POWERED_25:
            return "POWERED_25";
        case PowerUps::ID::POWERED_50:
            return "POWERED_50";
        case PowerUps::ID::POWERED_100:
            return "POWERED_100";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "";
}

}  // namespace pigmora
