/*
 * Works out which folder holds the built bundles and lists the bundle files in it. The choice is
 * made anew on each call, so a later Set or a changed environment variable counts from the next
 * Path or List on. List goes through Path, so both follow the same order of preference.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/assets/AssetBundle.h"

namespace engine {
namespace {
std::optional<std::string>& Override() {
    static std::optional<std::string> path;
    return path;
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path stands for failure and makes Path skip the folder beside the executable.
    return ec ? std::filesystem::path{} : exe.parent_path();
}
}  // namespace

std::string BundleFolder::Path() {
    if (Override()) {
        return *Override();
    }
    if (const char* env = std::getenv("PIGMORA_BUNDLE_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    auto exe = ExecutableFolder();
    if (!exe.empty()) {
        // build/<preset>/app/pigmora → build/<preset>/content/bundles; also an installed
        // layout with bin/ and content/ side by side.
        auto beside = exe.parent_path() / "content" / "bundles";
        if (std::filesystem::is_directory(beside, ec)) {
            return beside.string();
        }
    }
    return PIGMORA_BUNDLE_DIR;
}

void BundleFolder::Set(std::string path) {
    Override() = std::move(path);
}

std::vector<std::string> BundleFolder::List() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Path(), ec)) {
        std::string name = entry.path().filename().string();
        // "music" is kept; "music.zip" and ".cache" are not.
        if (entry.is_regular_file(ec) && !name.empty() && name[0] != '.' &&
            name.find('.') == std::string::npos) {
            out.push_back(entry.path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
