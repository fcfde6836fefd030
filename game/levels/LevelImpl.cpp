/*
 * Holds the logic behind a level definition: default points, star goals, labels, start text and
 * the check for playability. The constructor fills the point maps, and setters may then replace
 * most parts. InitializeForGame prepares the win/lose conditions first and then derives a start
 * text from them if none was given. Star goals are instead created on first request and kept in
 * the level, so everyone holding the level sees the same objects.
 */
#include "game/levels/LevelImpl.h"

#include <array>
#include <utility>

#include "game/levels/BlockGenerator.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

struct PoweredText {
    CubeColor color;
    const char* text;
};
// GREY and BLACK have no entry here, so a goal naming only those keeps the general Power Block
// hint set in SetDefaultStartText.
constexpr std::array<PoweredText, 7> POWERED_TEXTS = {{
    {CubeColor::BLUE,
     "When you clear a blue Power Block, its entire column is also cleared. Make a Power Block by "
     "launching a block into a falling block of the same color."},
    {CubeColor::RED,
     "When you clear a red Power Block, all surrounding blocks are flung up. Make a Power Block by "
     "launching a block into a falling block of the same color."},
    {CubeColor::PURPLE,
     "When you clear a purple Power Block, it clears adjacent blocks and pulls nearby blocks "
     "towards it."},
    {CubeColor::YELLOW,
     "When you clear a yellow Power Block, all blocks diagonal to the Power Block are also "
     "cleared. Make a Power Block by launching a block into a falling block of the same color."},
    {CubeColor::GREEN, "When you clear a green Power Block, its entire row is also cleared."},
    {CubeColor::ORANGE,
     "When you clear an orange Power Block, it explodes whichs clears adjacent blocks and throws "
     "nearby blocks away."},
    {CubeColor::WHITE,
     "When you clear a white Power Block, it turns adjacent blocks into Power Blocks."},
}};

}  // namespace

// Builds a new map on each call, so changing one level's points through its map leaves other
// levels alone.
ColorMapRef MakeDefaultPointsMap() {
    auto map = MakeColorMap();
    map->emplace(CubeColor::BLUE, 1);
    map->emplace(CubeColor::RED, 1);
    map->emplace(CubeColor::YELLOW, 1);
    map->emplace(CubeColor::GREEN, 2);
    map->emplace(CubeColor::PURPLE, 2);
    map->emplace(CubeColor::ORANGE, 2);
    map->emplace(CubeColor::WHITE, 3);
    map->emplace(CubeColor::GREY, 4);
    map->emplace(CubeColor::BLACK, 5);
    return map;
}

LevelImpl::LevelImpl() : defaultColorToValueMap(MakeDefaultPointsMap()) {
    // One map object serves as both until a level sets its own.
    cubeColorToValueMap = defaultColorToValueMap;
}

// Fills in a limit of 90 only when no conditions were set; later calls return that same object, so
// a change made through it persists.
std::shared_ptr<pigmora::WinLoseConditions> LevelImpl::TwoStarConditions() {
    if (!twoStarConditions) {
        twoStarConditions = std::make_shared<pigmora::WinLoseConditions>();
        twoStarConditions->timeUsedLimit = 90;
    }
    return twoStarConditions;
}

// Works like TwoStarConditions with a tighter limit: a time of 75 would be within the two-star 90
// but not this 60.
std::shared_ptr<pigmora::WinLoseConditions> LevelImpl::ThreeStarConditions() {
    if (!threeStarConditions) {
        threeStarConditions = std::make_shared<pigmora::WinLoseConditions>();
        threeStarConditions->timeUsedLimit = 60;
    }
    return threeStarConditions;
}

// The level's own map is asked first and the defaults fill its gaps. With a custom map holding
// only BLUE at 5, BLUE gives 5 and RED still gives 1. A stored 0 counts as found and does not fall
// through.
int32_t LevelImpl::GetPointsForColor(CubeColor cubeColor) const {
    if (cubeColorToValueMap) {
        if (auto it = cubeColorToValueMap->find(cubeColor); it != cubeColorToValueMap->end()) {
            return it->second;
        }
    }
    if (defaultColorToValueMap) {
        if (auto it = defaultColorToValueMap->find(cubeColor);
            it != defaultColorToValueMap->end()) {
            return it->second;
        }
    }
    return 0;  // a value outside the enumeration is worth nothing
}

std::string LevelImpl::GetDisplayString() const {
    std::string layout(SuckerLayoutName(suckerLayout));
    switch (levelType) {
        case Type::Story:
            // Story ids start at 0 but players see them from 1, so id 0 shows as "1". Widening
            // before the addition keeps the largest id from overflowing.
            return std::to_string(static_cast<int64_t>(levelId) + 1);
        case Type::Survivor:
            return "S " + layout;
        case Type::TimeChallenge:
            return "TC " + layout;
        case Type::TimeAttack:
            return "TA " + layout;
    }
    return std::to_string(levelId);
}

// Story ids go in unshifted here, so the number is one lower than in GetDisplayString. The special
// modes are told apart by layout alone, and their levelId plays no part.
std::string LevelImpl::GetLevelStringId() const {
    std::string id(LevelTypeName(levelType));
    switch (levelType) {
        case Type::Story:
            return id + std::to_string(levelId);
        case Type::Survivor:
        case Type::TimeChallenge:
        case Type::TimeAttack:
            return id + std::string(SuckerLayoutName(suckerLayout));
    }
    return id;
}

void LevelImpl::InitializeForGame() {
    if (winLoseConditions) {
        // Must run before the text is chosen, because SetDefaultStartText looks through the
        // starting blocks generated here.
        winLoseConditions->InitializeForGame();
    }
    if (!startText || startText->empty()) {
        SetDefaultStartText();
    }
}

// Goals are tried in a fixed order and the first that applies decides the text: required blocks,
// score, matches, then powered matches. If none applies, startText is left as it was.
void LevelImpl::SetDefaultStartText() {
    if (!winLoseConditions) {
        return;
    }
    const pigmora::WinLoseConditions& c = *winLoseConditions;
    for (const StartingBlock& b : c.startingBlocks) {
        if (b.requiredForLevelWin) {
            startText = "Clear the blocks marked with stars to win.";
            return;
        }
    }
    if (c.score > 0) {
        startText =
            "Score points by creating matches. Larger matches and Power Blocks are worth more "
            "points.";
        return;
    }
    if (c.numMatches && !c.numMatches->empty()) {
        // BLACK is tested before GREY, so a level asking for both explains the black blocks.
        if (c.numMatches->contains(CubeColor::BLACK)) {
            startText = "Black blocks are only cleared by using Powered Blocks.";
        } else if (c.numMatches->contains(CubeColor::GREY)) {
            startText = "Grey blocks are cleared by creating matches of adjacent blocks.";
        } else {
            startText =
                "When 3 or more blocks of the same color touch, they create a match and are "
                "cleared from the board.";
        }
        return;
    }
    if (c.numPoweredMatches && !c.numPoweredMatches->empty()) {
        startText =
            "Make a Power Block by launching a block into a falling block of the same color.";
        // Each colour with a text overwrites the previous one, so with several colours the last
        // one visited wins. The counts are not looked at.
        for (const auto& [color, count] : *c.numPoweredMatches) {
            for (const PoweredText& t : POWERED_TEXTS) {
                if (t.color == color) {
                    startText = t.text;
                }
            }
        }
    }
}

// Stops at the first problem and returns its message; success is the empty status at the end.
engine::Status LevelImpl::Validate() const {
    if (!validSpawnColors || validSpawnColors->empty()) {
        return engine::MakeError("the level lists no spawn colours");
    }
    for (CubeColor c : *validSpawnColors) {
        if (ColorEnumName(c).empty()) {
            return engine::MakeError("the level lists an unknown spawn colour " +
                                     std::to_string(static_cast<int32_t>(c)));
        }
    }
    if (!winLoseConditions) {
        return engine::MakeError("the level has no win/lose conditions");
    }
    // A generator is optional; when there is one, its own error is passed on unchanged.
    if (const auto& generator = winLoseConditions->GetBlockGenerator()) {
        if (auto st = generator->Validate(); !st) {
            return st;
        }
    }
    return {};
}

}  // namespace pigmora
