#pragma once
// The game keeps some state for the whole process (the progress, the story, the event bus, the
// services, the asset tables, a few screen memories). A run that starts over in the same
// process, as every test does, resets it here, in one place, so none is forgotten.

namespace pigmora {

// Every static of the game back to how a new process has it. The engine's own shared state
// (popups, sounds, asset providers) is the engine's to reset.
void ResetGameStatics();

}  // namespace pigmora
