#pragma once
// What a level definition answers: which colours fall, where and how often, the field layout,
// the requirements and star conditions, points per colour, tutorials and the start text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/ColorMap.h"
#include "game/core/TutorialId.h"

namespace pigmora {

class WinLoseConditions;

class LevelInterface {
  public:
    // Where new falling blocks appear.
    enum class SpawnLocation : int32_t { NORMAL = 0, LEFT = 1, RIGHT = 2, CENTER = 3 };
    // The field layouts: how many suckers stand at which side.
    enum class SuckerLayout : int32_t {
        EIGHT = 0,
        SIX = 1,
        FOUR = 2,
        THREE_L = 3,
        THREE_R = 4,
        TWO = 5
    };
    enum class Type : int32_t { Story = 0, Survivor = 1, TimeChallenge = 2, TimeAttack = 3 };

    virtual ~LevelInterface() = default;

    virtual Type LevelType() const = 0;
    virtual const ColorArrayRef& ValidSpawnColors() const = 0;
    virtual const std::optional<std::string>& StartText() const = 0;
    virtual std::shared_ptr<pigmora::WinLoseConditions> WinLoseConditions() const = 0;
    // Created with their defaults on first read when the level has none.
    virtual std::shared_ptr<pigmora::WinLoseConditions> TwoStarConditions() = 0;
    virtual std::shared_ptr<pigmora::WinLoseConditions> ThreeStarConditions() = 0;
    virtual SpawnLocation SpawnLoc() const = 0;
    virtual float SpawnFrequency() const = 0;
    virtual SuckerLayout Layout() const = 0;
    virtual bool IncreaseBlockSpawnFrequencyOverTime() const = 0;
    virtual bool SpawnInOrder() const = 0;
    virtual int32_t GetPointsForColor(CubeColor cubeColor) const = 0;
    virtual const std::vector<TutorialId>& Tutorials() const = 0;
    virtual std::string GetDisplayString() const = 0;
    virtual std::string GetLevelStringId() const = 0;
};

// Enumeration names, as level files and string ids write them; empty for values outside the
// enumerations. The From... readers answer nothing for an unknown name.
std::string_view SpawnLocationName(LevelInterface::SpawnLocation value);
std::string_view SuckerLayoutName(LevelInterface::SuckerLayout value);
std::string_view LevelTypeName(LevelInterface::Type value);
std::optional<LevelInterface::SpawnLocation> SpawnLocationFromName(std::string_view name);
std::optional<LevelInterface::SuckerLayout> SuckerLayoutFromName(std::string_view name);
std::optional<LevelInterface::Type> LevelTypeFromName(std::string_view name);

// A special mode's name as the screens show it ("Time Challenge"); empty for a story level and
// for values outside the enumeration.
std::string_view SpecialModeTitle(LevelInterface::Type value);

}  // namespace pigmora
