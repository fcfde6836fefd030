/*
 * Declares the stored shape of the game's objects in two steps. First come plain structs whose
 * initializers are the values a member keeps when the file has nothing for it; optionals and
 * shared pointers mark what may be null. Then trait specialisations in engine::nrbf tie these
 * types to their stored names: enums and variants need the name alone, while records also say
 * whether they are value types and declare the Describe function that lists their members.
 */
#pragma once
// The records as the save and data files store them, described once for the serializer's
// record mapping: type names, member names and member order as .NET's BinaryFormatter writes
// the game's classes (private members under their plain names, automatic properties as
// "<Name>k__BackingField", an inherited private member as "Base+name", nested types as
// "Outer+Inner"). Every member that a file may hold as null is optional here, so that a null
// and a missing member both read as the value a new record has. SaveFormat.h turns these into
// the game's own objects and back; game code uses that, tests use these to build odd files.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/nrbf/Record.h"
#include "game/core/ColorMap.h"
#include "game/core/CubeColor.h"
#include "game/core/PowerUps.h"
#include "game/core/TutorialId.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelInterface.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/GameState.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/RewardData.h"

namespace pigmora::stored {

namespace nrbf = engine::nrbf;

// ---- rewards and daily challenges -----------------------------------------------------------

struct GoldReward {
    int32_t goldAmount = 0;
};
struct PowerupReward {
    PowerUps::ID powerupId = PowerUps::ID::NONE;
    int32_t count = 0;
};
// A DailyReward: the record's own type decides which.
using Reward = std::variant<GoldReward, PowerupReward>;
using RewardRef = std::shared_ptr<Reward>;

// The members from number on are repeated in ScoreChallenge. The variant has no common base struct
// to hold them, so a change to one of these six has to be made in both places.
struct BlockChallenge {
    CubeColor color = CubeColor::BLUE;
    bool isPowered = false;
    int32_t number = 0;
    int32_t progress = 0;
    RewardRef reward;
    DailyChallenge::Difficulty difficulty = DailyChallenge::Difficulty::EASY;
    DailyChallenge::State state = DailyChallenge::State::IN_PROGRESS;
    float progressDisplayed = 0;  // inherited private: "DailyChallenge+progressDisplayed"
};
struct ScoreChallenge {
    int32_t number = 0;
    int32_t progress = 0;
    RewardRef reward;
    DailyChallenge::Difficulty difficulty = DailyChallenge::Difficulty::EASY;
    DailyChallenge::State state = DailyChallenge::State::IN_PROGRESS;
    float progressDisplayed = 0;
};
using Challenge = std::variant<BlockChallenge, ScoreChallenge>;
using ChallengeRef = std::shared_ptr<Challenge>;

struct DailyChallengeManager {
    // Three cases stay apart: no value is a list the file lacks or holds as null, an empty vector
    // is a stored list without entries, and a null ChallengeRef is a null entry within the list.
    std::optional<std::vector<ChallengeRef>> dailychallenges;
    nrbf::DateTime lastLogin;
    int32_t loginStreak = 0;
    bool acceptedDailyReward = false;
};

using RewardTable =
    nrbf::OrderedMap<RewardData::RewardGroup, std::optional<std::vector<RewardRef>>>;
using ChallengeTable =
    nrbf::OrderedMap<DailyChallenge::Difficulty, std::optional<std::vector<ChallengeRef>>>;

// ---- progress ---------------------------------------------------------------------------------

// GameState+LevelStats and GameState+TutorialState are the game's own structs.
struct GameState {
    int32_t storyLevel = 0;
    float curMusicVolume = 0;
    float curGameVolume = 0;
    // The qualifier matters: inside this namespace plain GameState names the stored struct, which
    // has no LevelStatsMap. The map types are the game's own, so changing one there changes what
    // is stored here.
    std::optional<pigmora::GameState::LevelStatsMap> levelStats;
    std::optional<pigmora::GameState::NonStoryStatsMap> nonStoryLevelStats;
    std::optional<pigmora::GameState::TutorialStateMap> tutorialState;
    pigmora::GameState::GraphicsQualityLevel graphicsQualityLevel =
        pigmora::GameState::GraphicsQualityLevel::HIGHEST;
    std::optional<std::string> savedLevelData;
    std::optional<std::string> rewardData;
    std::optional<std::string> challengeData;
    bool declinedSignIn = false;
    std::optional<StringSet> announcementsSeen;
    std::shared_ptr<DailyChallengeManager> dailyChallengeManager;
    nrbf::DateTime saveTimeStamp;  // "SaveTimeStamp"
};

struct PlayerEconomyState {
    std::optional<pigmora::PlayerEconomyState::StashMap> powerupStash;
    std::optional<pigmora::PlayerEconomyState::UnlockMap> unlocksAvailable;
    nrbf::DateTime saveTimeStamp;  // "SaveTimeStamp"
    int32_t gold = 0;              // "<Gold>k__BackingField"
};

struct SaveState {
    std::shared_ptr<GameState> gameState;
    std::shared_ptr<PlayerEconomyState> economyState;
};

// ---- level data -------------------------------------------------------------------------------

struct StartingBlock {
    nrbf::Guid guid;
    int32_t x = 0;
    int32_t y = 0;
    CubeColor color = CubeColor::BLUE;
    bool requiredForLevelWin = false;
};

struct BlockGenerationGroup {
    int32_t startHeight = 0;
    int32_t height = 0;
    std::optional<nrbf::Array<CubeColor>> blockColors;
    pigmora::BlockGenerationGroup::BlockPattern pattern =
        pigmora::BlockGenerationGroup::BlockPattern::RANDOM;
    pigmora::BlockGenerationGroup::RequiredPattern requiredPattern =
        pigmora::BlockGenerationGroup::RequiredPattern::ALL;
};

struct BlockGenerator {
    // The list can be null and so can each entry in it. Entries are held by value, so one group
    // listed twice in a file becomes two separate copies here, whereas the shared pointers in
    // LevelGroup can keep such an entry one object.
    std::optional<std::vector<std::optional<BlockGenerationGroup>>> blockGroups;
};

struct WinLoseConditions {
    int32_t score = 0;
    ColorMapRef numMatches;
    ColorMapRef numPoweredMatches;
    ColorMapRef numMatchesToLose;
    int32_t timeLimitSeconds = 0;
    int32_t timeUsedLimit = 0;
    bool clearLevel = false;
    std::optional<std::vector<std::optional<StartingBlock>>> startingBlocks;
    std::shared_ptr<BlockGenerator> blockGenerator;
};

struct LevelImpl {
    std::optional<nrbf::Array<CubeColor>> validSpawnColors;
    std::optional<std::string> startText;
    std::shared_ptr<WinLoseConditions> winLoseConditions;
    std::shared_ptr<WinLoseConditions> twoStarConditions;
    std::shared_ptr<WinLoseConditions> threeStarConditions;
    LevelInterface::SpawnLocation spawnLocation = LevelInterface::SpawnLocation::NORMAL;
    // A file without this member leaves the initializer, so such a level reads as 2.0 and not as
    // zero; changing the default changes how those files read.
    float spawnFrequency = 2.0f;
    bool spawnInOrder = false;
    LevelInterface::SuckerLayout suckerLayout = LevelInterface::SuckerLayout::SIX;
    LevelInterface::Type levelType = LevelInterface::Type::Story;
    bool increaseBlockSpawnFrequencyOverTime = false;
    // References rather than maps by value, since this member and the next may be one object in a
    // file: two pointers to the same map keep that sharing, two maps would lose it.
    ColorMapRef cubeColorToValueMap;
    ColorMapRef defaultColorToValueMap;
    std::optional<std::vector<TutorialId>> tutorialEntries;
    int32_t levelId = 0;  // "<LevelId>k__BackingField"
};

struct LevelGroup {
    std::optional<std::vector<std::shared_ptr<LevelImpl>>> levels;
    std::optional<std::string> groupName;  // "<GroupName>k__BackingField"
    std::optional<std::string> groupId;    // "<GroupId>k__BackingField"
};

using LevelGroupList = std::vector<std::shared_ptr<LevelGroup>>;

}  // namespace pigmora::stored

namespace engine::nrbf {

// Each use supplies the closing semicolon and must stand in engine::nrbf, because it specialises
// that namespace's template. The macro is undefined after the list so that its name does not leak
// into files including this header.
#define PIGMORA_ENUM_NAME(Type, Name)                  \
    template <>                                        \
    struct EnumTraits<Type> {                          \
        static constexpr std::string_view NAME = Name; \
    }
// The string is the stored name, and it may nest differently from the C++ one: CubeColor stands
// directly in pigmora, but its stored name puts it inside CubeScript. Renaming or moving the C++
// enum must leave the string as it is, or existing files no longer match.
PIGMORA_ENUM_NAME(pigmora::CubeColor, "CubeScript+CubeColor");
PIGMORA_ENUM_NAME(pigmora::PowerUps::ID, "PowerUps+ID");
PIGMORA_ENUM_NAME(pigmora::TutorialId, "TutorialFactory+Tutorial");
PIGMORA_ENUM_NAME(pigmora::LevelInterface::Type, "LevelInterface+Type");
PIGMORA_ENUM_NAME(pigmora::LevelInterface::SuckerLayout, "LevelInterface+SuckerLayout");
PIGMORA_ENUM_NAME(pigmora::LevelInterface::SpawnLocation, "LevelInterface+SpawnLocation");
PIGMORA_ENUM_NAME(pigmora::GameState::GraphicsQualityLevel, "GameState+GraphicsQualityLevel");
PIGMORA_ENUM_NAME(pigmora::GameState::TutorialState::State, "GameState+TutorialState+State");
PIGMORA_ENUM_NAME(pigmora::RewardData::RewardGroup, "RewardData+RewardGroup");
PIGMORA_ENUM_NAME(pigmora::DailyChallenge::Difficulty, "DailyChallenge+Difficulty");
PIGMORA_ENUM_NAME(pigmora::DailyChallenge::State, "DailyChallenge+State");
PIGMORA_ENUM_NAME(pigmora::BlockGenerationGroup::BlockPattern, "BlockGenerationGroup+BlockPattern");
PIGMORA_ENUM_NAME(pigmora::BlockGenerationGroup::RequiredPattern,
                  "BlockGenerationGroup+RequiredPattern");
#undef PIGMORA_ENUM_NAME

template <>
struct VariantTraits<pigmora::stored::Reward> {
    // The name of the base type, for places that may hold either alternative. The alternatives
    // have names of their own below, so a record of the second kind is called "PowerupReward" and
    // not this.
    static constexpr std::string_view NAME = "DailyReward";
};
template <>
struct VariantTraits<pigmora::stored::Challenge> {
    static constexpr std::string_view NAME = "DailyChallenge";
};

// Describe is only declared by the macro, so a type added to the list also needs a definition of
// it, or the program fails to link once the type is read or written. The Type argument must have
// no bare comma, which the preprocessor would take as the end of the argument.
#define PIGMORA_RECORD(Type, Name, IsValue)            \
    template <>                                        \
    struct RecordTraits<Type> {                        \
        static constexpr std::string_view NAME = Name; \
        static constexpr bool VALUE_TYPE = IsValue;    \
        static void Describe(Members<Type>& m);        \
    }
// Of the records listed, only this one and the next are value types. A .NET value type cannot be
// null while a class reference can, which is why the structs above hold the others through
// optionals or shared pointers.
PIGMORA_RECORD(pigmora::GameState::LevelStats, "GameState+LevelStats", true);
PIGMORA_RECORD(pigmora::GameState::TutorialState, "GameState+TutorialState", true);
PIGMORA_RECORD(pigmora::stored::GameState, "GameState", false);
PIGMORA_RECORD(pigmora::stored::PlayerEconomyState, "PlayerEconomyState", false);
PIGMORA_RECORD(pigmora::stored::SaveState, "SaveState", false);
PIGMORA_RECORD(pigmora::stored::DailyChallengeManager, "DailyChallengeManager", false);
PIGMORA_RECORD(pigmora::stored::BlockChallenge, "BlockChallenge", false);
PIGMORA_RECORD(pigmora::stored::ScoreChallenge, "ScoreChallenge", false);
PIGMORA_RECORD(pigmora::stored::GoldReward, "GoldReward", false);
PIGMORA_RECORD(pigmora::stored::PowerupReward, "PowerupReward", false);
PIGMORA_RECORD(pigmora::stored::LevelGroup, "LevelGroup", false);
PIGMORA_RECORD(pigmora::stored::LevelImpl, "LevelImpl", false);
PIGMORA_RECORD(pigmora::stored::WinLoseConditions, "WinLoseConditions", false);
PIGMORA_RECORD(pigmora::stored::StartingBlock, "StartingBlock", false);
PIGMORA_RECORD(pigmora::stored::BlockGenerator, "BlockGenerator", false);
PIGMORA_RECORD(pigmora::stored::BlockGenerationGroup, "BlockGenerationGroup", false);
#undef PIGMORA_RECORD

}  // namespace engine::nrbf
