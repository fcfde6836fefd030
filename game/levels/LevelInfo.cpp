/*
 * Turns a record of level settings into levels: construction stores the start text with the
 * default points map, and each InitLevel call hands the record's current values to a new
 * LevelImpl.
 */
#include "game/levels/LevelInfo.h"

#include "game/levels/LevelImpl.h"

namespace pigmora {

LevelInfo::LevelInfo(std::string startText_)
    : startText(std::move(startText_)), cubeColorToValueMap(MakeDefaultPointsMap()) {}

std::shared_ptr<LevelImpl> LevelInfo::InitLevel() const {
    auto level = std::make_shared<LevelImpl>();
    level->SetStartText(startText);
    level->SetCubeColorToValueMap(cubeColorToValueMap);
    level->SetLevelType(levelType);
    level->SetSuckerLayout(suckerLayout);
    return level;
}

}  // namespace pigmora
