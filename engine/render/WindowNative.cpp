// Kept apart from the rest: the X11 headers that SDL_syswm.h pulls in define macros (None,
// WhitePixel, ...) that clash with ordinary names.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

namespace engine {

uint64_t NativeWindowId(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
        return 0;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        return static_cast<uint64_t>(info.info.x11.window);
    }
#endif
    return 0;
}

}  // namespace engine
