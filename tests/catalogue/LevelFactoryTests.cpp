// The built-in catalogue against its tables: groups, numbering, every story level's builder
// settings and start text, the hand-made levels, the generated and hand-placed starting
// fields, the special modes, and replacing the story by a handed-in list.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingLayout.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveState.h"
#include "game/ui/GameStatics.h"
#include "tests/support/ColorLetters.h"
#include "tests/support/TestDataFolder.h"

using namespace pigmora;
using catalogue_test::FieldRow;
using catalogue_test::Letters;

namespace {

using Pattern = BlockGenerationGroup::BlockPattern;
using Required = BlockGenerationGroup::RequiredPattern;
using Tutorial = TutorialId;
using Spawn = LevelInterface::SpawnLocation;

// Short names for the pattern and required-colour enums, so that a story level fits on one line of
// the table below. They have to be declared ahead of STORY, which is initialised from them.
constexpr Pattern ALT = Pattern::ALTERNATING;
constexpr Pattern STR = Pattern::STRIPED;
constexpr Pattern HFA = Pattern::HALF_FIRST_COLOR_ALTERNATING;
constexpr Pattern BAY = Pattern::BAYER;
// No block of the generated band is marked as required. Hand-placed rows carry it too, but there
// it isn't compared, so level 0 can have a required block although its row says NONE.
constexpr Required NONE = Required::NONE;
constexpr Required FIRST = Required::FIRST_COLOR;
constexpr Required ABF = Required::ALL_BUT_FIRST;

// Start texts that several levels share, under the short keys used in the last column of STORY.
// The test compares them with StartText() as whole strings, so a changed letter or punctuation
// mark in the catalogue has to be changed here as well.
const std::map<std::string, std::string> TEXTS = {
    {"TM", "You create a match when 3 or more blocks of the same color are touching."},
    {"TG", "Grey blocks are cleared by matching next to them."},
    {"TP-B",
     "Using a blue powered block clears the entire column. You create a powered block by "
     "shooting a block out of a sucker into a block of the same color."},
    {"TP-R",
     "Using a red powered block throws nearby blocks up. You create a powered block by shooting "
     "a block out of a sucker into a block of the same color."},
    {"TP-P", "Using a purple powered block pulls blocks in and clears adjacent blocks."},
    {"TP-Y",
     "Using a yellow powered block clears blocks along the diagonals. You create a powered block "
     "by shooting a block out of a sucker into a block of the same color."},
    {"TP-G", "Using a green powered block clears the entire row."},
    {"TP-O",
     "Using a orange powered block triggers and explosion that throws nearby blocks and clears "
     "the adjacent blocks."},
    {"TP-W", "Using a white powered block powers up adjacent blocks."},
    {"TR", "Clear the marked blocks to win."},
    {"TS",
     "You score points by creating matches. The more blocks that are matched at once, the more "
     "points it is worth."},
    {"FIRST",
     "Match the initial blue block to win. Matches are made by having three blocks of the same "
     "color touching."},
};

// Turns a table entry into the text the level must show. "TM" becomes the sentence about matches;
// an entry that is no key, such as "Clear three grey blocks to win.", comes back unchanged. A
// mistyped key is therefore not reported here but compared as literal text, and the level's test
// fails on it.
std::string Text(const std::string& keyOrText) {
    auto it = TEXTS.find(keyOrText);
    return it == TEXTS.end() ? keyOrText : it->second;
}

// One story level as the tables give it. goal: "M<n> colours" clear n blocks of each colour,
// "P<n> colours" clear n powered blocks of each, "S<n>" reach n points, "R" only the required
// starting blocks, "C" clear the field. rows 0: hand-placed, no generator.
struct StoryRow {
    // Story number of the level. It is also the index into the list from StoryLevels(), so the
    // numbers have to run from 0 without gaps.
    int num;
    const char* goal;
    // Colour letters the level may spawn, compared with ValidSpawnColors(). A letter may stand
    // there more than once: level 2 has "B B R Y", with blue listed twice.
    const char* spawn;
    // Height of the generated band, counted from the floor. With 0 the test expects no generator
    // at all and leaves palette, pattern and required unread.
    int rows;
    // Colours of the band in the order the generator takes them. The first one matters most: the
    // half-first pattern and both kinds of required marking refer to it. Reordering the letters
    // therefore describes another field.
    const char* palette;
    // How the palette is laid out over the nine columns. Level 2, half-first with "B R Y", gives B
    // R B Y B R B Y B: blue in every other cell, red and yellow taking turns in between. Level 17,
    // alternating with the same palette, simply repeats B R Y.
    Pattern pattern;
    // Which blocks of the band must be cleared to win. FIRST marks those of the palette's first
    // colour, ABF those of the others. Level 22 has "Y R B" with ABF, so its four red and five
    // blue blocks are marked and the yellow ones are not.
    Required required;
    // Either a key of TEXTS or the full text itself; Text() resolves both.
    const char* text;
};

// One row for each story level, in story order. The test requires as many rows as the catalogue
// has levels, so a level added there needs a row here, a matching range in the group test and a
// higher total in EveryLevelIsReadyForPlay.
const std::vector<StoryRow> STORY = {
    {0, "R", "B", 0, "", ALT, NONE, "FIRST"},
    {1, "R", "B R Y", 0, "", ALT, NONE, "FIRST"},
    {2, "M5 B", "B B R Y", 1, "B R Y", HFA, NONE, "TM"},
    {3, "M7 Y", "Y B R Y", 1, "Y R B", HFA, NONE, "TM"},
    {4, "M10 R", "R B R Y", 1, "R Y B", HFA, NONE, "TM"},
    {5, "M5 B Y", "B R Y", 1, "B Y B R Y", ALT, NONE, "TM"},
    {6, "M7 Y R", "B R Y", 1, "R Y R B Y", ALT, NONE, "TM"},
    {7, "M10 B R", "B R Y", 1, "B R B Y R", ALT, NONE, "TM"},
    {8, "M10 B R Y", "B R Y", 1, "B R Y", ALT, NONE, "TM"},
    {9, "P2 R", "R", 1, "R B Y", HFA, NONE, "TP-R"},
    {10, "P4 B", "B B R Y", 2, "B R Y", HFA, NONE, "TP-B"},
    {11, "P4 Y", "Y B R Y", 2, "Y R B", HFA, NONE, "TP-Y"},
    {12, "P5 R", "R B R Y", 2, "R Y B", HFA, NONE, "TP-R"},
    {13, "P7 Y", "Y B R Y", 2, "Y B R", HFA, NONE, "TP-Y"},
    {14, "P3 R B", "B R Y", 2, "B R B Y R", ALT, NONE, "TP-B"},
    {15, "P4 B Y", "B R Y", 2, "B Y B R Y", ALT, NONE, "TP-Y"},
    {16, "P5 R Y", "B R Y", 2, "R Y R B Y", ALT, NONE, "TP-Y"},
    {17, "P4 R B Y", "B R Y", 2, "B R Y", ALT, NONE, "TP-Y"},
    {18, "R", "B R Y", 2, "B R Y", BAY, FIRST, "TR"},
    {19, "R", "B R Y", 2, "R B Y", BAY, FIRST, "TR"},
    {20, "S100", "B R Y", 2, "B R Y", STR, NONE, "TS"},
    {21, "R", "B R Y", 2, "Y B R", BAY, FIRST, "TR"},
    {22, "R", "B R Y", 2, "Y R B", BAY, ABF, "TR"},
    {23, "S150", "B R Y", 2, "Y B R", STR, NONE, "TS"},
    {24, "R", "B R Y", 2, "R Y B", BAY, ABF, "TR"},
    {25, "R", "B R Y", 2, "B Y R", BAY, ABF, "TR"},
    {26, "S200", "B R Y", 2, "R B Y", STR, NONE, "TS"},
    {27, "M3 Gy", "B R Y", 1, "Gy B R Y", ALT, NONE, "Clear three grey blocks to win."},
    {28, "R", "B R Y", 1, "Gy R B Y", ALT, FIRST, "TR"},
    {29, "M5 Gy", "Gy B R Y", 1, "B R Y Gy", ALT, NONE, "TG"},
    {30, "S200", "B R Y", 2, "Gy R B Y", STR, NONE, "TS"},
    {31, "R", "B R Y", 2, "Gy B R Y", ALT, FIRST, "TR"},
    {32, "M10 Gy", "Gy B R Y", 2, "B R Y Gy", ALT, NONE, "TG"},
    {33, "S200", "B R Y", 2, "Gy Y B R", ALT, NONE, "TS"},
    {34, "M15 Gy", "Gy B R Y", 2, "R B Y Gy", ALT, NONE, "TG"},
    {35, "R", "Gy B R Y", 2, "Gy B R Y", HFA, FIRST, "TR"},
    {36, "M5 G", "B Y", 1, "G B R Y", HFA, NONE, "Clear five green blocks to win."},
    {37, "R", "B R Y G", 1, "G R B Y", HFA, FIRST, "TR"},
    {38, "M10 G", "B R Y G", 1, "B R Y G", ALT, NONE, "TM"},
    {39, "P5 G", "B R Y G", 1, "G R B Y", ALT, NONE, "TP-G"},
    {40, "R", "B R Y", 2, "G B R Y", HFA, FIRST, "TR"},
    {41, "M15 G", "B R Y G", 2, "B R Y G", ALT, NONE, "TM"},
    {42, "P7 G", "B R Y G", 2, "G Y B R", STR, NONE, "TP-G"},
    {43, "M12 G", "B R Y", 2, "B G R Y", ALT, NONE, "TM"},
    {44, "P3 G", "B R Y", 2, "G Y B R Gy", ALT, NONE, "TP-G"},
    {45, "M5 P", "B R", 1, "P B R Y", HFA, NONE, "Clear five purple blocks to win."},
    {46, "R", "B R Y P", 1, "P R B Y", HFA, FIRST, "TR"},
    {47, "M12 P", "B R Y P", 1, "B R Y P", ALT, NONE, "TM"},
    {48, "P6 P", "B R Y P", 1, "P R B Y", ALT, NONE, "TP-P"},
    {49, "R", "B R Y", 2, "P B R Y", HFA, FIRST, "TR"},
    {50, "M18 P", "B R Y P", 2, "B R Y P", ALT, NONE, "TM"},
    {51, "P10 P", "B R Y P", 2, "P Y B R", STR, NONE, "TP-P"},
    {52, "M15 P", "B R Y", 2, "B P R Y", ALT, NONE, "TM"},
    {53, "P5 P", "B R Y", 2, "P Y B R Gy", ALT, NONE, "TP-P"},
    {54, "M5 O", "R Y", 1, "O B R Y", HFA, NONE, "Clear five orange blocks to win."},
    {55, "R", "B R Y P G O", 1, "O R B Y", HFA, FIRST, "TR"},
    {56, "M12 O", "B R Y P G O", 1, "B R Y O", ALT, NONE, "TM"},
    {57, "P6 O", "B R Y P G O", 1, "O R B Y", ALT, NONE, "TP-O"},
    {58, "R", "B R Y P G", 2, "O B R Y", HFA, FIRST, "TR"},
    {59, "M18 O", "B R Y P G O", 2, "B R Y O", ALT, NONE, "TM"},
    {60, "P8 O", "B R Y P G O", 2, "O Y B R", STR, NONE, "TP-O"},
    {61, "M12 O", "B R Y P G", 2, "B O R Y", ALT, NONE, "TM"},
    {62, "P4 O", "B R Y P G", 2, "O Y B R Gy", ALT, NONE, "TP-O"},
    {63, "M3 Bk", "B R Y", 1, "Bk B R Y", ALT, NONE, "Clear three black blocks to win."},
    {64, "R", "B R Y", 1, "Bk R B Y", ALT, FIRST, "TR"},
    {65, "M5 Bk", "Bk B R Y", 1, "B R Y Bk", ALT, NONE, "TM"},
    {66, "S200", "B R Y", 2, "Bk R B Y", STR, NONE, "TS"},
    {67, "R", "B R Y", 2, "Bk B R Y", ALT, FIRST, "TR"},
    {68, "M10 Bk", "Bk B R Y", 2, "B R Y Bk", ALT, NONE, "TM"},
    {69, "S200", "B R Y", 2, "Bk Y B R", ALT, NONE, "TS"},
    {70, "M10 Bk", "Bk B R Y", 2, "R B Y Bk", ALT, NONE, "TM"},
    {71, "R", "Bk B R Y", 2, "Bk B R Y", HFA, FIRST, "TR"},
    {72, "M5 W", "R G B O Y P", 2, "B R Y P G O", STR, NONE, "Match 5 white blocks to win."},
    {73, "R", "W", 2, "Bk Gy", ALT, FIRST, "Match required black blocks."},
    {74, "P5 W", "W", 2, "B R Y P G O Gy", ALT, NONE, "Use 5 white powered blocks to win."},
    {75, "M10 W", "B R Y P G O W", 2, "B R Y P G O W", ALT, NONE, "TM"},
    {76, "P5 W", "B R Y P G O W", 2, "B R Y P G O W", ALT, NONE, "TP-W"},
    {77, "M10 W", "B R Y P G O", 2, "R Gy P G Y O B", ALT, NONE, "TM"},
    {78, "P5 W", "B R Y P G O", 2, "B G Y P R O Gy", ALT, NONE, "TP-W"},
    {79, "M10 W", "B R Y", 2, "B R Y P G O Bk", ALT, NONE, "TM"},
    {80, "P5 W", "B R Y", 2, "B O Y P R G Bk", ALT, NONE, "TP-W"},
    {81, "C", "B", 0, "", ALT, NONE, "Clear the level to win."},
};

// The hand-made levels' settings beyond the tables; every other level has the defaults.
struct Extras {
    // These initial values are what a level without an entry in EXTRAS is checked against, so a
    // special setting on an unlisted level fails the test instead of passing unnoticed.
    Spawn spawn = Spawn::NORMAL;
    bool inOrder = false;
    std::vector<Tutorial> tutorials;
    // Expected timeUsedLimit for two stars, with the one for three stars below it. The smaller
    // limit belongs to the higher rating: 90 and 60 by default, 30 and 10 for levels 0 and 81.
    int twoStar = 90;
    int threeStar = 60;
};
// Entries are aggregates filled from the left, and members left out keep their defaults. Level 1
// stops after its tutorials and so keeps 90 and 60; level 81 has no tutorials but must write the
// empty list to reach its star limits.
const std::map<int, Extras> EXTRAS = {
    {0, {Spawn::CENTER, false, {Tutorial::INITIAL_SUCK}, 30, 10}},
    {1, {Spawn::RIGHT, false, {Tutorial::SECOND_LEVEL}}},
    {9, {Spawn::LEFT, false, {Tutorial::INITIAL_GRAB, Tutorial::INITIAL_POWERUP}}},
    {18, {Spawn::NORMAL, false, {Tutorial::REQUIRED_BLOCKS}}},
    {27, {Spawn::NORMAL, false, {Tutorial::GREY_BLOCKS}}},
    {36, {Spawn::RIGHT, true, {Tutorial::GREEN_GRAB_BLUE, Tutorial::GREEN_SHOOT_YELLOW}}},
    {45, {Spawn::RIGHT, true, {Tutorial::PURPLE_GRAB_BLUE, Tutorial::PURPLE_SHOOT_RED}}},
    {54, {Spawn::RIGHT, true, {Tutorial::ORANGE_GRAB_RED, Tutorial::ORANGE_SHOOT_YELLOW}}},
    {63, {Spawn::NORMAL, false, {Tutorial::BLACK_BLOCKS}}},
    {72, {Spawn::RIGHT, true, {Tutorial::WHITE_GRAB_RED, Tutorial::WHITE_SHOOT_GREEN}}},
    {73, {Spawn::NORMAL, false, {Tutorial::WHITE_MATCH_ANY}}},
    {74, {Spawn::NORMAL, false, {Tutorial::WHITE_POWERED}}},
    {81, {Spawn::RIGHT, false, {}, 30, 10}},
};

using Counts = std::vector<std::pair<CubeColor, int32_t>>;
// Flattens a colour map into pairs in the map's own iteration order, so that it can be compared
// with the table. A null map gives an empty list, the same as a map without entries: the
// comparison can't tell a goal that was never set from an empty one.
Counts Entries(const ColorMapRef& map) {
    Counts out;
    if (map) {
        for (const auto& [c, n] : *map) {
            out.emplace_back(c, n);
        }
    }
    return out;
}

// Reads the colours and count out of a goal, if it is of the asked kind. "M5 B Y" asked for 'M'
// gives blue 5 and yellow 5. The pairs keep the order of the letters, and since lists are compared
// in order, the table has to name colours in the order Entries() yields them.
Counts GoalCounts(const std::string& goal, char kind) {
    Counts out;
    // A goal of another kind gives an empty list, which is a check too: for "P4 B" the level must
    // have no plain match goal besides its powered one.
    if (goal.empty() || goal[0] != kind) {
        return out;
    }
    // The number lies between the kind letter and the first space. In "M10 B R" the space is at
    // index 3, so two characters from index 1 are read as 10, and "B R" is left for the colours. M
    // and P goals therefore need the space.
    const auto space = goal.find(' ');
    const int n = std::stoi(goal.substr(1, space - 1));
    for (CubeColor c : Letters(goal.substr(space + 1))) {
        out.emplace_back(c, n);
    }
    return out;
}

// Puts the levels of all groups into one list in group order. As the groups follow one another
// without gaps, a level's place in the list is its story number.
std::vector<std::shared_ptr<LevelImpl>> StoryLevels() {
    std::vector<std::shared_ptr<LevelImpl>> levels;
    for (const auto& group : LevelFactory::GetLevelList()) {
        for (const auto& level : group->GetLevels()) {
            levels.push_back(level);
        }
    }
    return levels;
}

// Gives each test a freshly built catalogue and clean game statics. The members are constructed
// before SetUp() runs and destroyed after TearDown(), so the engine and the data folder exist
// during both.
class LevelFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset has to come before LoadLevels(), as the catalogue is reached through static
        // functions and could otherwise carry over what an earlier test in the same process left
        // behind.
        ResetGameStatics();
        LevelFactory::LoadLevels();
    }
    void TearDown() override { ResetGameStatics(); }
    test::TestDataFolder dataFolder;  // saves of this test only, made before SetUp runs
    // Declared after dataFolder, so it is constructed later and destroyed earlier: the folder
    // outlasts the engine. The fixed seed gives every test the same starting point.
    engine::Engine engine{{.seed = 7}};
};

TEST_F(LevelFactoryTest, StoryGroupsHaveTheirNamesIdsAndNumbers) {
    struct GroupRow {
        const char* id;
        const char* name;
        // Story numbers of the group's first and last level, both included: 9 and 17 mean 17 - 9 +
        // 1 = 9 levels, and 81 and 81 mean a single one.
        int first, last;
    };
    const std::vector<GroupRow> groups = {
        {"levelGroup0", "Primary Colors", 0, 8},
        {"levelGroup1", "With Flying Colors", 9, 17},
        {"levelGroup2", "Three Little Pigments", 18, 26},
        {"levelGroup3", "Grey Area", 27, 35},
        {"levelGroup4", "Green Machine", 36, 44},
        {"levelGroup5", "Purplexed", 45, 53},
        {"levelGroup6", "Orange You Glad", 54, 62},
        {"levelGroup7", "Black Blockage", 63, 71},
        {"levelGroup8", "White Knight", 72, 80},
        {"levelGroup9", "Test Levels NO SHIP", 81, 81},
    };
    // The checks below compare shared pointers, so they ask for the very same group and level
    // objects from both ways of access, the list and the lookup by number, not merely for equal
    // ones.
    const auto& list = LevelFactory::GetLevelList();
    ASSERT_EQ(list.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const GroupRow& row = groups[g];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(list[g]->GroupId(), row.id);
        EXPECT_EQ(list[g]->GroupName(), row.name);
        const auto& levels = list[g]->GetLevels();
        // Stops the test on a wrong size, because the loop below indexes levels up to last -
        // first.
        ASSERT_EQ(levels.size(), static_cast<size_t>(row.last - row.first + 1));
        for (int n = row.first; n <= row.last; ++n) {
            // A level's place within its group is its story number less the group's first: level
            // 12 is at index 3 of the group that starts at 9.
            EXPECT_EQ(levels[static_cast<size_t>(n - row.first)]->LevelId(), n);
            EXPECT_EQ(LevelFactory::FindLevelGroup(n), list[g]);
            EXPECT_EQ(LevelFactory::GetLevel(n), levels[static_cast<size_t>(n - row.first)]);
        }
    }
    // Level 9 is the first one past a group boundary, and 81 and 82 lie on either side of the
    // catalogue's end, where a lookup would go wrong by one.
    EXPECT_EQ(LevelFactory::FindLevelGroup(9)->GroupName(), "With Flying Colors");
    EXPECT_TRUE(LevelFactory::HasLevel(81));
    EXPECT_FALSE(LevelFactory::HasLevel(82));
    EXPECT_FALSE(LevelFactory::HasLevel(-1));
    EXPECT_FALSE(LevelFactory::FindLevelGroup(82));
}

// Compares each level's settings as built, before InitializeForGame() is called here, so it looks
// at the generator's parameters. The blocks that come of them are checked in
// StartingFieldsMatchTheirLayouts.
TEST_F(LevelFactoryTest, EveryStoryLevelIsBuiltAsTabled) {
    const auto levels = StoryLevels();
    // Has to stop the test when it fails: the loop uses row.num as an index into levels.
    ASSERT_EQ(levels.size(), STORY.size());
    for (const StoryRow& row : STORY) {
        SCOPED_TRACE("story level " + std::to_string(row.num));
        const auto& level = levels[static_cast<size_t>(row.num)];
        EXPECT_EQ(level->LevelId(), row.num);
        EXPECT_EQ(level->LevelType(), LevelInterface::Type::Story);
        EXPECT_EQ(level->Layout(), LevelInterface::SuckerLayout::SIX);
        EXPECT_FLOAT_EQ(level->SpawnFrequency(), 2.0f);
        EXPECT_FALSE(level->IncreaseBlockSpawnFrequencyOverTime());
        EXPECT_EQ(*level->ValidSpawnColors(), Letters(row.spawn));
        ASSERT_TRUE(level->StartText());
        EXPECT_EQ(*level->StartText(), Text(row.text));

        const auto& req = level->WinLoseConditions();
        ASSERT_TRUE(req);
        EXPECT_EQ(req->timeLimitSeconds, 120);
        // Each row is tested against all the goal kinds, not just its own. For "S100" both colour
        // lists must be empty, the score 100 and clearLevel false; for "R" everything must be
        // unset, which leaves the required blocks as the goal.
        EXPECT_EQ(Entries(req->numMatches), GoalCounts(row.goal, 'M'));
        EXPECT_EQ(Entries(req->numPoweredMatches), GoalCounts(row.goal, 'P'));
        // goal is a C string, so adding 1 skips the 'S' and "S150" is read as 150. Rows of other
        // kinds must have a score of 0.
        EXPECT_EQ(req->score, row.goal[0] == 'S' ? std::stoi(row.goal + 1) : 0);
        EXPECT_EQ(req->clearLevel, row.goal[0] == 'C');
        // The map itself must exist, since it is dereferenced without a check; it only has to be
        // empty.
        EXPECT_TRUE(req->numMatchesToLose->empty());

        const auto& generator = req->GetBlockGenerator();
        if (row.rows == 0) {
            EXPECT_FALSE(generator);
        } else {
            ASSERT_TRUE(generator);
            // The table can describe a single band, so a second one would go unchecked if it were
            // not ruled out here.
            ASSERT_EQ(generator->blockGroups.size(), 1u);
            const BlockGenerationGroup& band = generator->blockGroups[0];
            EXPECT_EQ(band.startHeight, 0);
            EXPECT_EQ(band.height, row.rows);
            EXPECT_EQ(band.blockColors, Letters(row.palette));
            EXPECT_EQ(band.pattern, row.pattern);
            EXPECT_EQ(band.requiredPattern, row.required);
        }

        // Looked up with at() because operator[] isn't available on a const map; the contains()
        // check keeps at() from throwing for the levels that have only defaults.
        auto extra = EXTRAS.contains(row.num) ? EXTRAS.at(row.num) : Extras{};
        EXPECT_EQ(level->SpawnLoc(), extra.spawn);
        EXPECT_EQ(level->SpawnInOrder(), extra.inOrder);
        EXPECT_EQ(level->Tutorials(), extra.tutorials);
        EXPECT_EQ(level->TwoStarConditions()->timeUsedLimit, extra.twoStar);
        EXPECT_EQ(level->ThreeStarConditions()->timeUsedLimit, extra.threeStar);
        // Black is worth 5 points in every story level, also in those whose tables have no black
        // block.
        EXPECT_EQ(level->GetPointsForColor(CubeColor::BLACK), 5);
    }
}

TEST_F(LevelFactoryTest, StartingFieldsMatchTheirLayouts) {
    // Rows are written as FieldRow() gives them: nine cells from left to right, a colour letter
    // for a block, a star after it when the block is required, and a dot for an empty cell.
    struct FieldCase {
        int num;
        std::vector<std::string> rows;  // from the floor up
    };
    const std::vector<FieldCase> cases = {
        // A half-first-colour band of blue, red, yellow.
        {2, {"B R B Y B R B Y B"}},
        // An alternating band of two rows: each row one colour further along.
        {17, {"B R Y B R Y B R Y", "R Y B R Y B R Y B"}},
        // A Bayer band of red, blue, yellow with the red blocks required.
        {19, {"R* B R* B R* B R* B R*", "Y R* Y R* Y R* Y R* Y"}},
        // All but the first colour required: the yellow blocks are not.
        {22, {"Y R* Y R* Y R* Y R* Y", "B* Y B* Y B* Y B* Y B*"}},
        // Hand-placed levels.
        {0, {". . . . . . . . B*"}},
        {1, {"B* R . . . . . . .", "R . . . . . . . ."}},
        {81, {"P Y R R O G G B B", "P P Y Y R O O G ."}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE("story level " + std::to_string(c.num));
        auto level = LevelFactory::GetLevel(c.num);
        ASSERT_TRUE(level);
        // Must come before the blocks are read, for it prepares the level's starting field. The
        // objects belong to the catalogue, so the levels fetched again after this loop are the
        // ones already initialised here.
        level->InitializeForGame();
        const auto& blocks = level->WinLoseConditions()->startingBlocks;
        std::vector<std::string> rows;
        // y = 0 is the floor, so the collected rows have the same order as the case's list.
        for (int y = 0; y < static_cast<int>(c.rows.size()); ++y) {
            rows.push_back(FieldRow(blocks, y));
        }
        EXPECT_EQ(rows, c.rows);
        // The row just above the listed ones must be empty, otherwise a band built too high would
        // pass: for level 17, with two listed rows, this looks at y = 2.
        EXPECT_EQ(FieldRow(blocks, static_cast<int>(c.rows.size())), ". . . . . . . . .");
    }
    // The hand-placed lists keep their order: level 1's required block first, level 81's pairs
    // of blue, then the four sets of three, then the purple corner.
    auto one = LevelFactory::GetLevel(1)->WinLoseConditions()->startingBlocks;
    ASSERT_EQ(one.size(), 3u);
    EXPECT_TRUE(one[0].x == 0 && one[0].y == 0 && one[0].requiredForLevelWin);
    EXPECT_TRUE(one[1].x == 0 && one[1].y == 1 && one[2].x == 1 && one[2].y == 0);
    auto chain = LevelFactory::GetLevel(81)->WinLoseConditions()->startingBlocks;
    std::vector<std::string> order;
    for (const auto& b : chain) {
        // Writes a block as colour letter, x and y, so "G71" is a green block in column 7, one
        // above the floor.
        order.push_back(catalogue_test::LetterOf(b.color) + std::to_string(b.x) +
                        std::to_string(b.y));
    }
    // Compares the order of the list, which the picture of the field above can't show. The 17
    // entries are the nine blocks of level 81's floor row and the eight of the row above it.
    EXPECT_EQ(order, (std::vector<std::string>{"B80", "B70", "G71", "G60", "G50", "O61", "O51",
                                               "O40", "R41", "R30", "R20", "Y31", "Y21", "Y10",
                                               "P00", "P01", "P11"}));
}

// Runs the whole catalogue, story and special modes, through the preparation for play and checks
// that each level validates, has a goal that can be reached for and logs no complaint.
TEST_F(LevelFactoryTest, EveryLevelIsReadyForPlay) {
    auto levels = StoryLevels();
    for (const auto& group : LevelFactory::GetSpecialModeLevels()) {
        for (const auto& level : group->GetLevels()) {
            levels.push_back(level);
        }
    }
    // Opened before the loop so that whatever InitializeForGame() and Validate() log for any level
    // is counted at the end.
    engine::LogCapture log;
    for (const auto& level : levels) {
        SCOPED_TRACE(level->GetLevelStringId());
        level->InitializeForGame();
        EXPECT_TRUE(level->Validate());
        const auto& req = *level->WinLoseConditions();
        if (const auto& generator = req.GetBlockGenerator()) {
            // A band fills all nine columns of its rows, so a height of 2 must give exactly 18
            // blocks. Levels without a generator skip this.
            EXPECT_EQ(req.startingBlocks.size(),
                      static_cast<size_t>(generator->blockGroups[0].height * 9));
        }
        // A level whose only goal is its required blocks must have some.
        const bool countsSomething = req.score > 0 || !req.numMatches->empty() ||
                                     !req.numPoweredMatches->empty() || req.clearLevel;
        if (!countsSomething) {
            int required = 0;
            for (const auto& b : req.startingBlocks) {
                required += b.requiredForLevelWin ? 1 : 0;
            }
            EXPECT_GT(required, 0);
        }
        for (const auto& b : req.startingBlocks) {
            // Columns run from 0 to 8. The height has only a lower bound here; the check after
            // this loop is the one that finds blocks without a cell of their own.
            EXPECT_TRUE(b.x >= 0 && b.x < 9 && b.y >= 0);
        }
        // Every block of the catalogue has a cell to itself: none is left out of the field.
        EXPECT_EQ(StartingLayout::Of(req.startingBlocks).leftOut, 0u);
    }
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::WARNING), 0u);
    // Makes sure the loop really saw everything: 82 story levels and 3 modes in 6 layouts each.
    EXPECT_EQ(levels.size(), 82u + 18u);
}

TEST_F(LevelFactoryTest, SpecialModesComeInEveryLayoutAndAreMadeAnew) {
    struct ModeRow {
        const char* name;
        LevelInterface::Type type;
        const char* spawn;
        const char* text;
        // 2147483647 is the largest value of a signed 32-bit integer, which puts the score goal
        // out of practical reach in Survivor and Time Attack. Time Challenge has a real target,
        // the 500 points its text speaks of.
        int score;
        // Only Time Attack has a limit, the same 120 as the story levels; the other two modes must
        // hold 0.
        int timeLimit;
        bool speedUp;
    };
    const std::vector<ModeRow> modes = {
        {"Survivor", LevelInterface::Type::Survivor, "P B Bk G Y Gy O R",
         "See how long you can keep playing for.", 2147483647, 0, true},
        {"Time Attack", LevelInterface::Type::TimeAttack, "W P B Bk G Y Gy O R",
         "See how many points you can score in the time limit.", 2147483647, 120, false},
        {"Time Challenge", LevelInterface::Type::TimeChallenge, "B R Y P G O",
         "See how fast you can reach 500 points.", 500, 0, false},
    };
    // The order counts: index l picks both the expected layout and the level within each mode's
    // group.
    const std::vector<std::string> layouts = {"SIX", "EIGHT", "FOUR", "THREE_L", "THREE_R", "TWO"};
    auto groups = LevelFactory::GetSpecialModeLevels();
    ASSERT_EQ(groups.size(), modes.size());
    for (size_t m = 0; m < modes.size(); ++m) {
        const ModeRow& mode = modes[m];
        SCOPED_TRACE(mode.name);
        EXPECT_EQ(groups[m]->GroupName(), mode.name);
        EXPECT_EQ(groups[m]->GroupId(), "");
        const auto& levels = groups[m]->GetLevels();
        ASSERT_EQ(levels.size(), layouts.size());
        for (size_t l = 0; l < layouts.size(); ++l) {
            const auto& level = levels[l];
            EXPECT_EQ(level->LevelType(), mode.type);
            EXPECT_EQ(SuckerLayoutName(level->Layout()), layouts[l]);
            // The string id is the name of the type followed directly by that of the layout. It is
            // what tells these levels apart, as their numeric id is 0 throughout.
            EXPECT_EQ(level->GetLevelStringId(),
                      std::string(LevelTypeName(mode.type)) + layouts[l]);
            EXPECT_EQ(level->LevelId(), 0);
            EXPECT_EQ(*level->ValidSpawnColors(), Letters(mode.spawn));
            EXPECT_EQ(*level->StartText(), mode.text);
            EXPECT_EQ(level->WinLoseConditions()->score, mode.score);
            EXPECT_EQ(level->WinLoseConditions()->timeLimitSeconds, mode.timeLimit);
            EXPECT_EQ(level->IncreaseBlockSpawnFrequencyOverTime(), mode.speedUp);
            EXPECT_FALSE(level->WinLoseConditions()->GetBlockGenerator());
            EXPECT_TRUE(level->WinLoseConditions()->startingBlocks.empty());
            EXPECT_FLOAT_EQ(level->SpawnFrequency(), 2.0f);
            EXPECT_EQ(level->SpawnLoc(), Spawn::NORMAL);
        }
    }
    // The second call must return new objects. The first result is still held in groups, so its
    // levels are alive and their addresses can't be reused, which makes comparing the pointers
    // meaningful. The first and the last level of the whole set are taken as samples.
    auto again = LevelFactory::GetSpecialModeLevels();
    EXPECT_NE(again[0]->GetLevels()[0], groups[0]->GetLevels()[0]);
    EXPECT_NE(again[2]->GetLevels()[5], groups[2]->GetLevels()[5]);
}

TEST_F(LevelFactoryTest, BuildingAgainStartsOverAtZero) {
    // Keeps the old level alive across the rebuild. Were it freed, the new level might get the
    // same address and the comparison further down could fail by chance.
    auto before = LevelFactory::GetLevel(40);
    // The second build, after the one in SetUp(). It must replace the first: ten groups, not
    // twenty, with numbering from 0 again instead of going on at 82.
    LevelFactory::LoadLevels();
    const auto& list = LevelFactory::GetLevelList();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front()->GroupId(), "levelGroup0");
    EXPECT_EQ(list.front()->GetLevels().front()->LevelId(), 0);
    EXPECT_EQ(list.back()->GroupId(), "levelGroup9");
    EXPECT_EQ(list.back()->GetLevels().back()->LevelId(), 81);
    EXPECT_NE(LevelFactory::GetLevel(40), before);  // new definitions, new generated fields
    EXPECT_EQ(LevelFactory::GetLevel(40)->LevelId(), 40);
}

TEST_F(LevelFactoryTest, LevelNumbersNoGroupHoldsAreLoggedAndAnswerNone) {
    for (int num : {82, -1, 1000}) {
        // A new capture for each number, so a message logged for one can't satisfy the check for
        // the next.
        engine::LogCapture log;
        EXPECT_FALSE(LevelFactory::GetLevel(num));
        EXPECT_TRUE(log.Contains("Didn't find story level: " + std::to_string(num),
                                 engine::LogLevel::ERROR));
    }
    // HasLevel() is the way to ask without consequences: the same missing number that makes
    // GetLevel() log an error must leave the log empty here.
    engine::LogCapture quiet;
    EXPECT_FALSE(LevelFactory::HasLevel(82));
    EXPECT_TRUE(quiet.Entries().empty());
}

// Nine is the most AddLevel() takes. The tenth call returns false, logs an error and leaves the
// group as it was.
TEST_F(LevelFactoryTest, AGroupRefusesATenthLevel) {
    LevelGroup group;
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(group.AddLevel(std::make_shared<LevelImpl>()));
    }
    engine::LogCapture log;
    EXPECT_FALSE(group.AddLevel(std::make_shared<LevelImpl>()));
    EXPECT_EQ(group.GetLevels().size(), 9u);
    EXPECT_TRUE(log.Contains("Too many levels", engine::LogLevel::ERROR));
}

// A level with just enough to be accepted in a handed-in list: spawn colours and win conditions.
// AListThatCannotBePlayedIsRefused takes the colours away again to get one that is refused.
std::shared_ptr<LevelImpl> PlayableLevel(int32_t id) {
    auto level = std::make_shared<LevelImpl>();
    level->SetValidSpawnColors(LevelFactory::BRYArray());
    level->SetWinLoseConditions(std::make_shared<WinLoseConditions>());
    level->SetLevelId(id);
    return level;
}

std::shared_ptr<LevelGroup> GroupOf(const char* id, std::vector<int32_t> levelIds) {
    auto group = std::make_shared<LevelGroup>();
    group->SetGroupId(id);
    group->SetGroupName(id);
    for (int32_t levelId : levelIds) {
        // Goes straight to the member instead of through AddLevel(), which would turn away a tenth
        // level; the refusal test needs a group of ten.
        group->levels.push_back(PlayableLevel(levelId));
    }
    return group;
}

TEST_F(LevelFactoryTest, AHandedInListReplacesTheStory) {
    // The game state has to exist first, because accepting a list records its file name there, as
    // the check of savedLevelData shows.
    Globals::State().InitGameState();
    // Levels read from a file keep the ids stored in them; numbering follows the list.
    LevelFactory::OnLoadComplete({GroupOf("levelGroup0", {0, 1}), GroupOf("levelGroup1", {7})},
                                 "levels2.ld");
    EXPECT_EQ(Globals::GameState()->savedLevelData, "levels2.ld");
    ASSERT_EQ(LevelFactory::GetLevelList().size(), 2u);
    EXPECT_TRUE(LevelFactory::HasLevel(2));
    EXPECT_FALSE(LevelFactory::HasLevel(3));
    // Number 2 is the third level counted across the groups: the first group holds 0 and 1, so 2
    // is the only level of the second. Its stored id stays 7, so in such a list number and id can
    // differ.
    EXPECT_EQ(LevelFactory::GetLevel(2)->LevelId(), 7);
    EXPECT_EQ(LevelFactory::FindLevelGroup(2)->GroupId(), "levelGroup1");
}

TEST_F(LevelFactoryTest, AListThatCannotBePlayedIsRefused) {
    Globals::State().InitGameState();
    // A copy, not a reference, so it still holds the built-in groups if the factory's list is
    // changed by a refused call.
    auto story = LevelFactory::GetLevelList();
    auto tooMany = GroupOf("levelGroup0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    auto withHole = GroupOf("levelGroup0", {0});
    withHole->levels.push_back(nullptr);
    auto unplayable = GroupOf("levelGroup0", {0});
    unplayable->levels[0]->SetValidSpawnColors(std::make_shared<ColorArray>());
    // Each list has one defect only, so a case that is accepted points to the one rule that isn't
    // applied.
    const std::vector<std::pair<const char*, LevelFactory::GroupList>> cases = {
        {"no group", {}},
        {"a missing group", {nullptr}},
        {"ten levels in a group", {tooMany}},
        {"a missing level", {withHole}},
        {"a level without spawn colours", {unplayable}},
    };
    for (const auto& [what, list] : cases) {
        SCOPED_TRACE(what);
        engine::LogCapture log;
        // The same list is tried by both ways in, directly and as the result of a load. Together
        // the two calls must log two errors.
        EXPECT_FALSE(LevelFactory::SetLevelGroups(list));
        LevelFactory::OnLoadComplete(list, "bad.ld");
        EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 2u);
        // A refused list changes nothing: the same group objects are still in place, and the
        // recorded file name is not "bad.ld" but the one the game state started with.
        EXPECT_EQ(LevelFactory::GetLevelList(), story);
        EXPECT_EQ(Globals::GameState()->savedLevelData, "levelData.ld");
    }
}

}  // namespace
