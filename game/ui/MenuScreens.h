#pragma once
// The menu scene's screens: their components, registered for the layouts by name, and what
// they hook into the rest of the game once an engine runs.

namespace pigmora {

class MenuScreens {
  public:
    // The menu's components and popup components, for the layouts (once per run).
    static void RegisterComponents();
    // The purchase popup for locked story groups and the menu views asked for from the level
    // scene (once per engine).
    static void Install();
};

}  // namespace pigmora
