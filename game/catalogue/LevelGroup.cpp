/*
 * Enforces the nine-level limit on appending; code that writes to the public list directly is not
 * held to it.
 */
#include "game/catalogue/LevelGroup.h"

#include "engine/io/Log.h"
#include "game/levels/LevelImpl.h"

namespace pigmora {

bool LevelGroup::AddLevel(std::shared_ptr<LevelImpl> levelImpl) {
    if (levels.size() >= MAX_LEVELS) {
        engine::Debug::LogError("Too many levels");
        return false;
    }
    levels.push_back(std::move(levelImpl));
    return true;
}

}  // namespace pigmora
