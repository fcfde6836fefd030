/*
 * Collects a level's requirements and hands them out as conditions. The colour maps are shared
 * rather than copied, so a colour added after GetWinConditions also appears in conditions handed
 * out earlier.
 */
#include "game/levels/WinLoseGenerator.h"

#include <string>

#include "engine/io/Log.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {

WinLoseGenerator::WinLoseGenerator()
    : numMatches(MakeColorMap()), numPoweredMatches(MakeColorMap()) {}

namespace {
bool AddOnce(ColorMap& map, CubeColor color, int32_t count, const char* what) {
    // emplace leaves an existing entry alone: adding red 10 and then red 20 keeps 10 and returns
    // false.
    if (!map.emplace(color, count).second) {
        engine::Debug::LogError(std::string(what) + ": " + GetNameForColor(color) +
                                " is already listed");
        return false;
    }
    return true;
}
}  // namespace

bool WinLoseGenerator::AddMatchRequired(CubeColor colorToMatch, int32_t numToMatch) {
    return AddOnce(*numMatches, colorToMatch, numToMatch, "AddMatchRequired");
}

bool WinLoseGenerator::AddPoweredUseRequired(CubeColor poweredColor, int32_t numUses) {
    return AddOnce(*numPoweredMatches, poweredColor, numUses, "AddPoweredUseRequired");
}

std::shared_ptr<WinLoseConditions> WinLoseGenerator::GetWinConditions() const {
    // Fields not set below, such as the lose map and timeUsedLimit, keep their constructor values.
    auto c = std::make_shared<WinLoseConditions>();
    c->numMatches = numMatches;
    c->numPoweredMatches = numPoweredMatches;
    c->score = score;
    c->clearLevel = clearLevel;
    c->timeLimitSeconds = timeLimit;
    return c;
}

}  // namespace pigmora
