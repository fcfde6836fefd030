/*
 * Keeps one handler for the whole process and passes each state to it; a state set while none is
 * installed is not replayed later.
 */
#include "game/core/MusicSwitch.h"

namespace pigmora {
namespace {
std::function<void(MusicState)>& Handler() {
    static std::function<void(MusicState)> handler;
    return handler;
}
}  // namespace

void MusicSwitch::SetState(MusicState state) {
    if (Handler()) {
        Handler()(state);
    }
}

void MusicSwitch::Install(std::function<void(MusicState)> handler) {
    Handler() = std::move(handler);
}

void MusicSwitch::Uninstall() {
    Handler() = nullptr;
}

}  // namespace pigmora
