/*
 * Translates between the objects the game works with and the records stored in .NET's binary
 * serialization format. Writing first copies an object into plain stored records and then encodes
 * them; reading decodes and checks the records, then builds live objects from them. The member
 * lists tie stored fields to their names in the file and serve both directions. A Sharing map
 * accompanies most conversions so that an object referred to twice is still one object afterwards.
 * Null members get defaults on the way in, and for level data a gap that can't be represented
 * fails the whole read.
 */
#include "game/progress/SaveFormat.h"

#include <cmath>
#include <unordered_map>

#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/PlayerEconomyState.h"

// ---- member lists, in the order and under the names the files use ---------------------------

namespace engine::nrbf {

using namespace pigmora;

// Each entry pairs a name in the file with a C++ field. The field may be renamed freely, but
// changing the text breaks the match with files already written.
void RecordTraits<GameState::LevelStats>::Describe(Members<GameState::LevelStats>& m) {
    using S = GameState::LevelStats;
    m.Add("levelType", &S::levelType)
        .Add("levelNum", &S::levelNum)
        .Add("stars", &S::stars)
        .Add("highScore", &S::highScore)
        .Add("timeRemaining", &S::timeRemaining)
        .Add("timeUsed", &S::timeUsed)
        .Add("suckerLayout", &S::suckerLayout)
        .Add("numAttempts", &S::numAttempts, 1);  // a file without it counts one attempt
}

void RecordTraits<GameState::TutorialState>::Describe(Members<GameState::TutorialState>& m) {
    m.Add("state", &GameState::TutorialState::state).Add("stage", &GameState::TutorialState::stage);
}

// The maps, texts and manager in this record may be null in a file; FromStored replaces such nulls
// when it builds the live GameState.
void RecordTraits<stored::GameState>::Describe(Members<stored::GameState>& m) {
    using S = stored::GameState;
    // Spelling and case belong to the file, as "SaveTimeStamp" shows beside the C++ field
    // saveTimeStamp.
    m.Add("storyLevel", &S::storyLevel)
        .Add("curMusicVolume", &S::curMusicVolume)
        .Add("curGameVolume", &S::curGameVolume)
        .Add("levelStats", &S::levelStats)
        .Add("nonStoryLevelStats", &S::nonStoryLevelStats)
        .Add("tutorialState", &S::tutorialState)
        .Add("graphicsQualityLevel", &S::graphicsQualityLevel)
        .Add("savedLevelData", &S::savedLevelData)
        .Add("rewardData", &S::rewardData)
        .Add("challengeData", &S::challengeData)
        .Add("declinedSignIn", &S::declinedSignIn)
        .Add("announcementsSeen", &S::announcementsSeen)
        .Add("dailyChallengeManager", &S::dailyChallengeManager)
        .Add("SaveTimeStamp", &S::saveTimeStamp);
}

void RecordTraits<stored::PlayerEconomyState>::Describe(Members<stored::PlayerEconomyState>& m) {
    using S = stored::PlayerEconomyState;
    // AutoProperty, unlike Add, is for a field that is the storage of a property; here the
    // property is Gold.
    m.Add("powerupStash", &S::powerupStash)
        .Add("unlocksAvailable", &S::unlocksAvailable)
        .Add("SaveTimeStamp", &S::saveTimeStamp)
        .AutoProperty("Gold", &S::gold);
}

// Either half may be null: Write leaves out a state that isn't there, and ReadSaveState skips it.
void RecordTraits<stored::SaveState>::Describe(Members<stored::SaveState>& m) {
    m.Add("gameState", &stored::SaveState::gameState)
        .Add("economyState", &stored::SaveState::economyState);
}

void RecordTraits<stored::DailyChallengeManager>::Describe(
    Members<stored::DailyChallengeManager>& m) {
    using S = stored::DailyChallengeManager;
    // The list can be null or empty, and the conversions below keep the two apart.
    m.Add("dailychallenges", &S::dailychallenges)
        .Add("lastLogin", &S::lastLogin)
        .Add("loginStreak", &S::loginStreak)
        .Add("acceptedDailyReward", &S::acceptedDailyReward);
}

void RecordTraits<stored::BlockChallenge>::Describe(Members<stored::BlockChallenge>& m) {
    using S = stored::BlockChallenge;
    // The .NET formatter puts the base class's name and a '+' before a private field inherited
    // from it, hence the longer last name. Shortening it would lose the match with the file.
    m.Add("color", &S::color)
        .Add("isPowered", &S::isPowered)
        .Add("number", &S::number)
        .Add("progress", &S::progress)
        .Add("reward", &S::reward)
        .Add("difficulty", &S::difficulty)
        .Add("state", &S::state)
        .Add("DailyChallenge+progressDisplayed", &S::progressDisplayed);
}

void RecordTraits<stored::ScoreChallenge>::Describe(Members<stored::ScoreChallenge>& m) {
    using S = stored::ScoreChallenge;
    // The list of a block challenge without color and isPowered. The shared fields are repeated
    // because each concrete class is described on its own.
    m.Add("number", &S::number)
        .Add("progress", &S::progress)
        .Add("reward", &S::reward)
        .Add("difficulty", &S::difficulty)
        .Add("state", &S::state)
        .Add("DailyChallenge+progressDisplayed", &S::progressDisplayed);
}

void RecordTraits<stored::GoldReward>::Describe(Members<stored::GoldReward>& m) {
    m.Add("goldAmount", &stored::GoldReward::goldAmount);
}

void RecordTraits<stored::PowerupReward>::Describe(Members<stored::PowerupReward>& m) {
    m.Add("powerupId", &stored::PowerupReward::powerupId)
        .Add("count", &stored::PowerupReward::count);
}

void RecordTraits<stored::LevelGroup>::Describe(Members<stored::LevelGroup>& m) {
    // The two properties follow the plain field, in the file's order rather than sorted by name.
    m.Add("levels", &stored::LevelGroup::levels)
        .AutoProperty("GroupName", &stored::LevelGroup::groupName)
        .AutoProperty("GroupId", &stored::LevelGroup::groupId);
}

void RecordTraits<stored::LevelImpl>::Describe(Members<stored::LevelImpl>& m) {
    using S = stored::LevelImpl;
    // Conditions are references to records of their own, so several levels, or several members of
    // one level, can point at the same one.
    m.Add("validSpawnColors", &S::validSpawnColors)
        .Add("startText", &S::startText)
        .Add("winLoseConditions", &S::winLoseConditions)
        .Add("twoStarConditions", &S::twoStarConditions)
        .Add("threeStarConditions", &S::threeStarConditions)
        .Add("spawnLocation", &S::spawnLocation)
        .Add("spawnFrequency", &S::spawnFrequency)
        .Add("spawnInOrder", &S::spawnInOrder)
        .Add("suckerLayout", &S::suckerLayout)
        .Add("levelType", &S::levelType)
        .Add("increaseBlockSpawnFrequencyOverTime", &S::increaseBlockSpawnFrequencyOverTime)
        .Add("cubeColorToValueMap", &S::cubeColorToValueMap)
        .Add("defaultColorToValueMap", &S::defaultColorToValueMap)
        .Add("tutorialEntries", &S::tutorialEntries)
        .AutoProperty("LevelId", &S::levelId);
}

void RecordTraits<stored::WinLoseConditions>::Describe(Members<stored::WinLoseConditions>& m) {
    using S = stored::WinLoseConditions;
    // The three match counts can be null in a file, and the reader then keeps the values of a new
    // WinLoseConditions.
    m.Add("score", &S::score)
        .Add("numMatches", &S::numMatches)
        .Add("numPoweredMatches", &S::numPoweredMatches)
        .Add("numMatchesToLose", &S::numMatchesToLose)
        .Add("timeLimitSeconds", &S::timeLimitSeconds)
        .Add("timeUsedLimit", &S::timeUsedLimit)
        .Add("clearLevel", &S::clearLevel)
        .Add("startingBlocks", &S::startingBlocks)
        .Add("blockGenerator", &S::blockGenerator);
}

void RecordTraits<stored::StartingBlock>::Describe(Members<stored::StartingBlock>& m) {
    using S = stored::StartingBlock;
    // The guid is in the file's byte order here; ToStoredGuid and FromStoredGuid convert it.
    m.Add("guid", &S::guid)
        .Add("x", &S::x)
        .Add("y", &S::y)
        .Add("color", &S::color)
        .Add("requiredForLevelWin", &S::requiredForLevelWin);
}

void RecordTraits<stored::BlockGenerator>::Describe(Members<stored::BlockGenerator>& m) {
    m.Add("blockGroups", &stored::BlockGenerator::blockGroups);
}

void RecordTraits<stored::BlockGenerationGroup>::Describe(
    Members<stored::BlockGenerationGroup>& m) {
    using S = stored::BlockGenerationGroup;
    m.Add("startHeight", &S::startHeight)
        .Add("height", &S::height)
        .Add("blockColors", &S::blockColors)
        .Add("pattern", &S::pattern)
        .Add("requiredPattern", &S::requiredPattern);
}

}  // namespace engine::nrbf

namespace pigmora {
namespace {

namespace nrbf = engine::nrbf;

template <typename Record>
engine::Result<Record> ReadStored(std::span<const uint8_t> bytes) {
    // Decodes the bytes as the given record type and turns the decoder's error into the engine's,
    // so that callers handle one kind of error.
    auto read = nrbf::ReadRecord<Record>(bytes);
    if (!read) {
        return engine::MakeError(read.GetError().Describe());
    }
    // The explicit move is needed because `*read` is not a plain local variable and would
    // otherwise be copied.
    return std::move(*read);
}

// The 16-byte form of a GUID in the file (.NET's: the first three fields little-endian) and
// in memory (the order of its text).
nrbf::Guid ToStoredGuid(const engine::Guid& g) {
    nrbf::Guid out;
    const auto& b = g.bytes;
    // Reverses the first field of four bytes and the next two of two bytes each, and copies the
    // last eight. 00112233-4455-6677-8899-aabbccddeeff is 00 11 22 33 44 55 66 77 in memory at
    // first and 33 22 11 00 55 44 77 66 in the file; 88 to ff stay put.
    out.bytes = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                 b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    return out;
}
engine::Guid FromStoredGuid(const nrbf::Guid& g) {
    engine::Guid out;
    const auto& b = g.bytes;
    // The same index list as in ToStoredGuid, since reversing the fields twice restores them.
    out.bytes = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                 b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    return out;
}

template <typename T>
nrbf::Array<T> ToArray(const std::vector<T>& v) {
    // An empty vector gives an empty array, not a null one.
    return nrbf::Array<T>(v.begin(), v.end());
}

// ---- rewards and challenges -------------------------------------------------------------------

// Keeps objects shared in both directions: one stored record per object and back.
struct Sharing {
    // From the address of a source object to what was made of it. Sources must stay alive while
    // the map is in use, or a new object at a reused address would be taken for the old one. The
    // shared_ptr<void> still destroys its object by the right type.
    std::unordered_map<const void*, std::shared_ptr<void>> seen;

    // Returns the object made for `from` earlier, or calls `make` and remembers the result. The
    // cast back is unchecked, so one address must be asked for with the same To throughout one
    // Sharing.
    template <typename To, typename From, typename Make>
    std::shared_ptr<To> Once(const From* from, Make&& make) {
        if (from == nullptr) {
            return nullptr;
        }
        auto it = seen.find(from);
        if (it != seen.end()) {
            return std::static_pointer_cast<To>(it->second);
        }
        // Held as To before it goes into the map. A pointer to a derived class stored as void and
        // cast back to its base could point to the wrong place.
        std::shared_ptr<To> made = make();
        // Entered only after `make` returns, and through a new lookup, because nested conversions
        // may have added entries meanwhile. An object must therefore not lead back to itself,
        // which would recurse without end.
        seen.emplace(from, made);
        return made;
    }
};

// Picks the stored kind by the reward's runtime type. Two challenges holding the same reward
// object get the same record, provided they are converted with the same Sharing.
stored::RewardRef ToStored(const std::shared_ptr<DailyReward>& reward, Sharing& sharing) {
    return sharing.Once<stored::Reward>(reward.get(), [&]() -> stored::RewardRef {
        if (const auto* gold = dynamic_cast<const GoldReward*>(reward.get())) {
            return std::make_shared<stored::Reward>(stored::GoldReward{gold->goldAmount});
        }
        if (const auto* p = dynamic_cast<const PowerupReward*>(reward.get())) {
            return std::make_shared<stored::Reward>(stored::PowerupReward{p->powerupId, p->count});
        }
        // A reward of another class has no stored form and becomes a null reference, so a new
        // class needs a branch here and one in FromStored.
        return nullptr;
    });
}

std::shared_ptr<DailyReward> FromStored(const stored::RewardRef& reward, Sharing& sharing) {
    return sharing.Once<DailyReward>(reward.get(), [&]() -> std::shared_ptr<DailyReward> {
        if (const auto* gold = std::get_if<stored::GoldReward>(reward.get())) {
            return std::make_shared<GoldReward>(gold->goldAmount);
        }
        // What isn't gold has to be a power-up: std::get throws if the variant holds something
        // else.
        const auto& p = std::get<stored::PowerupReward>(*reward);
        return std::make_shared<PowerupReward>(p.powerupId, p.count);
    });
}

stored::ChallengeRef ToStored(const std::shared_ptr<DailyChallenge>& challenge, Sharing& sharing) {
    // The reward is converted inside with the same Sharing, which keeps a reward common to several
    // challenges common in the file too.
    return sharing.Once<stored::Challenge>(challenge.get(), [&]() -> stored::ChallengeRef {
        if (const auto* b = dynamic_cast<const BlockChallenge*>(challenge.get())) {
            // The values are matched to fields by position, so their order must follow the stored
            // struct; swapping number and progress, for example, could still compile.
            return std::make_shared<stored::Challenge>(stored::BlockChallenge{
                b->color, b->isPowered, b->number, b->progress, ToStored(b->reward, sharing),
                b->difficulty, b->state, b->ProgressDisplayed()});
        }
        if (const auto* s = dynamic_cast<const ScoreChallenge*>(challenge.get())) {
            return std::make_shared<stored::Challenge>(
                stored::ScoreChallenge{s->number, s->progress, ToStored(s->reward, sharing),
                                       s->difficulty, s->state, s->ProgressDisplayed()});
        }
        return nullptr;
    });
}

std::shared_ptr<DailyChallenge> FromStored(const stored::ChallengeRef& challenge,
                                           Sharing& sharing) {
    return sharing.Once<DailyChallenge>(challenge.get(), [&]() -> std::shared_ptr<DailyChallenge> {
        if (const auto* b = std::get_if<stored::BlockChallenge>(challenge.get())) {
            // The constructor takes what defines the challenge. How far the player has come is set
            // afterwards, over whatever the constructor started with.
            auto made = std::make_shared<BlockChallenge>(b->difficulty, b->color, b->isPowered,
                                                         b->number, FromStored(b->reward, sharing));
            made->progress = b->progress;
            made->state = b->state;
            made->SetProgressDisplayed(b->progressDisplayed);
            return made;
        }
        // As with rewards, the last alternative is taken without a test, so a third kind of
        // challenge needs its own branch above.
        const auto& s = std::get<stored::ScoreChallenge>(*challenge);
        auto made =
            std::make_shared<ScoreChallenge>(s.difficulty, s.number, FromStored(s.reward, sharing));
        made->progress = s.progress;
        made->state = s.state;
        made->SetProgressDisplayed(s.progressDisplayed);
        return made;
    });
}

template <typename List>
std::vector<stored::ChallengeRef> ToStoredList(const List& list, Sharing& sharing) {
    // A null challenge keeps its place as a null slot, so positions in the stored list equal those
    // in the source.
    std::vector<stored::ChallengeRef> out;
    for (const auto& c : list) {
        out.push_back(ToStored(c, sharing));
    }
    return out;
}

// ---- progress ---------------------------------------------------------------------------------

std::shared_ptr<stored::DailyChallengeManager> ToStored(const DailyChallengeManager* manager,
                                                        Sharing& sharing) {
    if (manager == nullptr) {
        return nullptr;
    }
    auto out = std::make_shared<stored::DailyChallengeManager>();
    // No list stays no list, while an empty one is written as empty.
    if (manager->dailychallenges) {
        out->dailychallenges = ToStoredList(*manager->dailychallenges, sharing);
    }
    out->lastLogin = manager->lastLogin;
    out->loginStreak = manager->loginStreak;
    // Kept behind an accessor, unlike the fields above, and restored through
    // SetAcceptedDailyReward.
    out->acceptedDailyReward = manager->AcceptedDailyReward();
    return out;
}

std::shared_ptr<DailyChallengeManager> FromStored(const stored::DailyChallengeManager& manager,
                                                  Sharing& sharing) {
    auto out = std::make_shared<DailyChallengeManager>();
    if (manager.dailychallenges) {
        // Created before the loop, so a file with an empty list, or one with nothing but empty
        // slots, yields an empty list instead of none.
        out->dailychallenges.emplace();
        for (const auto& c : *manager.dailychallenges) {
            if (c) {  // an empty slot holds no challenge
                out->dailychallenges->push_back(FromStored(c, sharing));
            }
        }
    }
    out->lastLogin = manager.lastLogin;
    out->loginStreak = manager.loginStreak;
    out->SetAcceptedDailyReward(manager.acceptedDailyReward);
    return out;
}

// The Sharing comes from the caller, so that a SaveState can convert all it holds with one map.
stored::GameState ToStoredGameState(const GameState& g, Sharing& sharing) {
    stored::GameState s;
    s.storyLevel = g.storyLevel;
    s.curMusicVolume = g.curMusicVolume;
    s.curGameVolume = g.curGameVolume;
    s.levelStats = g.levelStats;
    s.nonStoryLevelStats = g.nonStoryLevelStats;
    s.tutorialState = g.tutorialState;
    s.graphicsQualityLevel = g.graphicsQualityLevel;
    s.savedLevelData = g.savedLevelData;
    s.rewardData = g.rewardData;
    s.challengeData = g.challengeData;
    s.declinedSignIn = g.declinedSignIn;
    s.announcementsSeen = g.announcementsSeen;
    // The one member that is converted here rather than assigned; the challenges inside it may
    // share rewards.
    s.dailyChallengeManager = ToStored(g.dailyChallengeManager.get(), sharing);
    s.saveTimeStamp = g.SaveTimeStamp();
    return s;
}

// A read record's manager listens, as every record in use does.
std::shared_ptr<GameState> FromStored(stored::GameState& s) {
    Sharing sharing;
    auto g = std::make_shared<GameState>();
    // Source of the default texts for members that are null in the file.
    const GameState fresh;
    g->storyLevel = s.storyLevel;
    g->curMusicVolume = s.curMusicVolume;
    g->curGameVolume = s.curGameVolume;
    // Moves the contents out of `s`, which is why it isn't const and must not be used afterwards.
    // A null map becomes an empty one.
    g->levelStats = std::move(s.levelStats).value_or(GameState::LevelStatsMap());
    g->nonStoryLevelStats = std::move(s.nonStoryLevelStats).value_or(GameState::NonStoryStatsMap());
    g->tutorialState = std::move(s.tutorialState).value_or(GameState::TutorialStateMap());
    g->graphicsQualityLevel = s.graphicsQualityLevel;
    // For these three texts a null means the value of a new GameState, not an empty text.
    g->savedLevelData = std::move(s.savedLevelData).value_or(fresh.savedLevelData);
    g->rewardData = std::move(s.rewardData).value_or(fresh.rewardData);
    g->challengeData = std::move(s.challengeData).value_or(fresh.challengeData);
    g->declinedSignIn = s.declinedSignIn;
    g->announcementsSeen = std::move(s.announcementsSeen).value_or(StringSet());
    // The live record gets a manager even when the file has none, so the call below needs no test.
    g->dailyChallengeManager = s.dailyChallengeManager
                                   ? FromStored(*s.dailyChallengeManager, sharing)
                                   : std::make_shared<DailyChallengeManager>();
    g->dailyChallengeManager->InitListeners();
    // Restores the time in the file. The overload without an argument would stamp the record with
    // the moment of loading instead.
    g->SetSaveTimestamp(s.saveTimeStamp);
    return g;
}

stored::PlayerEconomyState ToStoredEconomy(const PlayerEconomyState& e) {
    stored::PlayerEconomyState s;
    // Gold, stash and unlocks hold no shared objects, so this conversion works without a Sharing.
    s.powerupStash = e.PowerupStash();
    s.unlocksAvailable = e.UnlocksAvailable();
    s.saveTimeStamp = e.SaveTimeStamp();
    s.gold = e.Gold();
    return s;
}

std::shared_ptr<PlayerEconomyState> FromStored(stored::PlayerEconomyState& s) {
    auto e = std::make_shared<PlayerEconomyState>(
        s.gold, std::move(s.powerupStash).value_or(PlayerEconomyState::StashMap()),
        std::move(s.unlocksAvailable).value_or(PlayerEconomyState::UnlockMap()));
    // Without this the record would keep DateTimes::MinValue(), and MergeWith would rank it as
    // older than a copy saved at a real time.
    e->SetSaveTimestamp(s.saveTimeStamp);
    return e;
}

// ---- level data -------------------------------------------------------------------------------

std::shared_ptr<stored::BlockGenerator> ToStored(const BlockGenerator* generator,
                                                 Sharing& sharing) {
    return sharing.Once<stored::BlockGenerator>(generator, [&] {
        auto out = std::make_shared<stored::BlockGenerator>();
        // Created even when there are no bands, so the file holds an empty list and not a null.
        out->blockGroups.emplace();
        for (const BlockGenerationGroup& g : generator->blockGroups) {
            // Filled by position, like the challenges; the colors are copied into the array type
            // of the file format.
            out->blockGroups->push_back(stored::BlockGenerationGroup{
                g.startHeight, g.height, ToArray(g.blockColors), g.pattern, g.requiredPattern});
        }
        return out;
    });
}

std::shared_ptr<stored::WinLoseConditions> ToStored(const WinLoseConditions* c, Sharing& sharing) {
    // A level whose star conditions are the same object as its win conditions stores one record
    // with several references to it.
    return sharing.Once<stored::WinLoseConditions>(c, [&] {
        auto out = std::make_shared<stored::WinLoseConditions>();
        out->score = c->score;
        out->numMatches = c->numMatches;
        out->numPoweredMatches = c->numPoweredMatches;
        out->numMatchesToLose = c->numMatchesToLose;
        out->timeLimitSeconds = c->timeLimitSeconds;
        out->timeUsedLimit = c->timeUsedLimit;
        out->clearLevel = c->clearLevel;
        // As with the bands, no starting blocks is written as an empty list.
        out->startingBlocks.emplace();
        for (const StartingBlock& b : c->startingBlocks) {
            // The guid has to go through ToStoredGuid; copying its bytes directly would change the
            // first three fields for a reader of the file.
            out->startingBlocks->push_back(stored::StartingBlock{ToStoredGuid(b.guid), b.x, b.y,
                                                                 b.color, b.requiredForLevelWin});
        }
        out->blockGenerator = ToStored(c->GetBlockGenerator().get(), sharing);
        return out;
    });
}

std::shared_ptr<stored::LevelImpl> ToStored(const LevelImpl* level, Sharing& sharing) {
    return sharing.Once<stored::LevelImpl>(level, [&] {
        auto out = std::make_shared<stored::LevelImpl>();
        // A level without its own color list stays without one in the file.
        if (level->validSpawnColors) {
            out->validSpawnColors = ToArray(*level->validSpawnColors);
        }
        out->startText = level->startText;
        out->winLoseConditions = ToStored(level->winLoseConditions.get(), sharing);
        // The members themselves: reading the star properties would make their defaults.
        out->twoStarConditions = ToStored(level->twoStarConditions.get(), sharing);
        out->threeStarConditions = ToStored(level->threeStarConditions.get(), sharing);
        out->spawnLocation = level->spawnLocation;
        out->spawnFrequency = level->spawnFrequency;
        out->spawnInOrder = level->spawnInOrder;
        out->suckerLayout = level->suckerLayout;
        out->levelType = level->levelType;
        out->increaseBlockSpawnFrequencyOverTime = level->increaseBlockSpawnFrequencyOverTime;
        out->cubeColorToValueMap = level->cubeColorToValueMap;
        out->defaultColorToValueMap = level->defaultColorToValueMap;
        out->tutorialEntries = level->tutorialEntries;
        out->levelId = level->LevelId();
        return out;
    });
}

// Reading level records: a null member takes the value a new record has; what cannot be
// represented (an empty slot in a list of blocks or bands) is an error.
struct LevelReader {
    // Shared by all levels read with this reader, so conditions or generators used by several of
    // them are built once.
    Sharing sharing;
    // The first problem met. Once it is set, what the reader has built is incomplete and must be
    // thrown away.
    std::string error;

    // Null gives null. A missing band list leaves the new generator's bands as they are.
    std::shared_ptr<BlockGenerator> Generator(const stored::BlockGenerator* s) {
        return sharing.Once<BlockGenerator>(s, [&] {
            auto out = std::make_shared<BlockGenerator>();
            if (s->blockGroups) {
                for (size_t i = 0; i < s->blockGroups->size(); ++i) {
                    const auto& g = (*s->blockGroups)[i];
                    if (!g) {
                        // Counted from 0, so a null in the second place is reported as band 1.
                        // Reading goes on, but the error recorded here makes ReadLevelData refuse
                        // the result.
                        Fail("band " + std::to_string(i) + " of a block generator is missing");
                        continue;
                    }
                    ColorArray colors;
                    // A band whose colors are null in the file gets an empty color list.
                    if (g->blockColors) {
                        colors.assign(g->blockColors->begin(), g->blockColors->end());
                    }
                    out->blockGroups.emplace_back(g->startHeight, g->height, std::move(colors),
                                                  g->pattern, g->requiredPattern);
                }
            }
            return out;
        });
    }

    std::shared_ptr<WinLoseConditions> Conditions(const stored::WinLoseConditions* s) {
        return sharing.Once<WinLoseConditions>(s, [&] {
            auto out = std::make_shared<WinLoseConditions>();
            out->score = s->score;
            // A null count must not overwrite what the constructor set. The score and the time
            // limits, by contrast, are taken as they are.
            if (s->numMatches) {
                out->numMatches = s->numMatches;
            }
            if (s->numPoweredMatches) {
                out->numPoweredMatches = s->numPoweredMatches;
            }
            if (s->numMatchesToLose) {
                out->numMatchesToLose = s->numMatchesToLose;
            }
            out->timeLimitSeconds = s->timeLimitSeconds;
            out->timeUsedLimit = s->timeUsedLimit;
            out->clearLevel = s->clearLevel;
            if (s->startingBlocks) {
                for (size_t i = 0; i < s->startingBlocks->size(); ++i) {
                    // Blocks are held by reference in the file but by value in the game, so a null
                    // slot has no counterpart and counts as an error.
                    const auto& b = (*s->startingBlocks)[i];
                    if (!b) {
                        Fail("starting block " + std::to_string(i) + " is missing");
                        continue;
                    }
                    StartingBlock block;
                    // Back to the byte order of the text form, the reverse of the step taken when
                    // writing.
                    block.guid = FromStoredGuid(b->guid);
                    block.x = b->x;
                    block.y = b->y;
                    block.color = b->color;
                    block.requiredForLevelWin = b->requiredForLevelWin;
                    out->startingBlocks.push_back(block);
                }
            }
            // Called with null, too, when the file names no generator.
            out->SetBlockGenerator(Generator(s->blockGenerator.get()));
            return out;
        });
    }

    std::shared_ptr<LevelImpl> Level(const stored::LevelImpl* s) {
        return sharing.Once<LevelImpl>(s, [&] {
            auto out = std::make_shared<LevelImpl>();
            if (s->validSpawnColors) {
                // A new list for each level, copied from the record, so changing one level's
                // colors doesn't touch another's.
                out->validSpawnColors = std::make_shared<ColorArray>(s->validSpawnColors->begin(),
                                                                     s->validSpawnColors->end());
            }
            out->startText = s->startText;
            out->winLoseConditions = Conditions(s->winLoseConditions.get());
            // Missing star conditions stay null here rather than being filled in, which matches
            // how they are written.
            out->twoStarConditions = Conditions(s->twoStarConditions.get());
            out->threeStarConditions = Conditions(s->threeStarConditions.get());
            out->spawnLocation = s->spawnLocation;
            out->spawnFrequency = s->spawnFrequency;
            out->spawnInOrder = s->spawnInOrder;
            out->suckerLayout = s->suckerLayout;
            out->levelType = s->levelType;
            out->increaseBlockSpawnFrequencyOverTime = s->increaseBlockSpawnFrequencyOverTime;
            // Settled before cubeColorToValueMap, which falls back on it. A null in the file keeps
            // the map a new level starts with.
            if (s->defaultColorToValueMap) {
                out->defaultColorToValueMap = s->defaultColorToValueMap;
            }
            // Without points of its own a level counts the default points, as a new one does.
            out->cubeColorToValueMap =
                s->cubeColorToValueMap ? s->cubeColorToValueMap : out->defaultColorToValueMap;
            if (s->tutorialEntries) {
                out->tutorialEntries = *s->tutorialEntries;
            }
            out->SetLevelId(s->levelId);
            return out;
        });
    }

    void Fail(std::string why) {
        // Later problems are dropped, so the message names the first gap in reading order.
        if (error.empty()) {
            error = std::move(why);
        }
    }
};

// ---- tables -----------------------------------------------------------------------------------

template <typename Key, typename List, typename StoredList, typename Convert>
nrbf::OrderedMap<Key, std::optional<StoredList>> ToStoredTable(
    const nrbf::OrderedMap<Key, List>& table, Convert&& convert) {
    // The lists are optional because a file may hold a null one; those made here always have a
    // value, even when empty.
    nrbf::OrderedMap<Key, std::optional<StoredList>> out;
    for (const auto& [key, list] : table) {
        StoredList items;
        for (const auto& item : list) {
            // Null items go to the converter as well, which answers null for them, so no position
            // is lost.
            items.push_back(convert(item));
        }
        out.emplace(key, std::move(items));
    }
    return out;
}

template <typename Key, typename List, typename StoredList, typename Convert>
nrbf::OrderedMap<Key, List> FromStoredTable(
    const nrbf::OrderedMap<Key, std::optional<StoredList>>& table, Convert&& convert) {
    nrbf::OrderedMap<Key, List> out;
    for (const auto& [key, list] : table) {
        List items;
        // A null list becomes an empty one under its key. For rewards, RewardData::Get treats that
        // like a missing group and loads again.
        if (list) {
            for (const auto& item : *list) {
                items.push_back(item ? convert(item) : nullptr);  // the check refuses empty slots
            }
        }
        out.emplace(key, std::move(items));
    }
    return out;
}

template <typename Record>
engine::Result<SaveFormat::Bytes> Encode(const Record& record) {
    // The common last step of the Write overloads: they differ only in the record they build.
    return SaveFormat::WriteStored(record);
}

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

stored::GameState SaveFormat::ToStored(const GameState& gameState) {
    // A new map for each call, since the addresses in it mean nothing once the source objects are
    // gone.
    Sharing sharing;
    return ToStoredGameState(gameState, sharing);
}

stored::LevelGroupList SaveFormat::ToStored(const LevelFactory::GroupList& levelData) {
    // One map for all groups, so a level listed in two of them is written once and referred to
    // twice.
    Sharing sharing;
    stored::LevelGroupList out;
    for (const auto& group : levelData) {
        // A null group becomes a null slot, because Once answers null without calling the lambda.
        out.push_back(sharing.Once<stored::LevelGroup>(group.get(), [&] {
            auto g = std::make_shared<stored::LevelGroup>();
            g->levels.emplace();
            for (const auto& level : group->GetLevels()) {
                // The namespace has to be named: inside a member function, plain ToStored finds
                // the class's own overloads and hides the ones for levels.
                g->levels->push_back(pigmora::ToStored(level.get(), sharing));
            }
            g->groupName = group->GroupName();
            g->groupId = group->GroupId();
            return g;
        }));
    }
    return out;
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const GameState& gameState) {
    return Encode(ToStored(gameState));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const PlayerEconomyState& economyState) {
    return Encode(ToStoredEconomy(economyState));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const SaveState& saveState) {
    Sharing sharing;
    stored::SaveState s;
    // A state that is absent stays a null reference in the file, which a reader can tell from a
    // state with default values.
    if (saveState.gameState) {
        s.gameState =
            std::make_shared<stored::GameState>(ToStoredGameState(*saveState.gameState, sharing));
    }
    if (saveState.EconomyState()) {
        s.economyState = std::make_shared<stored::PlayerEconomyState>(
            ToStoredEconomy(*saveState.EconomyState()));
    }
    return Encode(s);
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const LevelFactory::GroupList& levelData) {
    return Encode(ToStored(levelData));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const RewardData::Table& rewardData) {
    // Spans the groups, so a reward that sits in both LOW and DAILY is one record with two
    // references.
    Sharing sharing;
    return Encode(ToStoredTable<RewardData::RewardGroup, RewardData::RewardList,
                                std::vector<stored::RewardRef>>(
        rewardData, [&](const auto& r) { return pigmora::ToStored(r, sharing); }));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const ChallengeData::Table& challengeData) {
    // Covers both the challenges and the rewards inside them, as the converter passes it on.
    Sharing sharing;
    return Encode(ToStoredTable<DailyChallenge::Difficulty, ChallengeData::ChallengeList,
                                std::vector<stored::ChallengeRef>>(
        challengeData, [&](const auto& c) { return pigmora::ToStored(c, sharing); }));
}

// ---- reading ----------------------------------------------------------------------------------

engine::Result<std::shared_ptr<GameState>> SaveFormat::ReadGameState(ByteSpan bytes) {
    auto read = ReadStored<stored::GameState>(bytes);
    if (!read) {
        return read.GetError();
    }
    // Takes the maps and texts out of the decoded record, which isn't used again.
    return FromStored(*read);
}

engine::Result<std::shared_ptr<PlayerEconomyState>> SaveFormat::ReadEconomyState(ByteSpan bytes) {
    auto read = ReadStored<stored::PlayerEconomyState>(bytes);
    if (!read) {
        return read.GetError();
    }
    return FromStored(*read);
}

engine::Result<SaveState> SaveFormat::ReadSaveState(ByteSpan bytes) {
    auto read = ReadStored<stored::SaveState>(bytes);
    if (!read) {
        return read.GetError();
    }
    SaveState out;
    // Each half goes in by the SaveState's merge method, and a null half is skipped, leaving what
    // a new SaveState has there.
    if (read->gameState) {
        out.MergeGameState(FromStored(*read->gameState), true);
    }
    if (read->economyState) {
        out.MergeEconomyState(FromStored(*read->economyState));
    }
    return out;
}

engine::Result<LevelFactory::GroupList> SaveFormat::ReadLevelData(ByteSpan bytes) {
    auto read = ReadStored<stored::LevelGroupList>(bytes);
    if (!read) {
        return read.GetError();
    }
    // One reader for the whole file: it keeps levels shared between groups shared and collects an
    // error from any depth.
    LevelReader reader;
    LevelFactory::GroupList out;
    for (const auto& s : *read) {
        out.push_back(reader.sharing.Once<LevelGroup>(s.get(), [&] {
            auto g = std::make_shared<LevelGroup>();
            if (s->levels) {
                for (const auto& level : *s->levels) {
                    // A null level slot is passed on as a null level, unlike a missing block or
                    // band, which is an error.
                    g->levels.push_back(reader.Level(level.get()));
                }
            }
            g->SetGroupName(s->groupName.value_or(""));
            g->SetGroupId(s->groupId.value_or(""));
            return g;
        }));
    }
    // Tested after the loop because Fail doesn't stop the reading. If the third starting block of
    // some conditions is null, the caller gets "starting block 2 is missing" and no levels at all.
    if (!reader.error.empty()) {
        return engine::MakeError(reader.error);
    }
    return out;
}

engine::Result<RewardData::Table> SaveFormat::ReadRewardData(ByteSpan bytes) {
    auto read = ReadStored<stored::RewardTable>(bytes);
    if (!read) {
        return read.GetError();
    }
    // Its keys are addresses of records owned by `read`, which lives until the table is built.
    Sharing sharing;
    return FromStoredTable<RewardData::RewardGroup, RewardData::RewardList,
                           std::vector<stored::RewardRef>>(
        *read, [&](const auto& r) { return FromStored(r, sharing); });
}

engine::Result<ChallengeData::Table> SaveFormat::ReadChallengeData(ByteSpan bytes) {
    auto read = ReadStored<stored::ChallengeTable>(bytes);
    if (!read) {
        return read.GetError();
    }
    // Two difficulties that refer to the same challenge record get the same live challenge, so
    // progress made on it shows in both lists.
    Sharing sharing;
    return FromStoredTable<DailyChallenge::Difficulty, ChallengeData::ChallengeList,
                           std::vector<stored::ChallengeRef>>(
        *read, [&](const auto& c) { return FromStored(c, sharing); });
}

}  // namespace pigmora
