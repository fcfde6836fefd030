#include "game/progress/Globals.h"

#include "game/levels/LevelImpl.h"

namespace pigmora {

std::shared_ptr<LevelImpl> Globals::currentLevel;
int32_t Globals::curLevelNum = 0;
PowerUps::ID Globals::powerUpToUse = PowerUps::ID::NONE;

}  // namespace pigmora
