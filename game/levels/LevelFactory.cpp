/*
 * Builds the levels of the game and answers lookups by story level number. The story is a table of
 * groups whose functions create levels through small builders, most of which end in Assemble and
 * CreateLevel; hand-placed levels and special modes fill a LevelImpl directly. GetLevelList loads
 * the story on first use through FileHelper, which is given InitializeLevelGroups to build the
 * defaults and OnLoadComplete to accept a loaded list. The static list and counter are shared by
 * all of these without a lock. A level's number is its position across all groups, so the order of
 * the tables decides which level a number means.
 */
#include "game/levels/LevelFactory.h"

#include <array>
#include <limits>
#include <string>
#include <utility>

#include "engine/io/Log.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelInfo.h"
#include "game/levels/SpawnInfo.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"
#include "game/levels/WinLoseGenerator.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFormat.h"

namespace pigmora {

// Replaced by a new helper on every LoadLevels call.
std::shared_ptr<FileSaveLoadHelper<LevelFactory::GroupList>> LevelFactory::FileHelper;
LevelFactory::GroupList LevelFactory::storyLevelGroupList;
// The id the next level gets while the built-in story is being built. Lookups do not use it; they
// add up the group sizes instead.
int32_t LevelFactory::storyLevelCount = 0;

namespace {

using Pattern = BlockGenerationGroup::BlockPattern;
using Required = BlockGenerationGroup::RequiredPattern;
using Layout = LevelInterface::SuckerLayout;
using Tutorial = TutorialFactory::Tutorial;
using LevelRef = std::shared_ptr<LevelImpl>;
using LevelList = std::vector<LevelRef>;

constexpr CubeColor B = CubeColor::BLUE, R = CubeColor::RED, Y = CubeColor::YELLOW,
                    P = CubeColor::PURPLE, G = CubeColor::GREEN, O = CubeColor::ORANGE,
                    W = CubeColor::WHITE, Gy = CubeColor::GREY, Bk = CubeColor::BLACK;

// The order of a palette carries meaning: FIRST_COLOR, ALL_BUT_FIRST and HALF_FIRST refer to its
// first entry, so swapping two colours in a table row can change which blocks are marked or
// favoured.
constexpr Pattern ALTERNATING = Pattern::ALTERNATING;
constexpr Pattern STRIPED = Pattern::STRIPED;
constexpr Pattern HALF_FIRST = Pattern::HALF_FIRST_COLOR_ALTERNATING;
constexpr Pattern BAYER = Pattern::BAYER;
constexpr Required NONE = Required::NONE;
constexpr Required FIRST_COLOR = Required::FIRST_COLOR;
constexpr Required ALL_BUT_FIRST = Required::ALL_BUT_FIRST;

// Start texts of the builders.
constexpr const char* TEXT_MATCH =
    "You create a match when 3 or more blocks of the same color are touching.";
constexpr const char* TEXT_GREY = "Grey blocks are cleared by matching next to them.";
constexpr const char* TEXT_POWERED =
    "You create a powered block by shooting a block out of a sucker into a block of the same "
    "color.";
constexpr const char* TEXT_REQUIRED = "Clear the marked blocks to win.";
constexpr const char* TEXT_SCORE =
    "You score points by creating matches. The more blocks that are matched at once, the more "
    "points it is worth.";

// Pairs a colour with the start text shown when its powered block is the goal.
struct PoweredText {
    CubeColor color;
    const char* text;
};
// GREY and BLACK have no powered text of their own.
constexpr std::array<PoweredText, 7> POWERED_TEXTS = {{
    {B,
     "Using a blue powered block clears the entire column. You create a powered block by "
     "shooting a block out of a sucker into a block of the same color."},
    {R,
     "Using a red powered block throws nearby blocks up. You create a powered block by shooting "
     "a block out of a sucker into a block of the same color."},
    {P, "Using a purple powered block pulls blocks in and clears adjacent blocks."},
    {Y,
     "Using a yellow powered block clears blocks along the diagonals. You create a powered block "
     "by shooting a block out of a sucker into a block of the same color."},
    {G, "Using a green powered block clears the entire row."},
    {O,
     "Using a orange powered block triggers and explosion that throws nearby blocks and clears "
     "the adjacent blocks."},
    {W, "Using a white powered block powers up adjacent blocks."},
}};

constexpr const char* TEXT_FIRST_LEVELS =
    "Match the initial blue block to win. Matches are made by having three blocks of the same "
    "color touching.";

// Makes a new array on each call, so two levels built by separate calls do not share their colours
// and changing one leaves the other alone.
ColorArrayRef Colors(ColorArray colors) {
    return std::make_shared<ColorArray>(std::move(colors));
}

// The generated band every builder level has: rows from the floor up.
LevelRef Assemble(std::string startText, ColorArrayRef spawnColors, const WinLoseGenerator& winLose,
                  int32_t rows, ColorArray palette, Pattern pattern, Required required) {
    // Everything taken by value here is moved onwards, so startText, palette and spawnColors must
    // not be read after the line that passes them on.
    LevelInfo info(std::move(startText));
    auto blocks = std::make_shared<BlockGenerator>(0, rows, std::move(palette), pattern, required);
    // Uses the default spawn settings with the given colours. Builders that want another spawn
    // location or a fixed order set it on the returned level, after these defaults have been
    // applied.
    return LevelFactory::CreateLevel(info, SpawnInfo::CreateDefault(std::move(spawnColors)),
                                     winLose, std::move(blocks));
}

// Each listed colour gets its own requirement of the full number, not a share of it:
// MatchNBlocks(5, {B, Y}, ...) asks for 5 blue and 5 yellow. One grey entry anywhere in the list
// switches the start text to the grey hint.
LevelRef MatchNBlocks(int32_t number, const ColorArray& colors, ColorArrayRef spawnColors,
                      int32_t rows, ColorArray palette, Pattern pattern, Required required) {
    WinLoseGenerator winLose;
    bool grey = false;
    for (CubeColor c : colors) {
        winLose.AddMatchRequired(c, number);
        grey = grey || c == Gy;
    }
    return Assemble(grey ? TEXT_GREY : TEXT_MATCH, std::move(spawnColors), winLose, rows,
                    std::move(palette), pattern, required);
}

// Wraps the single colour in a list of one, which selects the overload above and keeps the goal
// and text rules in one place.
LevelRef MatchNBlocks(int32_t number, CubeColor color, ColorArrayRef spawnColors, int32_t rows,
                      ColorArray palette, Pattern pattern, Required required) {
    return MatchNBlocks(number, ColorArray{color}, std::move(spawnColors), rows, std::move(palette),
                        pattern, required);
}

// Like MatchNBlocks, but it counts uses of powered blocks, again with the full number for each
// colour. The text starts as the general hint and is replaced by the hint of a listed colour. For
// {R, B} red's text is set first and then overwritten by blue's; a list of just GREY or BLACK
// keeps the general hint.
LevelRef MatchNPoweredBlocks(int32_t number, const ColorArray& colors, ColorArrayRef spawnColors,
                             int32_t rows, ColorArray palette, Pattern pattern, Required required) {
    WinLoseGenerator winLose;
    std::string text = TEXT_POWERED;
    for (CubeColor c : colors) {
        winLose.AddPoweredUseRequired(c, number);
        for (const PoweredText& t : POWERED_TEXTS) {
            if (t.color == c) {
                text = t.text;  // the last listed colour with a text wins
            }
        }
    }
    return Assemble(std::move(text), std::move(spawnColors), winLose, rows, std::move(palette),
                    pattern, required);
}

// The one-colour form, forwarded as a list of one so that the text lookup is shared.
LevelRef MatchNPoweredBlocks(int32_t number, CubeColor color, ColorArrayRef spawnColors,
                             int32_t rows, ColorArray palette, Pattern pattern, Required required) {
    return MatchNPoweredBlocks(number, ColorArray{color}, std::move(spawnColors), rows,
                               std::move(palette), pattern, required);
}

// Adds no count or score to the win conditions. The goal comes from the blocks that the required
// pattern marks, so passing NONE here would leave the level without the goal its start text
// announces.
LevelRef LevelWithRequiredBlocks(int32_t rows, ColorArray palette, ColorArrayRef spawnColors,
                                 Pattern pattern, Required required) {
    return Assemble(TEXT_REQUIRED, std::move(spawnColors), WinLoseGenerator(), rows,
                    std::move(palette), pattern, required);
}

// The target score is the one goal added here; callers pass NONE as the required pattern so that
// no marked blocks compete with it.
LevelRef ReachScore(int32_t score, ColorArrayRef spawnColors, int32_t rows, ColorArray palette,
                    Pattern pattern, Required required) {
    WinLoseGenerator winLose;
    winLose.SetTargetScore(score);
    return Assemble(TEXT_SCORE, std::move(spawnColors), winLose, rows, std::move(palette), pattern,
                    required);
}

// Fills one hand-placed block. Row y = 0 is the floor and x grows to the right; a block counts
// towards the win when required is set, which is off by default.
StartingBlock Block(int32_t x, int32_t y, CubeColor color, bool required = false) {
    StartingBlock b;
    b.x = x;
    b.y = y;
    b.color = color;
    b.requiredForLevelWin = required;
    return b;
}

// Makes a separate conditions object for a star rating, with nothing but the time used filled in.
// The win conditions of the level itself stay untouched, so a slow win can still be a win with
// fewer stars.
std::shared_ptr<WinLoseConditions> TimeUsedWithin(int32_t seconds) {
    auto c = std::make_shared<WinLoseConditions>();
    c->timeUsedLimit = seconds;
    return c;
}

// A hand-placed level built field by field: 120 seconds, the given blocks.
LevelRef DirectLevel(ColorArrayRef spawnColors, const char* startText,
                     std::vector<StartingBlock> blocks) {
    // Bypasses CreateLevel, so neither the SpawnInfo defaults nor a block generator is applied.
    // Whatever the caller does not set afterwards keeps the value a new LevelImpl has.
    auto level = std::make_shared<LevelImpl>();
    level->SetValidSpawnColors(std::move(spawnColors));
    level->SetStartText(std::string(startText));
    auto requirements = std::make_shared<WinLoseConditions>();
    requirements->timeLimitSeconds = 120;
    requirements->startingBlocks = std::move(blocks);
    level->SetWinLoseConditions(std::move(requirements));
    return level;
}

// The hand-made story levels.

LevelRef SuckerTutorialLevel() {
    // The one block on the floor is blue and required, and blue is the one colour that spawns, so
    // two more blue blocks complete the match of three. Finishing within 30 seconds meets the two
    // star condition, within 10 the three star condition.
    auto level = DirectLevel(Colors({B}), TEXT_FIRST_LEVELS, {Block(8, 0, B, true)});
    level->SetSpawnLocation(LevelInterface::SpawnLocation::CENTER);
    level->SetTwoStarConditions(TimeUsedWithin(30));
    level->SetThreeStarConditions(TimeUsedWithin(10));
    level->AddTutorial(Tutorial::INITIAL_SUCK);
    return level;
}

LevelRef StarterMatchSpecificBlockRight() {
    // The required blue block lies at (0, 0) with a red block on top of it and another to its
    // right. The reds cover both of those sides, so they have to be dealt with before blue can be
    // matched there.
    auto level = DirectLevel(LevelFactory::BRYArray(), TEXT_FIRST_LEVELS,
                             {Block(0, 0, B, true), Block(0, 1, R), Block(1, 0, R)});
    level->SetSpawnLocation(LevelInterface::SpawnLocation::RIGHT);
    level->AddTutorial(Tutorial::SECOND_LEVEL);
    return level;
}

// Built by hand rather than with MatchNPoweredBlocks because it needs spawns of red alone and two
// tutorials. With nothing but red falling, each spawned block can be used to power up another red
// one.
LevelRef PowerupTutorialLevel() {
    WinLoseGenerator winLose;
    winLose.AddPoweredUseRequired(R, 2);
    auto level = Assemble(
        "Using a red powered block throws nearby blocks up. You create a powered block by "
        "shooting a block out of a sucker into a block of the same color.",
        Colors({R}), winLose, 1, {R, B, Y}, HALF_FIRST, NONE);
    level->SetSpawnLocation(LevelInterface::SpawnLocation::LEFT);
    level->AddTutorial(Tutorial::INITIAL_GRAB);
    level->AddTutorial(Tutorial::INITIAL_POWERUP);
    return level;
}

// The palette starts with blue, so FIRST_COLOR marks the blue blocks. The win conditions
// themselves come from an empty generator.
LevelRef RequiredBlocksTutorialLevel() {
    auto level = Assemble(TEXT_REQUIRED, LevelFactory::BRYArray(), WinLoseGenerator(), 2, {B, R, Y},
                          BAYER, FIRST_COLOR);
    level->AddTutorial(Tutorial::REQUIRED_BLOCKS);
    return level;
}

LevelRef GreyBlocksTutorialLevel() {
    WinLoseGenerator winLose;
    // The goal of 3 is the size of one minimal match. Grey leads the starting palette but is
    // absent from the spawn colours, so the level is won with the grey blocks that are there from
    // the start.
    winLose.AddMatchRequired(Gy, 3);
    auto level = Assemble("Clear three grey blocks to win.", LevelFactory::BRYArray(), winLose, 1,
                          {Gy, B, R, Y}, ALTERNATING, NONE);
    level->AddTutorial(Tutorial::GREY_BLOCKS);
    return level;
}

// The three mixing tutorials: five blocks of the mixed colour from two spawned primaries that
// fall in order at the right.
LevelRef MixingTutorialLevel(CubeColor mixed, const char* text, ColorArray spawnColors,
                             Tutorial grab, Tutorial shoot) {
    // For green the spawns are {B, Y} and the goal is five green blocks. The palette {G, B, R, Y}
    // with HALF_FIRST favours the mixed colour, so freshly mixed blocks find partners in the
    // starting row.
    WinLoseGenerator winLose;
    winLose.AddMatchRequired(mixed, 5);
    auto level = Assemble(text, Colors(std::move(spawnColors)), winLose, 1, {mixed, B, R, Y},
                          HALF_FIRST, NONE);
    // Spawning in order matters for the tutorials: the first spawn colour is the one the grab step
    // names and the second is the one the shoot step names. A random order could leave the player
    // waiting for the wrong block.
    level->SetSpawnInOrder(true);
    level->SetSpawnLocation(LevelInterface::SpawnLocation::RIGHT);
    level->AddTutorial(grab);
    level->AddTutorial(shoot);
    return level;
}

// Blue comes before yellow in the spawn list because the tutorials ask to grab blue and then shoot
// yellow; change both together.
LevelRef MakingGreenTutorialLevel() {
    return MixingTutorialLevel(G, "Clear five green blocks to win.", {B, Y},
                               Tutorial::GREEN_GRAB_BLUE, Tutorial::GREEN_SHOOT_YELLOW);
}

LevelRef MakingPurpleTutorialLevel() {
    return MixingTutorialLevel(P, "Clear five purple blocks to win.", {B, R},
                               Tutorial::PURPLE_GRAB_BLUE, Tutorial::PURPLE_SHOOT_RED);
}

// Here red is grabbed and yellow shot, so the spawn list starts with red.
LevelRef MakingOrangeTutorialLevel() {
    return MixingTutorialLevel(O, "Clear five orange blocks to win.", {R, Y},
                               Tutorial::ORANGE_GRAB_RED, Tutorial::ORANGE_SHOOT_YELLOW);
}

// Works like the grey tutorial: black is in the starting row and not among the spawns, and one
// match of three reaches the goal.
LevelRef BlackBlocksTutorialLevel() {
    WinLoseGenerator winLose;
    winLose.AddMatchRequired(Bk, 3);
    auto level = Assemble("Clear three black blocks to win.", LevelFactory::BRYArray(), winLose, 1,
                          {Bk, B, R, Y}, ALTERNATING, NONE);
    level->AddTutorial(Tutorial::BLACK_BLOCKS);
    return level;
}

// White is in neither the spawn colours nor the palette, so all five white blocks have to be made
// in play. The ordered spawns come in pairs, red with green, blue with orange, yellow with purple,
// and the two tutorials walk through the first pair.
LevelRef WhiteBlocksTutorialLevel() {
    WinLoseGenerator winLose;
    winLose.AddMatchRequired(W, 5);
    auto level = Assemble("Match 5 white blocks to win.", Colors({R, G, B, O, Y, P}), winLose, 2,
                          {B, R, Y, P, G, O}, STRIPED, NONE);
    level->SetSpawnInOrder(true);
    level->SetSpawnLocation(LevelInterface::SpawnLocation::RIGHT);
    level->AddTutorial(Tutorial::WHITE_GRAB_RED);
    level->AddTutorial(Tutorial::WHITE_SHOOT_GREEN);
    return level;
}

// White alone spawns over a band of black and grey. FIRST_COLOR marks the black blocks, as black
// leads the palette; the grey ones are not required.
LevelRef WhiteBlocksWildTutorialLevel() {
    auto level = Assemble("Match required black blocks.", Colors({W}), WinLoseGenerator(), 2,
                          {Bk, Gy}, ALTERNATING, FIRST_COLOR);
    level->AddTutorial(Tutorial::WHITE_MATCH_ANY);
    return level;
}

// The goal counts uses of powered white blocks, not matched ones. The band holds no white, but
// white is the one spawn colour, so the supply comes entirely from above.
LevelRef WhiteBlocksPoweredTutorialLevel() {
    WinLoseGenerator winLose;
    winLose.AddPoweredUseRequired(W, 5);
    auto level = Assemble("Use 5 white powered blocks to win.", Colors({W}), winLose, 2,
                          {B, R, Y, P, G, O, Gy}, ALTERNATING, NONE);
    level->AddTutorial(Tutorial::WHITE_POWERED);
    return level;
}

// Three blocks of a colour: one on row 1 at xStart, two on the floor to its left.
void AddBlockSetLow(std::vector<StartingBlock>& blocks, CubeColor color, int32_t xStart) {
    // For xStart 7 the blocks land on (7, 1), (6, 0) and (5, 0). The caller must keep xStart at 2
    // or more, or the last x becomes negative.
    blocks.push_back(Block(xStart, 1, color));
    blocks.push_back(Block(xStart - 1, 0, color));
    blocks.push_back(Block(xStart - 2, 0, color));
}

// Three blocks of a colour: two on row 1 from xStart leftwards, one on the floor.
void AddBlockSetHigh(std::vector<StartingBlock>& blocks, CubeColor color, int32_t xStart) {
    // For xStart 6 the blocks land on (6, 1), (5, 1) and (4, 0). The same lower limit of 2 holds
    // for xStart.
    blocks.push_back(Block(xStart, 1, color));
    blocks.push_back(Block(xStart - 1, 1, color));
    blocks.push_back(Block(xStart - 2, 0, color));
}

// The starts 7, 6, 4 and 3 make the sets interlock without overlapping: row 0 is filled from x = 0
// to 8 and row 1 from 0 to 7, 17 blocks in all. Once a blue match empties (7, 0), the green block
// at (7, 1) can drop beside the greens at (6, 0) and (5, 0). Their match lets the two upper orange
// blocks fall next to the one at (4, 0), and so on leftwards. Moving one block breaks the chain.
LevelRef MakeChainReactionLevel() {
    std::vector<StartingBlock> blocks = {Block(8, 0, B), Block(7, 0, B)};
    AddBlockSetLow(blocks, G, 7);
    AddBlockSetHigh(blocks, O, 6);
    AddBlockSetLow(blocks, R, 4);
    AddBlockSetHigh(blocks, Y, 3);
    blocks.push_back(Block(0, 0, P));
    blocks.push_back(Block(0, 1, P));
    blocks.push_back(Block(1, 1, P));
    auto level = DirectLevel(Colors({B}), "Clear the level to win.", std::move(blocks));
    // DirectLevel has already attached the conditions, so they are changed in place. No block is
    // marked as required; the goal is to clear everything.
    level->WinLoseConditions()->clearLevel = true;
    level->SetSpawnLocation(LevelInterface::SpawnLocation::RIGHT);
    level->SetTwoStarConditions(TimeUsedWithin(30));
    level->SetThreeStarConditions(TimeUsedWithin(10));
    return level;
}

// The story groups, in order.

LevelList PrimaryColors() {
    // A shortcut for the function, not for an array: each BRY() in the list below makes a new
    // array for its level.
    auto BRY = LevelFactory::BRYArray;
    // The position in this list becomes the level number, here 0 to 8, so inserting or moving an
    // entry renumbers all later levels. A colour repeated in a palette takes another slot: {B, Y,
    // B, R, Y} has blue and yellow twice and red once, which suits a goal of both blue and yellow.
    return {
        SuckerTutorialLevel(),
        StarterMatchSpecificBlockRight(),
        MatchNBlocks(5, B, LevelFactory::GetExtraBRYArray(B), 1, {B, R, Y}, HALF_FIRST, NONE),
        MatchNBlocks(7, Y, LevelFactory::GetExtraBRYArray(Y), 1, {Y, R, B}, HALF_FIRST, NONE),
        MatchNBlocks(10, R, LevelFactory::GetExtraBRYArray(R), 1, {R, Y, B}, HALF_FIRST, NONE),
        MatchNBlocks(5, {B, Y}, BRY(), 1, {B, Y, B, R, Y}, ALTERNATING, NONE),
        MatchNBlocks(7, {Y, R}, BRY(), 1, {R, Y, R, B, Y}, ALTERNATING, NONE),
        MatchNBlocks(10, {B, R}, BRY(), 1, {B, R, B, Y, R}, ALTERNATING, NONE),
        MatchNBlocks(10, {B, R, Y}, BRY(), 1, {B, R, Y}, ALTERNATING, NONE),
    };
}

// In the one-colour levels the goal colour leads the palette and is doubled in the spawns. In the
// two-colour levels it is the palette that repeats both goal colours, while the spawns are an even
// mix.
LevelList WithFlyingColors() {
    auto BRY = LevelFactory::BRYArray;
    auto extra = LevelFactory::GetExtraBRYArray;
    return {
        PowerupTutorialLevel(),
        MatchNPoweredBlocks(4, B, extra(B), 2, {B, R, Y}, HALF_FIRST, NONE),
        MatchNPoweredBlocks(4, Y, extra(Y), 2, {Y, R, B}, HALF_FIRST, NONE),
        MatchNPoweredBlocks(5, R, extra(R), 2, {R, Y, B}, HALF_FIRST, NONE),
        MatchNPoweredBlocks(7, Y, extra(Y), 2, {Y, B, R}, HALF_FIRST, NONE),
        MatchNPoweredBlocks(3, {R, B}, BRY(), 2, {B, R, B, Y, R}, ALTERNATING, NONE),
        MatchNPoweredBlocks(4, {B, Y}, BRY(), 2, {B, Y, B, R, Y}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, {R, Y}, BRY(), 2, {R, Y, R, B, Y}, ALTERNATING, NONE),
        MatchNPoweredBlocks(4, {R, B, Y}, BRY(), 2, {B, R, Y}, ALTERNATING, NONE),
    };
}

// Marked blocks and score goals take turns. The scores rise from 100 through 150 to 200, and the
// required pattern moves from the first colour to all the others, which marks more of the same
// kind of band.
LevelList ThreeLittlePigments() {
    auto BRY = LevelFactory::BRYArray;
    return {
        RequiredBlocksTutorialLevel(),
        LevelWithRequiredBlocks(2, {R, B, Y}, BRY(), BAYER, FIRST_COLOR),
        ReachScore(100, BRY(), 2, {B, R, Y}, STRIPED, NONE),
        LevelWithRequiredBlocks(2, {Y, B, R}, BRY(), BAYER, FIRST_COLOR),
        LevelWithRequiredBlocks(2, {Y, R, B}, BRY(), BAYER, ALL_BUT_FIRST),
        ReachScore(150, BRY(), 2, {Y, B, R}, STRIPED, NONE),
        LevelWithRequiredBlocks(2, {R, Y, B}, BRY(), BAYER, ALL_BUT_FIRST),
        LevelWithRequiredBlocks(2, {B, Y, R}, BRY(), BAYER, ALL_BUT_FIRST),
        ReachScore(200, BRY(), 2, {R, B, Y}, STRIPED, NONE),
    };
}

// Where grey has to be counted, extra(Gy) adds it to the spawns, so the goals of 5, 10 and 15 do
// not depend on the starting blocks alone. Most of the score and required levels spawn just the
// primaries.
LevelList GreyArea() {
    auto BRY = LevelFactory::BRYArray;
    auto extra = LevelFactory::GetExtraBRYArray;
    return {
        GreyBlocksTutorialLevel(),
        LevelWithRequiredBlocks(1, {Gy, R, B, Y}, BRY(), ALTERNATING, FIRST_COLOR),
        MatchNBlocks(5, Gy, extra(Gy), 1, {B, R, Y, Gy}, ALTERNATING, NONE),
        ReachScore(200, BRY(), 2, {Gy, R, B, Y}, STRIPED, NONE),
        LevelWithRequiredBlocks(2, {Gy, B, R, Y}, BRY(), ALTERNATING, FIRST_COLOR),
        MatchNBlocks(10, Gy, extra(Gy), 2, {B, R, Y, Gy}, ALTERNATING, NONE),
        ReachScore(200, BRY(), 2, {Gy, Y, B, R}, ALTERNATING, NONE),
        MatchNBlocks(15, Gy, extra(Gy), 2, {R, B, Y, Gy}, ALTERNATING, NONE),
        LevelWithRequiredBlocks(2, {Gy, B, R, Y}, extra(Gy), HALF_FIRST, FIRST_COLOR),
    };
}

// Some levels spawn green directly through BRYG, others use BRY, where green beyond the starting
// blocks has to be mixed from blue and yellow. That is why goals drop again near the end, from 15
// to 12 and from 7 to 3.
LevelList GreenMachine() {
    auto BRY = LevelFactory::BRYArray;
    auto BRYG = LevelFactory::BRYGArray;
    return {
        MakingGreenTutorialLevel(),
        LevelWithRequiredBlocks(1, {G, R, B, Y}, BRYG(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(10, G, BRYG(), 1, {B, R, Y, G}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, G, BRYG(), 1, {G, R, B, Y}, ALTERNATING, NONE),
        LevelWithRequiredBlocks(2, {G, B, R, Y}, BRY(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(15, G, BRYG(), 2, {B, R, Y, G}, ALTERNATING, NONE),
        MatchNPoweredBlocks(7, G, BRYG(), 2, {G, Y, B, R}, STRIPED, NONE),
        MatchNBlocks(12, G, BRY(), 2, {B, G, R, Y}, ALTERNATING, NONE),
        MatchNPoweredBlocks(3, G, BRY(), 2, {G, Y, B, R, Gy}, ALTERNATING, NONE),
    };
}

// Follows the same plan as the green group with purple as the goal colour: BRYP lets purple fall,
// while BRY leaves it to the starting blocks and to mixing blue with red.
LevelList Purplexed() {
    auto BRY = LevelFactory::BRYArray;
    auto BRYP = LevelFactory::BRYPArray;
    return {
        MakingPurpleTutorialLevel(),
        LevelWithRequiredBlocks(1, {P, R, B, Y}, BRYP(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(12, P, BRYP(), 1, {B, R, Y, P}, ALTERNATING, NONE),
        MatchNPoweredBlocks(6, P, BRYP(), 1, {P, R, B, Y}, ALTERNATING, NONE),
        LevelWithRequiredBlocks(2, {P, B, R, Y}, BRY(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(18, P, BRYP(), 2, {B, R, Y, P}, ALTERNATING, NONE),
        MatchNPoweredBlocks(10, P, BRYP(), 2, {P, Y, B, R}, STRIPED, NONE),
        MatchNBlocks(15, P, BRY(), 2, {B, P, R, Y}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, P, BRY(), 2, {P, Y, B, R, Gy}, ALTERNATING, NONE),
    };
}

// The easier supply here is all six colours, orange included. BRYGP leaves out just orange, so in
// those levels extra orange has to be mixed while purple and green still fall.
LevelList OrangeYouGlad() {
    auto BRYPGO = LevelFactory::BRYPGOArray;
    auto BRYGP = LevelFactory::BRYGPArray;
    return {
        MakingOrangeTutorialLevel(),
        LevelWithRequiredBlocks(1, {O, R, B, Y}, BRYPGO(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(12, O, BRYPGO(), 1, {B, R, Y, O}, ALTERNATING, NONE),
        MatchNPoweredBlocks(6, O, BRYPGO(), 1, {O, R, B, Y}, ALTERNATING, NONE),
        LevelWithRequiredBlocks(2, {O, B, R, Y}, BRYGP(), HALF_FIRST, FIRST_COLOR),
        MatchNBlocks(18, O, BRYPGO(), 2, {B, R, Y, O}, ALTERNATING, NONE),
        MatchNPoweredBlocks(8, O, BRYPGO(), 2, {O, Y, B, R}, STRIPED, NONE),
        MatchNBlocks(12, O, BRYGP(), 2, {B, O, R, Y}, ALTERNATING, NONE),
        MatchNPoweredBlocks(4, O, BRYGP(), 2, {O, Y, B, R, Gy}, ALTERNATING, NONE),
    };
}

// Repeats the grey group row by row with black in place of grey. The exception is the eighth
// level, which asks for 10 blocks here and for 15 there.
LevelList BlackBlockage() {
    auto BRY = LevelFactory::BRYArray;
    auto extra = LevelFactory::GetExtraBRYArray;
    return {
        BlackBlocksTutorialLevel(),
        LevelWithRequiredBlocks(1, {Bk, R, B, Y}, BRY(), ALTERNATING, FIRST_COLOR),
        MatchNBlocks(5, Bk, extra(Bk), 1, {B, R, Y, Bk}, ALTERNATING, NONE),
        ReachScore(200, BRY(), 2, {Bk, R, B, Y}, STRIPED, NONE),
        LevelWithRequiredBlocks(2, {Bk, B, R, Y}, BRY(), ALTERNATING, FIRST_COLOR),
        MatchNBlocks(10, Bk, extra(Bk), 2, {B, R, Y, Bk}, ALTERNATING, NONE),
        ReachScore(200, BRY(), 2, {Bk, Y, B, R}, ALTERNATING, NONE),
        MatchNBlocks(10, Bk, extra(Bk), 2, {R, B, Y, Bk}, ALTERNATING, NONE),
        LevelWithRequiredBlocks(2, {Bk, B, R, Y}, extra(Bk), HALF_FIRST, FIRST_COLOR),
    };
}

// After the three tutorials the supply of white shrinks in steps of two levels: first white is in
// both spawns and palette, then in neither with six colours falling, and last in neither with just
// the primaries falling. The goals stay at 10 matched and 5 powered throughout.
LevelList WhiteKnight() {
    auto BRY = LevelFactory::BRYArray;
    auto BRYPGO = LevelFactory::BRYPGOArray;
    auto BRYPGOW = LevelFactory::BRYPGOWArray;
    return {
        WhiteBlocksTutorialLevel(),
        WhiteBlocksWildTutorialLevel(),
        WhiteBlocksPoweredTutorialLevel(),
        MatchNBlocks(10, W, BRYPGOW(), 2, {B, R, Y, P, G, O, W}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, W, BRYPGOW(), 2, {B, R, Y, P, G, O, W}, ALTERNATING, NONE),
        MatchNBlocks(10, W, BRYPGO(), 2, {R, Gy, P, G, Y, O, B}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, W, BRYPGO(), 2, {B, G, Y, P, R, O, Gy}, ALTERNATING, NONE),
        MatchNBlocks(10, W, BRY(), 2, {B, R, Y, P, G, O, Bk}, ALTERNATING, NONE),
        MatchNPoweredBlocks(5, W, BRY(), 2, {B, O, Y, P, R, G, Bk}, ALTERNATING, NONE),
    };
}

// Stands last in STORY, so its level takes the highest number and shifts none of the others.
LevelList TestLevels() {
    return {MakeChainReactionLevel()};
}

// Holds a function rather than finished levels, so the table can be constexpr and no level exists
// until InitializeLevelGroups calls it.
struct StoryGroup {
    const char* name;
    LevelList (*levels)();
};
// The size must match the rows. An extra row fails to compile, but a missing one would leave a
// null function that InitializeLevelGroups would then call. The row index also ends up in the
// group id.
constexpr std::array<StoryGroup, 10> STORY = {{
    {"Primary Colors", PrimaryColors},
    {"With Flying Colors", WithFlyingColors},
    {"Three Little Pigments", ThreeLittlePigments},
    {"Grey Area", GreyArea},
    {"Green Machine", GreenMachine},
    {"Purplexed", Purplexed},
    {"Orange You Glad", OrangeYouGlad},
    {"Black Blockage", BlackBlockage},
    {"White Knight", WhiteKnight},
    {"Test Levels NO SHIP", TestLevels},
}};

// The special modes.

constexpr std::array<Layout, 6> SPECIAL_LAYOUTS = {Layout::SIX,     Layout::EIGHT,   Layout::FOUR,
                                                   Layout::THREE_L, Layout::THREE_R, Layout::TWO};
// Never reached: the largest 32-bit value.
constexpr int32_t UNREACHABLE_SCORE = std::numeric_limits<int32_t>::max();

// Shared by the three modes and independent of CreateLevel: no starting blocks, block generator or
// level id are set. A mode that is not meant to end by score passes UNREACHABLE_SCORE, and one
// without a countdown passes 0 seconds.
LevelRef SpecialModeLevel(LevelInterface::Type type, Layout layout, ColorArrayRef spawnColors,
                          const char* startText, int32_t score, int32_t timeLimitSeconds) {
    auto level = std::make_shared<LevelImpl>();
    level->SetLevelType(type);
    level->SetSuckerLayout(layout);
    level->SetValidSpawnColors(std::move(spawnColors));
    level->SetStartText(std::string(startText));
    auto requirements = std::make_shared<WinLoseConditions>();
    requirements->score = score;
    requirements->timeLimitSeconds = timeLimitSeconds;
    level->SetWinLoseConditions(std::move(requirements));
    return level;
}

// Ends only when the blocks stack too high; the clock counts up and spawning speeds up.
LevelRef MakeSurviveLevel(Layout layout) {
    auto level =
        SpecialModeLevel(LevelInterface::Type::Survivor, layout, Colors({P, B, Bk, G, Y, Gy, O, R}),
                         "See how long you can keep playing for.", UNREACHABLE_SCORE, 0);
    // Set on the finished level, as it is the one setting that the other two modes do not use.
    level->SetIncreaseBlockSpawnFrequencyOverTime(true);
    return level;
}

// Ends by its 120 second limit, as the score goal is out of reach. Its nine spawn colours are
// those of Survivor plus white.
LevelRef MakeTimeAttackLevel(Layout layout) {
    return SpecialModeLevel(
        LevelInterface::Type::TimeAttack, layout, Colors({W, P, B, Bk, G, Y, Gy, O, R}),
        "See how many points you can score in the time limit.", UNREACHABLE_SCORE, 120);
}

// The reverse of time attack: a real goal of 500 points and no countdown, so the time taken is the
// result.
LevelRef MakeTimeChallengeLevel(Layout layout) {
    return SpecialModeLevel(LevelInterface::Type::TimeChallenge, layout,
                            LevelFactory::BRYPGOArray(), "See how fast you can reach 500 points.",
                            500, 0);
}

// Calls make once for each entry of SPECIAL_LAYOUTS, so a group holds one level per layout, six in
// all. Adding a layout there extends all three modes.
std::shared_ptr<LevelGroup> SpecialModeGroup(const char* name, LevelRef (*make)(Layout)) {
    auto group = std::make_shared<LevelGroup>();
    group->SetGroupName(name);
    for (Layout layout : SPECIAL_LAYOUTS) {
        group->AddLevel(make(layout));
    }
    return group;
}

}  // namespace

ColorArrayRef LevelFactory::BRYArray() {
    return Colors({B, R, Y});
}
ColorArrayRef LevelFactory::BRYGArray() {
    return Colors({B, R, Y, G});
}
ColorArrayRef LevelFactory::BRYPArray() {
    return Colors({B, R, Y, P});
}
// Purple is stored before green, unlike in the name. This matters if a level spawns its colours in
// order.
ColorArrayRef LevelFactory::BRYGPArray() {
    return Colors({B, R, Y, P, G});
}
ColorArrayRef LevelFactory::BRYPGOArray() {
    return Colors({B, R, Y, P, G, O});
}
ColorArrayRef LevelFactory::BRYPGOWArray() {
    return Colors({B, R, Y, P, G, O, W});
}
// Does not check for duplicates, and the builders rely on that: with B the result is {B, B, R, Y},
// which gives blue two of four entries. With Gy it is a plain list of four different colours.
ColorArrayRef LevelFactory::GetExtraBRYArray(CubeColor extraColor) {
    return Colors({extraColor, B, R, Y});
}

// An empty list means "not loaded yet", so a load that leaves it empty is tried again on the next
// call. The result refers to the shared list itself; do not hold on to it across a call that
// rebuilds or replaces the list.
const LevelFactory::GroupList& LevelFactory::GetLevelList() {
    if (storyLevelGroupList.empty()) {
        LoadLevels();
    }
    return storyLevelGroupList;
}

void LevelFactory::LoadLevels() {
    const GameState* gameState = Globals::GameState();
    // Without a game state the value comes from a default-constructed GameState, so loading also
    // works before Globals has been loaded.
    FileHelper = std::make_shared<FileSaveLoadHelper<GroupList>>(
        gameState != nullptr ? gameState->savedLevelData : GameState().savedLevelData);
    FileHelper->LoadDataFile("levelDataName", &LevelFactory::InitializeLevelGroups,
                             &LevelFactory::OnLoadComplete);
}

// Both resets come first, so that a repeated call starts again at level 0 instead of appending a
// second story.
void LevelFactory::InitializeLevelGroups() {
    storyLevelCount = 0;
    storyLevelGroupList.clear();
    for (const StoryGroup& story : STORY) {
        auto group = std::make_shared<LevelGroup>();
        group->SetGroupName(story.name);
        // Uses the list size before the group is added, so the first group becomes "levelGroup0"
        // and the second "levelGroup1".
        group->SetGroupId("levelGroup" + std::to_string(storyLevelGroupList.size()));
        for (LevelRef& level : story.levels()) {
            AddStoryLevel(std::move(level), *group);
        }
        storyLevelGroupList.push_back(std::move(group));
    }
}

// Builds a fresh copy of the built-in story without losing the list in use. InitializeLevelGroups
// writes to the static list, so the current one is first swapped out into story; the second swap
// puts it back and leaves the new groups in story. The counter is saved and restored for the same
// reason. While this runs, the shared list does not hold the active story, so nothing may look up
// levels in the meantime.
LevelFactory::GroupList LevelFactory::BuiltInLevelGroups() {
    GroupList story;
    std::swap(story, storyLevelGroupList);
    const int32_t count = storyLevelCount;
    InitializeLevelGroups();
    std::swap(story, storyLevelGroupList);
    storyLevelCount = count;
    return story;
}

void LevelFactory::AddStoryLevel(std::shared_ptr<LevelImpl> level, LevelGroup& group) {
    // Ids run on across groups: with nine levels in the first group, the second starts at 9. The
    // id must be set before the move, which leaves level null.
    level->SetLevelId(storyLevelCount);
    group.AddLevel(std::move(level));
    ++storyLevelCount;
}

// Checks the whole list before changing anything, so a refused list leaves the current story in
// place. The reason is both logged and returned, and it names the first problem found by group and
// level index. An empty list is refused, as GetLevelList would take it for one that is not loaded.
engine::Status LevelFactory::SetLevelGroups(GroupList groups) {
    auto refuse = [](const std::string& why) {
        engine::Debug::LogError("Level data refused: " + why);
        return engine::MakeError("level data refused: " + why);
    };
    if (groups.empty()) {
        return refuse("the list holds no level group");
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::string where = "group " + std::to_string(g);
        if (!groups[g]) {
            return refuse(where + " is missing");
        }
        const auto& levels = groups[g]->GetLevels();
        // A group with exactly MAX_LEVELS levels is accepted.
        if (levels.size() > LevelGroup::MAX_LEVELS) {
            return refuse(where + " holds " + std::to_string(levels.size()) + " levels");
        }
        for (size_t l = 0; l < levels.size(); ++l) {
            const std::string level = where + " level " + std::to_string(l);
            // The null test has to come before Validate, which is called through the pointer.
            if (!levels[l]) {
                return refuse(level + " is missing");
            }
            if (auto st = levels[l]->Validate(); !st) {
                return refuse(level + ": " + st.GetError().message);
            }
        }
    }
    // Reached after each group and level has passed.
    storyLevelGroupList = std::move(groups);
    return {};
}

void LevelFactory::OnLoadComplete(GroupList groups, const std::string& fileName) {
    // The refusal has already been logged, so it is enough to stop here. Returning early also
    // keeps the file name of refused data out of the game state.
    if (!SetLevelGroups(std::move(groups))) {
        return;
    }
    if (GameState* gameState = Globals::GameState()) {
        gameState->savedLevelData = fileName;
    }
}

// Walks the groups with start as the number of the first level in the current one. With groups of
// nine, level 10 is not below 9, so start becomes 9; 10 is below 18, and the result is index 10 -
// 9 = 1 of the second group. Negative or too large numbers match no group and give null, and empty
// groups are passed over. The sums are 64-bit, so adding sizes cannot overflow and the comparisons
// stay signed.
std::shared_ptr<LevelImpl> LevelFactory::FindLevel(int32_t storyLevel) {
    int64_t start = 0;
    for (const auto& group : GetLevelList()) {
        const auto count = static_cast<int64_t>(group->GetLevels().size());
        if (storyLevel >= start && storyLevel < start + count) {
            return group->GetLevels()[static_cast<size_t>(storyLevel - start)];
        }
        start += count;
    }
    return nullptr;
}

// The same walk as FindLevel, returning the group instead of the level. Keep the two in step, or a
// level and its group could disagree.
std::shared_ptr<LevelGroup> LevelFactory::FindLevelGroup(int32_t storyLevel) {
    int64_t start = 0;
    for (const auto& group : GetLevelList()) {
        const auto count = static_cast<int64_t>(group->GetLevels().size());
        if (storyLevel >= start && storyLevel < start + count) {
            return group;
        }
        start += count;
    }
    return nullptr;
}

// Logs a number that is not found and still returns null, so callers must test the result or ask
// HasLevel first, as StartStoryLevel does.
std::shared_ptr<LevelImpl> LevelFactory::GetLevel(int32_t levelNum) {
    auto level = FindLevel(levelNum);
    if (!level) {
        engine::Debug::LogError("Didn't find story level: " + std::to_string(levelNum));
    }
    return level;
}

// Goes through FindLevel rather than GetLevel so that a mere question does not log an error. It
// can trigger the first load of the story.
bool LevelFactory::HasLevel(int32_t level) {
    return FindLevel(level) != nullptr;
}

std::shared_ptr<LevelImpl> LevelFactory::CreateLevel(
    const LevelInfo& levelInfo, const SpawnInfo& spawnInfo,
    const WinLoseGenerator& winLoseGenerator, std::shared_ptr<BlockGenerator> blockGenerator) {
    // levelInfo makes the level, and the other parts are added to it. The block generator belongs
    // to the win conditions rather than to the level, so it is attached to them before they are
    // handed over.
    auto level = levelInfo.InitLevel();
    spawnInfo.ApplyToLevel(*level);
    auto conditions = winLoseGenerator.GetWinConditions();
    conditions->SetBlockGenerator(std::move(blockGenerator));
    level->SetWinLoseConditions(std::move(conditions));
    return level;
}

// Builds new groups on each call and stores nothing, so two calls return different level objects.
// A caller that keeps a level must hold its shared pointer, as StartSpecialMode does while passing
// it on.
LevelFactory::GroupList LevelFactory::GetSpecialModeLevels() {
    return {
        SpecialModeGroup("Survivor", MakeSurviveLevel),
        SpecialModeGroup("Time Attack", MakeTimeAttackLevel),
        SpecialModeGroup("Time Challenge", MakeTimeChallengeLevel),
    };
}

}  // namespace pigmora
