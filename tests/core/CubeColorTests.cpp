// Colours, their names and RGBA table, and the power-up ids.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Constants.h"
#include "game/core/CubeColor.h"
#include "game/core/PowerUps.h"

using namespace pigmora;

namespace {

// Checks the lookup tables for colours and power-ups in both directions, including what they give
// for values they don't hold. Colours map to a display name, an enum name, mixing bits and an RGBA
// value; an unknown colour gives empty names and white instead of failing. The RGBA table is
// static and stays empty until Constants::Init fills it.
TEST(CubeColor, NamesAndBitsOfEveryColour) {
    struct Case {
        int value;
        const char* text;
        const char* enumName;
    };
    const std::vector<Case> cases = {
        {1, "blue", "BLUE"},
        {2, "red", "RED"},
        {3, "purple", "PURPLE"},
        {4, "yellow", "YELLOW"},
        {5, "green", "GREEN"},
        {6, "orange", "ORANGE"},
        {7, "white", "WHITE"},
        {8, "grey", "GREY"},
        {9, "black", "BLACK"},
        {0, "", ""},
        {10, "", ""},
        {-1, "", ""},
    };
    // The last three rows, 0, 10 and -1, lie just outside the colours 1 to 9 or below zero, and
    // both names must come back empty for them.
    for (const Case& c : cases) {
        auto color = static_cast<CubeColor>(c.value);
        EXPECT_EQ(GetNameForColor(color), c.text) << c.value;
        EXPECT_EQ(ColorEnumName(color), c.enumName) << c.value;
        if (*c.enumName != '\0') {
            EXPECT_EQ(ColorFromEnumName(c.enumName), color);
        }
    }
    // The reverse lookup takes the enum name with its exact case, so the display name finds
    // nothing.
    EXPECT_FALSE(ColorFromEnumName("blue").has_value());
    // The mixed colours are the unions of their primaries.
    EXPECT_EQ(ColorBits(CubeColor::BLUE) | ColorBits(CubeColor::RED), ColorBits(CubeColor::PURPLE));
    EXPECT_EQ(ColorBits(CubeColor::BLUE) | ColorBits(CubeColor::YELLOW),
              ColorBits(CubeColor::GREEN));
    EXPECT_EQ(ColorBits(CubeColor::RED) | ColorBits(CubeColor::YELLOW),
              ColorBits(CubeColor::ORANGE));
    EXPECT_TRUE(IsMixable(CubeColor::WHITE));
    EXPECT_FALSE(IsMixable(CubeColor::GREY));
}

TEST(Constants, InitFillsTheColourTableOnceInItsOrder) {
    // This has to come before the first Init in the process, since the table is static and would
    // already hold red afterwards.
    EXPECT_EQ(Constants::ColorOf(CubeColor::RED), engine::Color::White());  // before Init
    Constants::Init();
    Constants::Init();
    std::vector<CubeColor> order;
    for (const auto& [color, rgba] : Constants::cubeColorToColor) {
        order.push_back(color);
    }
    // The table keeps its own order, not that of the enum values: green (5) comes before purple
    // (3). Nine entries after two Init calls also show that the second call added nothing.
    EXPECT_EQ(order, (std::vector<CubeColor>{CubeColor::BLUE, CubeColor::RED, CubeColor::YELLOW,
                                             CubeColor::GREEN, CubeColor::PURPLE, CubeColor::ORANGE,
                                             CubeColor::WHITE, CubeColor::GREY, CubeColor::BLACK}));
    EXPECT_TRUE(Constants::initialized);
    EXPECT_EQ(Constants::ColorOf(CubeColor::YELLOW),
              (engine::Color{1, 0.92156863f, 0.015686275f, 1}));
    EXPECT_EQ(Constants::ColorOf(CubeColor::GREY), (engine::Color{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(Constants::ColorOf(static_cast<CubeColor>(42)), engine::Color::White());
    EXPECT_EQ(Constants::LEVEL_SCENE_ID, 2);
}

TEST(PowerUps, KeysBothWaysInIdOrderWithoutNone) {
    const std::vector<std::pair<PowerUps::ID, std::string>> rows = {
        {PowerUps::ID::BONUS_TIME_15, "bonustime15"}, {PowerUps::ID::BONUS_TIME_30, "bonustime30"},
        {PowerUps::ID::BONUS_TIME_60, "bonustime60"}, {PowerUps::ID::POWERED_25, "powered25"},
        {PowerUps::ID::POWERED_50, "powered50"},      {PowerUps::ID::POWERED_100, "powered100"},
    };
    // Equal sizes keep rows[i] in range in the loop below, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(PowerUps::ID_TO_STRING.size(), rows.size());
    ASSERT_EQ(PowerUps::STRING_TO_ID.size(), rows.size());
    size_t i = 0;
    for (const auto& [id, key] : PowerUps::ID_TO_STRING) {
        EXPECT_EQ(id, rows[i].first);
        EXPECT_EQ(key, rows[i].second);
        // Together with the equal sizes, this round trip shows that the two maps are exact
        // inverses.
        EXPECT_EQ(PowerUps::STRING_TO_ID.find(key)->second, id);
        ++i;
    }
    EXPECT_FALSE(PowerUps::ID_TO_STRING.contains(PowerUps::ID::NONE));
}

}  // namespace
