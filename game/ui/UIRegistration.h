#pragma once
// The game's components that layouts may attach, by name. Called once before the first scene
// loads (and by tests that build layouts naming them).

namespace pigmora {

void RegisterUIComponents();

}  // namespace pigmora
