/*
 * Decides whether the running version is behind either of two remotely configured versions.
 * CheckAppVersion fetches both texts, and Compare puts each side through ParseVersion before
 * walking the numbers from left to right. A text that cannot be parsed becomes an empty optional,
 * which passes up through Compare and ends as NO_ACTION.
 */
#include "game/services/VersionChecker.h"

#include <charconv>

#include "engine/io/Log.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

std::string VersionChecker::appVersion = VersionChecker::APP_VERSION;

std::optional<std::vector<int64_t>> VersionChecker::ParseVersion(std::string_view text) {
    const char* ws = " \t\r\n";
    size_t begin = text.find_first_not_of(ws);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    // The npos test above has proved that a visible character exists, so the search for the last
    // one cannot fail. Only the ends are trimmed; a space inside, as in "1. 2", is rejected below.
    text = text.substr(begin, text.find_last_not_of(ws) - begin + 1);
    std::vector<int64_t> parts;
    while (true) {
        size_t dot = text.find('.');
        // Without a dot, npos as the length takes the whole rest as the last part. A trailing dot,
        // as in "1.", leaves an empty piece for the next round, which fails.
        std::string_view piece = text.substr(0, dot);
        int64_t n = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
        // Digits only: no signs, no empty parts, nothing a number would not be.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() ||
            piece.front() == '-' || parts.size() >= 16) {
            // Also reached when a part overflows int64_t, since from_chars then sets ec, and at a
            // seventeenth part.
            return std::nullopt;
        }
        parts.push_back(n);
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

std::optional<int> VersionChecker::Compare(std::string_view a, std::string_view b) {
    auto pa = ParseVersion(a);
    auto pb = ParseVersion(b);
    if (!pa || !pb) {
        return std::nullopt;
    }
    // Going to the longer length matters for "1.1" against "1.1.2": the last index compares 0 with
    // 2 and gives -1.
    const size_t n = std::max(pa->size(), pb->size());
    for (size_t i = 0; i < n; ++i) {
        int64_t x = i < pa->size() ? (*pa)[i] : 0;
        int64_t y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

VersionChecker::VersionState VersionChecker::CheckAppVersion() {
    std::string withLevelsText = ServicesManager::GetString("mostRecentUpdateWithLevels");
    std::string unsupportedText = ServicesManager::GetString("updateIfOlderVersion");
    auto withLevels = Compare(appVersion, withLevelsText);
    auto unsupported = Compare(appVersion, unsupportedText);
    // A remote version that is not a version asks for nothing: the game goes on as it is.
    if (!withLevels || !unsupported) {
        engine::Debug::LogWarning("Version check skipped: '" + appVersion + "', '" +
                                  withLevelsText + "' and '" + unsupportedText +
                                  "' are not all version numbers");
        return VersionState::NO_ACTION;
    }
    if (*withLevels < 0) {
        return VersionState::NEW_LEVELS;
    }
    if (*unsupported < 0) {
        return VersionState::UNSUPPORTED;
    }
    return VersionState::NO_ACTION;
}

}  // namespace pigmora
