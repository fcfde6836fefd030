// Level files: a full definition round-trips; malformed ones are refused with the member's path.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"

using namespace pigmora;

namespace {

// Sets most members away from their defaults, so that a value the reader ignored would show. The
// gaps matter too: there is no twoStarConditions, and the second starting block has neither a GUID
// nor a required flag.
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
    // Refers into the object that parsed owns, so parsed must stay alive for the rest of the test.
    LevelImpl& l = **parsed;
    EXPECT_EQ(l.LevelType(), LevelInterface::Type::TimeAttack);
    EXPECT_EQ(l.LevelId(), 4);
    // The repeated blue must survive: the colours are an ordered list, not a set.
    EXPECT_EQ(*l.ValidSpawnColors(),
              (ColorArray{CubeColor::BLUE, CubeColor::RED, CubeColor::BLUE}));
    EXPECT_EQ(l.SpawnLoc(), LevelInterface::SpawnLocation::CENTER);
    EXPECT_FLOAT_EQ(l.SpawnFrequency(), 1.5f);
    EXPECT_TRUE(l.SpawnInOrder());
    EXPECT_EQ(l.Layout(), LevelInterface::SuckerLayout::THREE_L);
    EXPECT_EQ(l.GetPointsForColor(CubeColor::WHITE), 9);
    // Grey is not in the file's map, so its points come from the defaults, although the file
    // brings a map of its own.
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
    // A flag left out of the file reads as false.
    EXPECT_FALSE(c->startingBlocks[1].requiredForLevelWin);
    EXPECT_EQ(l.ThreeStarConditions()->timeUsedLimit, 30);
    EXPECT_EQ(l.TwoStarConditions()->timeUsedLimit, 90);  // default

    // Hand-placed blocks are there, so the generator adds nothing when the level is prepared.
    l.InitializeForGame();
    // c still points to the level's conditions, so it would show added blocks. The generator's
    // band of two rows would have brought 18 more.
    EXPECT_EQ(c->startingBlocks.size(), 2u);

    // Writes the level, reads that text back and compares the two JSON values, which also covers
    // members without an expectation of their own above, such as numPoweredMatches.
    auto again = LevelJson::Parse(LevelJson::ToJson(l).dump());
    ASSERT_TRUE(again) << again.GetError().message;
    EXPECT_EQ(LevelJson::ToJson(**again), LevelJson::ToJson(l));
}

TEST(LevelJson, GeneratorBandsFillAnEmptyStartingList) {
    engine::Engine engine;
    // Gives no startingBlocks, so the generator is used, and no startHeight, which a band may
    // leave out.
    auto parsed = LevelJson::Parse(R"({"validSpawnColors": ["RED"], "winLoseConditions": {
        "blockGenerator": {"blockGroups": [{"height": 3, "blockColors": ["RED", "BLUE"],
        "pattern": "PYRAMID_STRIPED", "requiredPattern": "ALL"}]}}})");
    ASSERT_TRUE(parsed) << parsed.GetError().message;
    (*parsed)->InitializeForGame();
    // A pyramid doesn't fill its rows: three full ones would hold 27 blocks, this one holds 9.
    EXPECT_EQ((*parsed)->WinLoseConditions()->startingBlocks.size(), 9u);
    // Follows from requiredPattern ALL. The generated blocks must be in the list before the start
    // text is chosen, or the required-block rule would find nothing.
    EXPECT_EQ(*(*parsed)->StartText(), "Clear the blocks marked with stars to win.");
}

TEST(LevelJson, MalformedFilesAreRefusedWithTheMembersPath) {
    // Pairs a level text with the part of the message that must appear, mostly the path of the
    // member at fault and the reason.
    struct Case {
        const char* text;
        const char* error;  // a part of the message
    };
    // The third row lacks conditions as well as colours, so it also shows that colours are
    // reported first. Column 9 is refused because the nine columns count from 0, and 99999999999
    // because it doesn't fit a 32-bit integer.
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
        // Fatal, because the next line reads the error, which a successful result doesn't have.
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.GetError().message.find(c.error), std::string::npos)
            << c.text << " -> " << r.GetError().message;
    }
    // A file that can't be read comes back as an error in the result, like a malformed one.
    auto missing = LevelJson::Load("/nonexistent/level.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.GetError().message.find("couldn't read"), std::string::npos);
}

// A level around `conditions` (a conditions object's members) and further level members.
std::string LimitLevel(const std::string& conditions, const std::string& members = "") {
    // The extra members go right after the closing brace of the conditions, so they must start
    // with a comma. With both arguments empty this is a small valid level.
    return R"({"validSpawnColors": ["BLUE"], "winLoseConditions": {)" + conditions + "}" + members +
           "}";
}

// Columns run 0 to 8 and start again, all in one row, so long lists name the same cells many
// times. That suits the limit tests, because the limit counts listed blocks, not distinct cells.
std::string BlockList(size_t count, int row = 0) {
    std::string list;
    for (size_t i = 0; i < count; ++i) {
        list += (i ? "," : "") + std::string(R"({"x": )") + std::to_string(i % 9) + R"(, "y": )" +
                std::to_string(row) + R"(, "color": "RED"})";
    }
    return "[" + list + "]";
}

// Copies the item as it is, so a string must bring its own JSON quotes.
std::string Repeat(const std::string& item, size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i) {
        list += (i ? "," : "") + item;
    }
    return "[" + list + "]";
}

// Names two colours, so the rule that some patterns need at least two can't be what refuses the
// level.
std::string Band(int startHeight, int height) {
    return R"({"startHeight": )" + std::to_string(startHeight) + R"(, "height": )" +
           std::to_string(height) + R"(, "blockColors": ["RED", "BLUE"]})";
}

// A list of bands of twenty rows from the floor, the last one shorter, `rows` rows in all.
std::string BandsOfRows(int rows) {
    std::string list;
    // For 222 rows this makes eleven bands of 20 and one of 2. All start at row 0, so each stays
    // inside the grid, and twelve bands are well below the limit of 20.
    for (; rows > 0; rows -= 20) {
        list += (list.empty() ? "" : ",") + Band(0, std::min(rows, 20));
    }
    return "[" + list + "]";
}

TEST(LevelJson, TheLimitsHoldJustInsideAndRefuseJustOutsideWithThePath) {
    // The lists are sized from the constant, but the expected messages spell out 2000, so a new
    // limit means new messages as well.
    const size_t maxBlocks = LevelLimits::MAX_BLOCKS;
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // nullptr: accepted
    };
    // Most limits come as a pair, the last accepted value and the first refused one. A band from
    // row 5 may be 15 high, as 5 + 15 = 20, but not 16. For generated blocks, 222 x 9 = 1998 fits
    // in 2000 and 223 x 9 = 2007 doesn't; the overflow shows at the twelfth band, index 11. The 21
    // bands of height 0 unfold to nothing, so their number alone is at fault.
    const std::vector<Case> cases = {
        {"blocks at the limit", LimitLevel(R"("startingBlocks": )" + BlockList(maxBlocks)),
         nullptr},
        {"one block more", LimitLevel(R"("startingBlocks": )" + BlockList(maxBlocks + 1)),
         "winLoseConditions.startingBlocks: more than 2000 blocks in one conditions object"},
        {"each conditions object counts on its own",
         LimitLevel(R"("startingBlocks": )" + BlockList(maxBlocks),
                    R"(, "twoStarConditions": {"startingBlocks": )" + BlockList(maxBlocks) + "}"),
         nullptr},
        {"a star's conditions past the limit",
         LimitLevel(
             "", R"(, "twoStarConditions": {"startingBlocks": )" + BlockList(maxBlocks + 1) + "}"),
         "twoStarConditions.startingBlocks: more than 2000 blocks"},
        {"the top row", LimitLevel(R"("startingBlocks": )" + BlockList(1, 19)), nullptr},
        {"a row above it", LimitLevel(R"("startingBlocks": )" + BlockList(1, 20)),
         "winLoseConditions.startingBlocks[0].y: is out of range 0..19"},
        {"a band up to the top",
         LimitLevel(R"("blockGenerator": {"blockGroups": [)" + Band(5, 15) + "]}"), nullptr},
        {"a band past the top",
         LimitLevel(R"("blockGenerator": {"blockGroups": [)" + Band(5, 16) + "]}"),
         "winLoseConditions.blockGenerator.blockGroups[0].height: is out of range"},
        {"a million rows",
         LimitLevel(R"("blockGenerator": {"blockGroups": [)" + Band(0, 1000000) + "]}"),
         "blockGroups[0].height: is out of range"},
        {"a band starting above the top",
         LimitLevel(R"("blockGenerator": {"blockGroups": [)" + Band(20, 1) + "]}"),
         "blockGroups[0].startHeight: is out of range 0..19"},
        // Overlapping bands: 222 rows of nine are the most whole rows within the limit.
        {"bands that unfold up to the block limit",
         LimitLevel(R"("blockGenerator": {"blockGroups": )" + BandsOfRows(222) + "}"), nullptr},
        {"bands that unfold past the block limit",
         LimitLevel(R"("blockGenerator": {"blockGroups": )" + BandsOfRows(223) + "}"),
         "blockGroups[11]: more than 2000 blocks in one conditions object"},
        {"bands beside starting blocks, which are used instead",
         LimitLevel(R"("startingBlocks": )" + BlockList(maxBlocks) +
                    R"(, "blockGenerator": {"blockGroups": )" + BandsOfRows(223) + "}"),
         nullptr},
        {"too many bands",
         LimitLevel(R"("blockGenerator": {"blockGroups": )" + Repeat(Band(0, 0), 21) + "}"),
         "blockGenerator.blockGroups: holds 21 entries, more than 20"},
        {"64 spawn colours",
         R"({"validSpawnColors": )" + Repeat(R"("RED")", 64) + R"(, "winLoseConditions": {}})",
         nullptr},
        {"65 spawn colours",
         R"({"validSpawnColors": )" + Repeat(R"("RED")", 65) + R"(, "winLoseConditions": {}})",
         "validSpawnColors: holds 65 entries, more than 64"},
        {"16 tutorials",
         LimitLevel("", R"(, "tutorialEntries": )" + Repeat(R"("INITIAL_SUCK")", 16)), nullptr},
        {"17 tutorials",
         LimitLevel("", R"(, "tutorialEntries": )" + Repeat(R"("INITIAL_SUCK")", 17)),
         "tutorialEntries: holds 17 entries, more than 16"},
        {"the largest score", LimitLevel(R"("score": 2147483647)"), nullptr},
        {"a score past it", LimitLevel(R"("score": 2147483648)"),
         "winLoseConditions.score: is out of range 0..2147483647"},
        {"an unsigned score that a signed read makes -1",
         LimitLevel(R"("score": 18446744073709551615)"),
         "winLoseConditions.score: is out of range"},
        {"a negative score", LimitLevel(R"("score": -1)"),
         "winLoseConditions.score: is out of range"},
        {"no matches", LimitLevel(R"("numMatches": {"RED": 0})"), nullptr},
        {"negative matches", LimitLevel(R"("numMatchesToLose": {"RED": -3})"),
         "winLoseConditions.numMatchesToLose.RED: is out of range 0..100000"},
        {"negative points", LimitLevel("", R"(, "cubeColorToValueMap": {"RED": -1})"),
         "cubeColorToValueMap.RED: is out of range"},
        {"a day's time limit", LimitLevel(R"("timeLimitSeconds": 86400)"), nullptr},
        {"more than a day", LimitLevel(R"("timeUsedLimit": 86401)"),
         "winLoseConditions.timeUsedLimit: is out of range"},
        {"the shortest spawn interval", LimitLevel("", R"(, "spawnFrequency": 0.01)"), nullptr},
        {"a shorter one", LimitLevel("", R"(, "spawnFrequency": 0.009)"),
         "spawnFrequency: must be 0.01..1000000 seconds"},
        {"a million seconds between blocks", LimitLevel("", R"(, "spawnFrequency": 1000000)"),
         nullptr},
        {"more", LimitLevel("", R"(, "spawnFrequency": 1000100)"),
         "spawnFrequency: must be 0.01..1000000 seconds"},
        {"a long start text",
         LimitLevel("",
                    R"(, "startText": ")" + std::string(LevelLimits::MAX_START_TEXT, 'a') + "\""),
         nullptr},
        {"a longer one",
         LimitLevel(
             "", R"(, "startText": ")" + std::string(LevelLimits::MAX_START_TEXT + 1, 'a') + "\""),
         "startText: is longer than 1000 bytes"},
    };
    for (const Case& c : cases) {
        // Adds the row's label to each failure, since the texts themselves can run to thousands of
        // blocks.
        SCOPED_TRACE(c.what);
        auto r = LevelJson::Parse(c.text);
        if (c.error == nullptr) {
            // gtest evaluates the streamed message just on failure, so GetError() isn't called on
            // a successful result.
            EXPECT_TRUE(r.Ok()) << r.GetError().message;
        } else {
            // Fatal, so the error is read only from a result that has one.
            ASSERT_FALSE(r.Ok());
            EXPECT_NE(r.GetError().message.find(c.error), std::string::npos)
                << r.GetError().message;
        }
    }
}

TEST(LevelJson, ALevelFileLargerThanTheLimitIsNotReadWhole) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pigmora-levelfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string level = LimitLevel("");
    struct Case {
        // Number of spaces after the level. JSON allows trailing white space, so the padded text
        // stays valid and size is the one thing that can make it fail.
        size_t padding;
        bool ok;
    };
    // The first file is exactly MAX_FILE_BYTES long and must load; the second is one byte longer
    // and must be refused.
    for (Case c : {Case{LevelJson::MAX_FILE_BYTES - level.size(), true},
                   Case{LevelJson::MAX_FILE_BYTES - level.size() + 1, false}}) {
        const auto file = dir / "level.json";
        // Opening truncates the previous file, and the temporary stream closes at the end of the
        // statement, so Load sees exactly this content.
        std::ofstream(file) << level << std::string(c.padding, ' ');
        auto r = LevelJson::Load(file.string());
        EXPECT_EQ(r.Ok(), c.ok) << c.padding;
        if (!c.ok) {
            EXPECT_NE(r.GetError().message.find("larger than 1048576 bytes"), std::string::npos)
                << r.GetError().message;
        }
    }
    // This source never ends, so a reader that went on to the end of its input would not return.
    // Load has to stop by itself once the limit is passed.
    auto device = LevelJson::Load("/dev/zero");
    ASSERT_FALSE(device.Ok());
    EXPECT_NE(device.GetError().message.find("larger than"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
