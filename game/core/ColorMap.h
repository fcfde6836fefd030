#pragma once
// Maps from block colour to a count or a point value. They enumerate in insertion order (the
// start-text rules and the files depend on it) and are shared by reference where the level
// builders share them.

#include <cstdint>
#include <memory>
#include <vector>

#include <cstddef>  // before OrderedMap.h, which uses size_t without it

#include "engine/nrbf/OrderedMap.h"
#include "game/core/CubeColor.h"

namespace pigmora {

using ColorMap = engine::nrbf::OrderedMap<CubeColor, int32_t>;
using ColorMapRef = std::shared_ptr<ColorMap>;
using ColorArray = std::vector<CubeColor>;
using ColorArrayRef = std::shared_ptr<ColorArray>;

inline ColorMapRef MakeColorMap() {
    return std::make_shared<ColorMap>();
}

}  // namespace pigmora
