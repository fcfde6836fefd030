/*
 * Accepts names by a list of allowed characters, and paths by putting every piece between slashes
 * through the same name check.
 */
#include "sdk/FileNames.h"

namespace sdk {

bool IsBareFileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_FILE_NAME_LENGTH || name.front() == '.' ||
        name.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool IsRelativeAssetPath(std::string_view path) {
    if (path.empty() || path.size() > 4 * MAX_FILE_NAME_LENGTH) {
        return false;
    }
    while (true) {
        size_t slash = path.find('/');
        // Without a slash, substr takes the whole rest. Empty pieces fail, so "/a", "a//b" and
        // "a/" are refused.
        if (!IsBareFileName(path.substr(0, slash))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

}  // namespace sdk
