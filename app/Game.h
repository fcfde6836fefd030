#pragma once
// The game's registrations for a run: its scenes, templates and script actions.

#include "app/Options.h"
#include "engine/io/Result.h"

namespace pigmora {

// Registers everything the game needs before the first scene loads. An error (an unknown
// level, a bad level file) ends the run with exit code 2.
engine::Status RegisterGame(const Options& options);

}  // namespace pigmora
