#pragma once
// Script actions for the UI:
//   click PATH   presses the element at PATH (see UIQuery) as a player would: a tap at its
//                centre; the run fails if there is no such element or it cannot be seen
//   back         presses the device back button
//   ui FILE      writes the visible UI tree as JSON

#include <memory>

#include "engine/scene/Input.h"

namespace engine::ui {

void RegisterScriptActions(std::shared_ptr<ScriptedInput> input);

}  // namespace engine::ui
