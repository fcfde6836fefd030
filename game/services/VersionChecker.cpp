/*
 * Decides whether the player should be told about new levels or an unsupported version. The app's
 * version and two configured texts are each parsed as a decimal number and then compared, and if
 * one of the three cannot be parsed the check logs a warning and asks for nothing.
 */
#include "game/services/VersionChecker.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/io/Log.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

std::string VersionChecker::appVersion = VersionChecker::APP_VERSION;

std::optional<double> VersionChecker::ParseVersion(std::string_view text) {
    std::string s(text);
    size_t begin = s.find_first_not_of(" \t\r\n");
    size_t end = s.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    s = s.substr(begin, end - begin + 1);
    // strtod reports a range error through errno but does not reset it on success, so an older
    // error would be mistaken for one.
    errno = 0;
    char* stop = nullptr;
    double value = std::strtod(s.c_str(), &stop);
    // The whole text must be used, so "1.1.2" is refused; "inf" and "nan" do parse and are caught
    // by isfinite.
    if (stop != s.c_str() + s.size() || errno != 0 || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

VersionChecker::VersionState VersionChecker::CheckAppVersion() {
    auto app = ParseVersion(appVersion);
    std::string withLevelsText = ServicesManager::GetString("mostRecentUpdateWithLevels");
    std::string unsupportedText = ServicesManager::GetString("updateIfOlderVersion");
    auto withLevels = ParseVersion(withLevelsText);
    auto unsupported = ParseVersion(unsupportedText);
    // A remote version that is not a number asks for nothing: the game goes on as it is.
    if (!app || !withLevels || !unsupported) {
        engine::Debug::LogWarning("Version check skipped: '" + appVersion + "', '" +
                                  withLevelsText + "' and '" + unsupportedText +
                                  "' are not all version numbers");
        return VersionState::NO_ACTION;
    }
    // Tested first, so it wins when both limits apply: with limits 0.7 and 1.1, version 0.6 gives
    // NEW_LEVELS, 0.9 gives UNSUPPORTED and 1.1 gives NO_ACTION.
    if (*app < *withLevels) {
        return VersionState::NEW_LEVELS;
    }
    if (*app < *unsupported) {
        return VersionState::UNSUPPORTED;
    }
    return VersionState::NO_ACTION;
}

}  // namespace pigmora
