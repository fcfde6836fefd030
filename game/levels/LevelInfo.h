#pragma once
// Builder record for the catalogue: the start text, layout, type and points of a level.

#include <memory>
#include <string>

#include "game/levels/LevelInterface.h"

namespace pigmora {

class LevelImpl;

class LevelInfo {
  public:
    explicit LevelInfo(std::string startText);

    // A new level with this record's text, points map (the same map object), type and layout.
    std::shared_ptr<LevelImpl> InitLevel() const;

    std::string startText;
    LevelInterface::SuckerLayout suckerLayout = LevelInterface::SuckerLayout::SIX;
    LevelInterface::Type levelType = LevelInterface::Type::Story;
    ColorMapRef cubeColorToValueMap;
};

}  // namespace pigmora
