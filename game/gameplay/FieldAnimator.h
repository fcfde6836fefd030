#pragma once
// The bucket's animator: it takes the "AnimateIn" trigger when the level is set up. The
// animation must never move the bucket (blocks and suckers are placed relative to it and the
// snap grid is in world units), so it only ever plays on the field's looks.

#include <string>
#include <string_view>

#include "engine/scene/Component.h"

namespace pigmora {

class FieldAnimator : public engine::Component {
  public:
    void SetTrigger(std::string_view name) { lastTrigger = std::string(name); }
    std::string lastTrigger;
};

}  // namespace pigmora
