// Level files: a full definition round-trips; malformed ones are refused with the member's path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/WinLoseConditions.h"

using namespace pigmora;

namespace {

// Values differ from the defaults where one is known, such as white at 9 instead of 3 or the time
// limit at 90 instead of 120, so a member that was skipped cannot pass unnoticed. The second
// starting block omits its optional members, and twoStarConditions is absent to exercise its
// default.
constexpr const char* FULL = R"({
  "levelType": "TimeAttack",
  "LevelId": 4,
  "validSpawnColors": ["BLUE", "RED", "BLUE"],
  "startText": "Hello",
  "spawnLocation": "CENTER",
  "spawnFrequency": 1.5,
  "spawnInOrder": true,
  "suckerLayout": "THREE_L",
  "increaseBlockSpawnFrequencyOverTime": true,
  "cubeColorToValueMap": {"WHITE": 9, "BLUE": 2},
  "tutorialEntries": ["INITIAL_SUCK", "REQUIRED_BLOCKS"],
  "winLoseConditions": {
    "score": 50,
    "numMatches": {"RED": 3, "BLUE": 6},
    "numPoweredMatches": {"GREEN": 1},
    "numMatchesToLose": {"BLACK": 1},
    "timeLimitSeconds": 90,
    "timeUsedLimit": 10,
    "clearLevel": true,
    "startingBlocks": [
      {"x": 0, "y": 0, "color": "GREY", "requiredForLevelWin": true,
       "guid": "0f8fad5b-d9cb-469f-a165-70867728950e"},
      {"x": 8, "y": 12, "color": "WHITE"}
    ],
    "blockGenerator": {"blockGroups": [
      {"startHeight": 1, "height": 2, "blockColors": ["RED", "BLUE"], "pattern": "BAYER",
       "requiredPattern": "FIRST_COLOR"}]}
  },
  "threeStarConditions": {"timeUsedLimit": 30}
})";

TEST(LevelJson, AFullDefinitionReadsAndRoundTrips) {
    engine::Engine engine;
    auto parsed = LevelJson::Parse(FULL);
    ASSERT_TRUE(parsed) << parsed.GetError().message;
    // The first star opens the result, the second the pointer inside it. The reference stays valid
    // only while parsed is alive.
    LevelImpl& l = **parsed;
    EXPECT_EQ(l.LevelType(), LevelInterface::Type::TimeAttack);
    EXPECT_EQ(l.LevelId(), 4);
    // Repeats and order are kept: the list is not reduced to a set, so blue stays in twice.
    EXPECT_EQ(*l.ValidSpawnColors(),
              (ColorArray{CubeColor::BLUE, CubeColor::RED, CubeColor::BLUE}));
    EXPECT_EQ(l.SpawnLoc(), LevelInterface::SpawnLocation::CENTER);
    EXPECT_FLOAT_EQ(l.SpawnFrequency(), 1.5f);
    EXPECT_TRUE(l.SpawnInOrder());
    EXPECT_EQ(l.Layout(), LevelInterface::SuckerLayout::THREE_L);
    EXPECT_EQ(l.GetPointsForColor(CubeColor::WHITE), 9);
    // Grey is missing from the file's map, so the points come from the default table even though
    // the level has a map of its own.
    EXPECT_EQ(l.GetPointsForColor(CubeColor::GREY), 4);
    EXPECT_EQ(l.Tutorials().size(), 2u);
    auto c = l.WinLoseConditions();
    EXPECT_EQ(c->score, 50);
    // Maps keep the file's order.
    EXPECT_EQ(c->numMatches->begin()->first, CubeColor::RED);
    EXPECT_EQ(c->timeLimitSeconds, 90);
    EXPECT_TRUE(c->clearLevel);
    ASSERT_EQ(c->startingBlocks.size(), 2u);
    EXPECT_EQ(c->startingBlocks[0].guid.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(c->startingBlocks[0].requiredForLevelWin);
    // The member was left out of the file, and a block is not required unless it says so.
    EXPECT_FALSE(c->startingBlocks[1].requiredForLevelWin);
    EXPECT_EQ(l.ThreeStarConditions()->timeUsedLimit, 30);
    EXPECT_EQ(l.TwoStarConditions()->timeUsedLimit, 90);  // default

    // Hand-placed blocks are there, so the generator adds nothing when the level is prepared.
    l.InitializeForGame();
    // The band of height 2 would have brought 18 more blocks, for 20 in all.
    EXPECT_EQ(c->startingBlocks.size(), 2u);

    // Goes through text and not just the JSON object, so the output also has to be accepted by the
    // parser's own checks.
    auto again = LevelJson::Parse(LevelJson::ToJson(l).dump());
    ASSERT_TRUE(again) << again.GetError().message;
    // Compares the two JSON forms, which covers every member written without needing an equality
    // operator on levels.
    EXPECT_EQ(LevelJson::ToJson(**again), LevelJson::ToJson(l));
}

TEST(LevelJson, GeneratorBandsFillAnEmptyStartingList) {
    engine::Engine engine;
    auto parsed = LevelJson::Parse(R"({"validSpawnColors": ["RED"], "winLoseConditions": {
        "blockGenerator": {"blockGroups": [{"height": 3, "blockColors": ["RED", "BLUE"],
        "pattern": "PYRAMID_STRIPED", "requiredPattern": "ALL"}]}}})");
    ASSERT_TRUE(parsed) << parsed.GetError().message;
    (*parsed)->InitializeForGame();
    // A pyramid of height 3 has rows of 5, 3 and 1 blocks, 9 in all. The band gives no
    // startHeight, so that member is optional.
    EXPECT_EQ((*parsed)->WinLoseConditions()->startingBlocks.size(), 9u);
    // The required blocks exist only once the generator has run, so preparation must create them
    // before it chooses the start text. In the opposite order no rule would apply and the text
    // would stay unset.
    EXPECT_EQ(*(*parsed)->StartText(), "Clear the blocks marked with stars to win.");
}

TEST(LevelJson, MalformedFilesAreRefusedWithTheMembersPath) {
    struct Case {
        const char* text;
        const char* error;  // a part of the message
    };
    // The entries on single members start from the smallest valid level, one spawn colour and
    // empty conditions, and spoil one thing, so the message can have only one cause. Unknown
    // members are refused, which catches misspellings such as spawnFreq. Limits are tried just
    // outside: column 9 where 8 is the last, row -1, frequency 0. The time limit 99999999999 is a
    // whole number but beyond a 32-bit int, whose largest value is 2147483647. Generator bands are
    // checked while parsing, before any blocks are made.
    const std::vector<Case> cases = {
        {"{", "not valid JSON"},
        {"[]", "must be an object"},
        {R"({"validSpawnColors": []})", "no spawn colours"},
        {R"({"winLoseConditions": {}})", "no spawn colours"},
        {R"({"validSpawnColors": ["BLUE"]})", "no win/lose conditions"},
        {R"({"validSpawnColors": ["BLU"], "winLoseConditions": {}})",
         "validSpawnColors[0]: unknown colour 'BLU'"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {}, "spawnFreq": 2})",
         "spawnFreq: unknown member"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {}, "spawnFrequency": 0})",
         "spawnFrequency: must be more than 0"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {}, "suckerLayout": "NINE"})",
         "unknown sucker layout 'NINE'"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"score": 1.5}})",
         "winLoseConditions.score: must be a whole number"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"numMatches": {"RED": "3"}}})",
         "numMatches.RED: must be a whole number"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"startingBlocks": [{"x": 9, "y": 0, "color": "RED"}]}})",
         "startingBlocks[0].x: must be a column 0..8"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"startingBlocks": [{"x": 1, "y": -1, "color": "RED"}]}})",
         "startingBlocks[0].y"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"startingBlocks": [{"x": 1, "color": "RED"}]}})",
         "needs x, y and color"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"startingBlocks": [{"x": 1, "y": 0, "color": "RED", "guid": "nope"}]}})",
         "guid: must be a GUID"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"blockGenerator": {"blockGroups": [{"height": 1, "blockColors": ["RED"], "pattern": "BAYER"}]}}})",
         "needs at least two colours"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"blockGenerator": {"blockGroups": [{"height": 1, "blockColors": []}]}}})",
         "has no colours"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {}, "tutorialEntries": ["NOPE"]})",
         "unknown tutorial 'NOPE'"},
        {R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {"timeLimitSeconds": 99999999999}})",
         "out of range"},
    };
    for (const Case& c : cases) {
        auto r = LevelJson::Parse(c.text);
        // Fatal, because reading the error below needs a result that failed.
        ASSERT_FALSE(r) << c.text;
        // Matches a part of the message, so an entry may give only the end of a path:
        // "numMatches.RED" is enough for a member nested under winLoseConditions.
        EXPECT_NE(r.GetError().message.find(c.error), std::string::npos)
            << c.text << " -> " << r.GetError().message;
    }
    // Load reports an unreadable file through the same kind of result as a parse failure, so
    // callers have one error path to handle.
    auto missing = LevelJson::Load("/nonexistent/level.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.GetError().message.find("couldn't read"), std::string::npos);
}

}  // namespace
