#include "app/Platform.h"

#include <chrono>
#include <thread>

namespace pigmora {
namespace {
std::chrono::steady_clock::time_point g_last = std::chrono::steady_clock::now();
}

engine::Status InstallPlatform(const Options&) {
    return {};
}

double BeginPlatformFrame(const Options& options) {
    if (options.headless) {
        return options.frameTime;
    }
    // Until the window backend exists, a windowed run keeps real time.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.frameTime));
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - g_last).count();
    g_last = now;
    return dt;
}

void ShutdownPlatform(const Options&) {}

}  // namespace pigmora
