#pragma once
// The level scene's screen components (start screen, HUD, pause, result screens and their
// parts), registered under their names for the layouts.

namespace pigmora {

void RegisterLevelScreens();

}  // namespace pigmora
