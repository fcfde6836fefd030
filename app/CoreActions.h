#pragma once
// Script actions every run has: touch, mouse, uievent, quit.

#include <memory>

#include "engine/scene/Input.h"

namespace pigmora {

void RegisterCoreActions(std::shared_ptr<engine::ScriptedInput> input);

// Copies the debug log's lines written on the main thread into the event log (kind "log",
// with "level" and "text"); lines of worker threads are left out, as their order is not the
// same from run to run. Returns the sink's id.
int LogToEventLog();

}  // namespace pigmora
