#pragma once
// Compares this version of the game with two remotely configured versions: one older than
// "mostRecentUpdateWithLevels" is told that new levels are out, one older than
// "updateIfOlderVersion" that it must be updated.

#include <optional>
#include <string>
#include <string_view>

namespace pigmora {

class VersionChecker {
  public:
    enum class VersionState : int32_t { NO_ACTION = 0, NEW_LEVELS = 1, UNSUPPORTED = 2 };

    // The version the store page carries for this build, as the check reads it.
    static constexpr const char* APP_VERSION = "1.1";
    // Tests check other versions.
    static std::string appVersion;

    static VersionState CheckAppVersion();
    // A version as a decimal number ("1.1" is 1.1); none when it does not read as one.
    static std::optional<double> ParseVersion(std::string_view text);
};

}  // namespace pigmora
