#pragma once
// Process-wide constants: the build indices of the four scenes and the RGBA colour of every
// block colour.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it

#include "engine/nrbf/OrderedMap.h"
#include "engine/scene/Math.h"
#include "game/core/CubeColor.h"

namespace pigmora {

class Constants {
  public:
    static constexpr int SPLASH_SCENE_ID = 0;
    static constexpr int MENU_SCENE_ID = 1;
    static constexpr int LEVEL_SCENE_ID = 2;
    static constexpr int LOADING_SCENE_ID = 3;

    // Empty until Init(); then the nine colours in the order BLUE, RED, YELLOW, GREEN, PURPLE,
    // ORANGE, WHITE, GREY, BLACK.
    static engine::nrbf::OrderedMap<CubeColor, engine::Color> cubeColorToColor;
    static bool initialized;

    // Fills the colour table once per process; later calls do nothing.
    static void Init();
    // The table's colour, or white for a colour the table lacks (an unknown value, or a call
    // before Init), so a bad colour never stops the game.
    static engine::Color ColorOf(CubeColor color);
};

}  // namespace pigmora
