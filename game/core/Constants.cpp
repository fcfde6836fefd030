/*
 * Holds the table that gives each block colour its RGBA value, filled by Init and read by ColorOf.
 */
#include "game/core/Constants.h"

namespace pigmora {

engine::nrbf::OrderedMap<CubeColor, engine::Color> Constants::cubeColorToColor;
bool Constants::initialized = false;

void Constants::Init() {
    if (initialized) {
        return;
    }
    // Components run from 0 to 1, with alpha last. The order of these calls is the order in which
    // the table enumerates.
    cubeColorToColor.emplace(CubeColor::BLUE, engine::Color{0, 0, 1, 1});
    cubeColorToColor.emplace(CubeColor::RED, engine::Color{1, 0, 0, 1});
    cubeColorToColor.emplace(CubeColor::YELLOW, engine::Color{1, 0.92156863f, 0.015686275f, 1});
    cubeColorToColor.emplace(CubeColor::GREEN, engine::Color{0, 1, 0, 1});
    cubeColorToColor.emplace(CubeColor::PURPLE, engine::Color{0.5f, 0, 0.5f, 1});
    cubeColorToColor.emplace(CubeColor::ORANGE, engine::Color{1, 0.65f, 0, 1});
    cubeColorToColor.emplace(CubeColor::WHITE, engine::Color{1, 1, 1, 1});
    cubeColorToColor.emplace(CubeColor::GREY, engine::Color{0.4f, 0.4f, 0.4f, 1});
    cubeColorToColor.emplace(CubeColor::BLACK, engine::Color{0.15f, 0.15f, 0.15f, 1});
    initialized = true;
}

// Does not call Init itself, so the order matters: GREY gives white before Init and 0.4 in each
// channel after it.
engine::Color Constants::ColorOf(CubeColor color) {
    auto it = cubeColorToColor.find(color);
    return it != cubeColorToColor.end() ? it->second : engine::Color::White();
}

}  // namespace pigmora
