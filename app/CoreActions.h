#pragma once
// Script actions every run has: touch, mouse, uievent, quit.

#include <memory>

#include "engine/scene/Input.h"

namespace pigmora {

void RegisterCoreActions(std::shared_ptr<engine::ScriptedInput> input);

}  // namespace pigmora
