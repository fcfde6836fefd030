#include "game/core/ObjectHelpers.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"

namespace pigmora {

void ObjectHelpers::ClearAllChildrenFromObject(engine::GameObject* object) {
    if (object == nullptr) {
        return;
    }
    std::vector<engine::GameObject*> children;
    children.reserve(object->ChildCount());
    for (size_t i = 0; i < object->ChildCount(); ++i) {
        children.push_back(object->GetChild(i));
    }
    for (engine::GameObject* child : children) {
        // Detached first: the destroy itself happens at the end of the frame.
        child->SetParent(nullptr);
        engine::Destroy(child);
    }
}

}  // namespace pigmora
