#pragma once
// Names that come from outside (remote configuration, a bucket listing, a pushed message) and
// end up as files in the data folder must be bare file names: this is the one check for that.

#include <cstddef>
#include <string_view>

namespace sdk {

constexpr size_t MAX_FILE_NAME_LENGTH = 128;

// True for 1..MAX_FILE_NAME_LENGTH characters of letters, digits, '.', '_' and '-', with no
// ".." anywhere and no leading '.' (so no hidden files and none of our temporary names).
bool IsBareFileName(std::string_view name);

// True for a relative path of bare names joined by '/' (a file inside an asset pack).
bool IsRelativeAssetPath(std::string_view path);

}  // namespace sdk
