/*
 * A new definition draws its own GUID; other fields keep their defaults.
 */
#include "game/levels/StartingBlock.h"

namespace pigmora {

StartingBlock::StartingBlock() : guid(engine::Guid::NewGuid()) {}

}  // namespace pigmora
