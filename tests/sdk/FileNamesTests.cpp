// Names from outside that become files in the data folder.

#include <gtest/gtest.h>

#include <string>

#include "sdk/FileNames.h"

namespace {

// Runs the two name checks over good and bad input: a bare name is one plain file name, and an
// asset path is such names joined by single slashes. The length limit is tried on both sides, at
// the maximum and one above it.
TEST(FileNames, OnlyBareNamesPass) {
    struct Case {
        std::string name;
        bool bare;
    };
    const Case cases[] = {
        {"levelData.ld", true},
        {"level_data-2.ld", true},
        {"a", true},
        {std::string(sdk::MAX_FILE_NAME_LENGTH, 'x'), true},
        {std::string(sdk::MAX_FILE_NAME_LENGTH + 1, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../gameState.gd", false},
        {"a/b", false},
        {"a\\b", false},
        {"/etc/passwd", false},
        {"level..ld", false},
        {".hidden", false},
        {"level data.ld", false},
        {"name\n", false},
        {std::string("a\0b", 3), false},
        {"café.ld", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sdk::IsBareFileName(c.name), c.bare) << "'" << c.name << "'";
    }
}

TEST(FileNames, AssetPathsAreBareNamesJoinedBySlashes) {
    EXPECT_TRUE(sdk::IsRelativeAssetPath("images/Blue_block.png"));
    EXPECT_TRUE(sdk::IsRelativeAssetPath("cube"));
    // An empty part is not a name, so a leading, trailing or doubled slash fails just as "." and
    // ".." do.
    for (const char* bad : {"", "/images/a.png", "images/", "images//a.png", "../a.png",
                            "images/../../a.png", "a/./b"}) {
        EXPECT_FALSE(sdk::IsRelativeAssetPath(bad)) << bad;
    }
}

}  // namespace
