#pragma once
// Compares this version of the game with two remotely configured versions: one older than
// "mostRecentUpdateWithLevels" is told that new levels are out, one older than
// "updateIfOlderVersion" that it must be updated.
//
// Versions are dotted whole numbers compared part by part ("1.10" is newer than "1.9"; a
// missing part counts as 0, so "1.1" equals "1.1.0").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pigmora {

class VersionChecker {
  public:
    enum class VersionState : int32_t { NO_ACTION = 0, NEW_LEVELS = 1, UNSUPPORTED = 2 };

    // The version the store page carries for this build, as the check reads it.
    static constexpr const char* APP_VERSION = "1.1";
    // `--app-version` and tests set others.
    static std::string appVersion;

    static VersionState CheckAppVersion();
    // The parts of a dotted version ("1.10" is {1, 10}); none when it is not one.
    static std::optional<std::vector<int64_t>> ParseVersion(std::string_view text);
    // -1, 0 or 1 as `a` is older than, the same as or newer than `b`; none when either does not
    // read as a version.
    static std::optional<int> Compare(std::string_view a, std::string_view b);
};

}  // namespace pigmora
