#pragma once
// A group alpha for an object and everything below it: every sprite, particle, image and text
// in the subtree is drawn with its alpha multiplied by the group's (and by any enclosing
// group's). Fading a panel or a play-field object in or out is a tween of this one value.

#include "engine/scene/Component.h"

namespace engine {

class GameObject;

class AlphaGroup : public Component {
  public:
    AlphaGroup();
    ~AlphaGroup() override;
    float alpha = 1.0f;

    // Product of the enabled groups on the object and its parents.
    static float Effective(const GameObject* object);
};

}  // namespace engine
