#pragma once
// Command-line options of the `pigmora` executable. Their names and meanings are part of the
// game's test and tooling interface: keep them stable, add freely.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Result.h"

namespace pigmora {

// Bounds of the numeric options; outside them an option is a usage error.
inline constexpr double MAX_SECONDS = 1'000'000.0;
inline constexpr double MIN_FRAME_TIME = 0.001;

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string dataDir;
    std::optional<uint32_t> seed;
    double seconds = -1.0;  // < 0: run until quit
    std::string script;
    std::string logEvents;
    std::string screenshot;
    double frameTime = 1.0 / 60.0;  // headless frame time
    // Extra options added by the game's subsystems, by name → arguments.
    std::vector<std::pair<std::string, std::vector<std::string>>> extra;

    // First value given for an extra option, if any.
    const std::vector<std::string>* Extra(const std::string& name) const;
};

engine::Result<Options> ParseOptions(int argc, char** argv);
std::string UsageText();

}  // namespace pigmora
