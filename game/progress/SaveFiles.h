#pragma once
// The save files in the data folder: bounded reads, atomic replacement, setting an unreadable
// save aside instead of overwriting it, and clearing what a killed process left half-written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Result.h"

namespace pigmora {

class SaveFiles {
  public:
    static constexpr std::string_view GAME_STATE_FILE = "gameState.gd";
    static constexpr std::string_view ECONOMY_FILE = "playereconomy.gd";
    // Far above any real save; a larger file is not a save of ours.
    static constexpr uint64_t MAX_SAVE_BYTES = 16u << 20;

    // The file's bytes, or an error when it cannot be read or is larger than `maxBytes`.
    static engine::Result<std::vector<uint8_t>> ReadBounded(const std::filesystem::path& path,
                                                            uint64_t maxBytes);
    // Replaces the save file `name` of the data folder atomically: a crash at any moment
    // leaves either the old or the new file. A failure is logged and returned.
    static engine::Status Write(std::string_view name, std::span<const uint8_t> bytes);
    // Moves the save file `name` aside as "NAME.bad-YYYYMMDD-HHMMSS" (with "-2", "-3", ... if
    // that exists), so that a new save never overwrites it; logged. Answers the new path, or
    // none if it could not be moved.
    static std::optional<std::filesystem::path> SetAside(std::string_view name);
    // Removes the temporary files of atomic writes of `name` that processes which no longer
    // run left behind.
    static void RemoveStaleTemporaries(std::string_view name);
};

}  // namespace pigmora
