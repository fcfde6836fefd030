#pragma once
// Helpers for scene objects.

namespace engine {
class GameObject;
}

namespace pigmora {

class ObjectHelpers {
  public:
    // Destroys every child of `object` and detaches them all at once, so the object has no
    // children right after the call (lists are rebuilt into it in the same frame).
    static void ClearAllChildrenFromObject(engine::GameObject* object);
};

}  // namespace pigmora
