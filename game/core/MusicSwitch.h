#pragma once
// The music's two states, and the one way the rules and screens switch them. The music object
// lives with the UI; code below it (the win/lose checker) reaches it through this switch, which
// the live music object installs and removes.

#include <cstdint>
#include <functional>

namespace pigmora {

enum class MusicState : int32_t { MENU = 0, IN_GAME = 1 };

class MusicSwitch {
  public:
    // Without a live music object this does nothing: there is nothing to switch.
    static void SetState(MusicState state);
    static void Install(std::function<void(MusicState)> handler);
    static void Uninstall();
};

}  // namespace pigmora
