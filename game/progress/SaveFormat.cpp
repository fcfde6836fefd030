/*
 * Translates the game's live objects into plain stored records and back, and lists for each record
 * the members that the serializer handles. Writing converts the live object with a ToStored
 * function and encodes the result; reading decodes a stored record first, returns the error if
 * that fails, and only then builds live objects with FromStored. Conversions that involve rewards
 * or challenges pass one Sharing object along, so that an object referenced from several places
 * stays a single object. Reading also repairs: absent parts get defaults, progress is clamped and
 * unplayable daily challenges are dropped.
 */
#include "game/progress/SaveFormat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/io/Log.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/LevelRecords.h"
#include "game/progress/PlayerEconomyState.h"

// ---- member lists, in the order and under the names the files use ---------------------------

namespace engine::nrbf {

using namespace pigmora;

// The strings are the names in the file and need not match the C++ members. Renaming or reordering
// an entry in any of these lists changes the format, so existing saves would no longer fit it.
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

// Describes the stored struct, not the live GameState. A new persistent field needs an entry here,
// a copy in ToStoredGameState and a copy in FromStored; if one of the two copies is forgotten, the
// value is silently lost between sessions.
void RecordTraits<stored::GameState>::Describe(Members<stored::GameState>& m) {
    using S = stored::GameState;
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

// Gold is registered as the storage of a property, not as an ordinary field, and so has to go
// through AutoProperty. The same holds for GroupName, GroupId and LevelId further down.
void RecordTraits<stored::PlayerEconomyState>::Describe(Members<stored::PlayerEconomyState>& m) {
    using S = stored::PlayerEconomyState;
    m.Add("powerupStash", &S::powerupStash)
        .Add("unlocksAvailable", &S::unlocksAvailable)
        .Add("SaveTimeStamp", &S::saveTimeStamp)
        .AutoProperty("Gold", &S::gold);
}

// Both parts are held by pointer, and either may be null: Write leaves out a part that the save
// state does not have, and ReadSaveState skips it.
void RecordTraits<stored::SaveState>::Describe(Members<stored::SaveState>& m) {
    m.Add("gameState", &stored::SaveState::gameState)
        .Add("economyState", &stored::SaveState::economyState);
}

void RecordTraits<stored::DailyChallengeManager>::Describe(
    Members<stored::DailyChallengeManager>& m) {
    using S = stored::DailyChallengeManager;
    m.Add("dailychallenges", &S::dailychallenges)
        .Add("lastLogin", &S::lastLogin)
        .Add("loginStreak", &S::loginStreak)
        .Add("acceptedDailyReward", &S::acceptedDailyReward);
}

// The prefix in "DailyChallenge+progressDisplayed" belongs to the name: .NET binary serialization
// spells a private field inherited from a base class that way. It must stay even though the stored
// struct has no base to show for it.
void RecordTraits<stored::BlockChallenge>::Describe(Members<stored::BlockChallenge>& m) {
    using S = stored::BlockChallenge;
    m.Add("color", &S::color)
        .Add("isPowered", &S::isPowered)
        .Add("number", &S::number)
        .Add("progress", &S::progress)
        .Add("reward", &S::reward)
        .Add("difficulty", &S::difficulty)
        .Add("state", &S::state)
        .Add("DailyChallenge+progressDisplayed", &S::progressDisplayed);
}

// The same list as for BlockChallenge without color and isPowered; a change to a common member has
// to be made in both.
void RecordTraits<stored::ScoreChallenge>::Describe(Members<stored::ScoreChallenge>& m) {
    using S = stored::ScoreChallenge;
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
    m.Add("levels", &stored::LevelGroup::levels)
        .AutoProperty("GroupName", &stored::LevelGroup::groupName)
        .AutoProperty("GroupId", &stored::LevelGroup::groupId);
}

void RecordTraits<stored::LevelImpl>::Describe(Members<stored::LevelImpl>& m) {
    using S = stored::LevelImpl;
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
    return SaveFormat::ReadStored<Record>(bytes);
}

// ---- rewards and challenges -------------------------------------------------------------------

using Sharing = RecordSharing;

// The live class decides which alternative of the stored variant is made. A new kind of reward
// needs a branch here and one in FromStored, otherwise it is stored as an empty reference and
// lost.
stored::RewardRef ToStored(const std::shared_ptr<DailyReward>& reward, Sharing& sharing) {
    return sharing.Once<stored::Reward>(reward.get(), [&]() -> stored::RewardRef {
        if (const auto* gold = dynamic_cast<const GoldReward*>(reward.get())) {
            return std::make_shared<stored::Reward>(stored::GoldReward{gold->goldAmount});
        }
        if (const auto* p = dynamic_cast<const PowerupReward*>(reward.get())) {
            return std::make_shared<stored::Reward>(stored::PowerupReward{p->powerupId, p->count});
        }
        return nullptr;
    });
}

// The counterpart of ToStored: the same Sharing must be used for everything read from one file, so
// that two references to one stored reward give one live reward.
std::shared_ptr<DailyReward> FromStored(const stored::RewardRef& reward, Sharing& sharing) {
    return sharing.Once<DailyReward>(reward.get(), [&]() -> std::shared_ptr<DailyReward> {
        if (const auto* gold = std::get_if<stored::GoldReward>(reward.get())) {
            return std::make_shared<GoldReward>(gold->goldAmount);
        }
        // Whatever is not gold has to be a power-up here; std::get throws for any other
        // alternative, so a new one must be handled before this line.
        const auto& p = std::get<stored::PowerupReward>(*reward);
        return std::make_shared<PowerupReward>(p.powerupId, p.count);
    });
}

// The reward is converted with the same Sharing as its challenge, which keeps a reward used by two
// challenges a single object in the file.
stored::ChallengeRef ToStored(const std::shared_ptr<DailyChallenge>& challenge, Sharing& sharing) {
    return sharing.Once<stored::Challenge>(challenge.get(), [&]() -> stored::ChallengeRef {
        if (const auto* b = dynamic_cast<const BlockChallenge*>(challenge.get())) {
            // These are positional initializers: their order must follow the member order of the
            // stored struct, and two neighbouring integers swapped by mistake would still compile.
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
            auto made = std::make_shared<BlockChallenge>(b->difficulty, b->color, b->isPowered,
                                                         b->number, FromStored(b->reward, sharing));
            // Progress is kept within 0 ... number: with a number of 10, a stored 12 becomes 10
            // and -3 becomes 0. The inner max matters for a negative number, because std::clamp is
            // undefined when its upper bound is below its lower one; -5 gives the range 0 ... 0.
            made->progress = std::clamp(b->progress, 0, std::max(b->number, 0));
            // The constructor takes neither the progress, the state nor the displayed progress, so
            // all three are put back afterwards; without this a saved challenge would lose how far
            // the player had come.
            made->state = b->state;
            made->SetProgressDisplayed(b->progressDisplayed);
            return made;
        }
        const auto& s = std::get<stored::ScoreChallenge>(*challenge);
        auto made =
            std::make_shared<ScoreChallenge>(s.difficulty, s.number, FromStored(s.reward, sharing));
        made->progress = std::clamp(s.progress, 0, std::max(s.number, 0));
        made->state = s.state;
        made->SetProgressDisplayed(s.progressDisplayed);
        return made;
    });
}

// Keeps the order and yields one entry for each input entry, so positions in the stored list match
// those in the live one.
template <typename List>
std::vector<stored::ChallengeRef> ToStoredList(const List& list, Sharing& sharing) {
    std::vector<stored::ChallengeRef> out;
    for (const auto& c : list) {
        out.push_back(ToStored(c, sharing));
    }
    return out;
}

// ---- progress ---------------------------------------------------------------------------------

std::shared_ptr<stored::DailyChallengeManager> ToStored(const DailyChallengeManager* manager,
                                                        Sharing& sharing) {
    // A missing manager is stored as null; on reading, FromStored for the game state puts a new
    // manager in its place.
    if (manager == nullptr) {
        return nullptr;
    }
    auto out = std::make_shared<stored::DailyChallengeManager>();
    // An unset list stays unset in the file, which is different from a list that is set but empty.
    // Reading keeps the two apart as well.
    if (manager->dailychallenges) {
        out->dailychallenges = ToStoredList(*manager->dailychallenges, sharing);
    }
    out->lastLogin = manager->lastLogin;
    out->loginStreak = manager->loginStreak;
    out->acceptedDailyReward = manager->AcceptedDailyReward();
    return out;
}

std::shared_ptr<DailyChallengeManager> FromStored(const stored::DailyChallengeManager& manager,
                                                  Sharing& sharing) {
    auto out = std::make_shared<DailyChallengeManager>();
    if (manager.dailychallenges) {
        // A damaged or crafted list keeps only what can be played: no challenge twice (it
        // would count every block twice), none that asks for nothing or pays a loss, no more
        // than the view has slots for.
        auto& list = out->dailychallenges.emplace();
        // Counts the non-empty entries seen, including those dropped later, and only serves the
        // log texts. In a list of null, A, B, the log calls A challenge 0 and B challenge 1.
        size_t slot = 0;
        for (const auto& c : *manager.dailychallenges) {
            if (!c) {
                continue;  // an empty slot holds no challenge
            }
            const std::string where = "Progress: daily challenge " + std::to_string(slot++);
            std::shared_ptr<DailyChallenge> made = FromStored(c, sharing);
            // Compares pointers, not contents. This works because the shared conversion gives the
            // same live object for the same stored one; two separate challenges with equal values
            // are both kept.
            if (std::find(list.begin(), list.end(), made) != list.end()) {
                engine::Debug::LogError(where + " is listed twice; kept once");
                continue;
            }
            if (auto st = CheckDailyChallenge(*made, where); !st) {
                engine::Debug::LogError(st.GetError().message + "; left out");
                continue;
            }
            // The limit counts kept challenges only, so one that was refused above does not take a
            // slot away from a good one after it.
            if (list.size() >= static_cast<size_t>(DailyChallengeManager::MAX_CHALLENGE_SLOTS)) {
                engine::Debug::LogError(where + " is past the last slot; left out");
                continue;
            }
            list.push_back(std::move(made));
        }
        // Nothing left of a list that held something: the day is drawn again.
        if (list.empty() && slot > 0) {
            // A list that was empty or held only null entries leaves slot at 0 and stays a set,
            // empty list. One refused challenge on its own makes slot 1 and the list unset.
            out->dailychallenges.reset();
        }
    }
    out->lastLogin = manager.lastLogin;
    out->loginStreak = manager.loginStreak;
    out->SetAcceptedDailyReward(manager.acceptedDailyReward);
    return out;
}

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
    // Only the manager's data is stored. Its listeners are not part of the record and are set up
    // again after reading.
    s.dailyChallengeManager = ToStored(g.dailyChallengeManager.get(), sharing);
    s.saveTimeStamp = g.SaveTimeStamp();
    return s;
}

// A read record's manager listens, as every record in use does.
std::shared_ptr<GameState> FromStored(stored::GameState& s) {
    // One Sharing covers the whole record. The strings and maps are moved out of s below, so the
    // caller must not use them after this call.
    Sharing sharing;
    auto g = std::make_shared<GameState>();
    // Supplies the defaults of a new game for the three members below whose absence must not
    // simply turn into an empty value.
    const GameState fresh;
    g->storyLevel = s.storyLevel;
    g->curMusicVolume = s.curMusicVolume;
    g->curGameVolume = s.curGameVolume;
    // A map that is null in the file becomes an empty one, as the live record has no unset state
    // for it.
    g->levelStats = std::move(s.levelStats).value_or(GameState::LevelStatsMap());
    g->nonStoryLevelStats = std::move(s.nonStoryLevelStats).value_or(GameState::NonStoryStatsMap());
    g->tutorialState = std::move(s.tutorialState).value_or(GameState::TutorialStateMap());
    g->graphicsQualityLevel = s.graphicsQualityLevel;
    g->savedLevelData = std::move(s.savedLevelData).value_or(fresh.savedLevelData);
    g->rewardData = std::move(s.rewardData).value_or(fresh.rewardData);
    g->challengeData = std::move(s.challengeData).value_or(fresh.challengeData);
    g->declinedSignIn = s.declinedSignIn;
    g->announcementsSeen = std::move(s.announcementsSeen).value_or(StringSet());
    // The live record gets a manager either way, which the InitListeners call below depends on,
    // since it dereferences the pointer unconditionally.
    g->dailyChallengeManager = s.dailyChallengeManager
                                   ? FromStored(*s.dailyChallengeManager, sharing)
                                   : std::make_shared<DailyChallengeManager>();
    g->dailyChallengeManager->InitListeners();
    // Takes over the time stored in the file, so that loading a save does not make it look newer
    // than it is.
    g->SetSaveTimestamp(s.saveTimeStamp);
    return g;
}

// The stash and the unlocks are set even when they are empty, so a file written here does not hold
// null for them; FromStored accepts null all the same.
stored::PlayerEconomyState ToStoredEconomy(const PlayerEconomyState& e) {
    stored::PlayerEconomyState s;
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
    // MergeWith takes gold and power-ups from the copy that was saved later, so the record has to
    // carry the time of its file for that comparison to come out right.
    e->SetSaveTimestamp(s.saveTimeStamp);
    return e;
}

// ---- tables -----------------------------------------------------------------------------------

template <typename Key, typename List, typename StoredList, typename Convert>
nrbf::OrderedMap<Key, std::optional<StoredList>> ToStoredTable(
    const nrbf::OrderedMap<Key, List>& table, Convert&& convert) {
    // The stored value type is optional because a file may hold null in place of a list; the lists
    // written here are set even when empty. StoredList appears only in the return type and cannot
    // be deduced, which is why callers spell out the template arguments.
    nrbf::OrderedMap<Key, std::optional<StoredList>> out;
    for (const auto& [key, list] : table) {
        StoredList items;
        for (const auto& item : list) {
            items.push_back(convert(item));
        }
        out.emplace(key, std::move(items));
    }
    return out;
}

// Here it is List that cannot be deduced. Key order and item order are kept, which matters for the
// login schedule, where the position of a reward is its day.
template <typename Key, typename List, typename StoredList, typename Convert>
nrbf::OrderedMap<Key, List> FromStoredTable(
    const nrbf::OrderedMap<Key, std::optional<StoredList>>& table, Convert&& convert) {
    nrbf::OrderedMap<Key, List> out;
    for (const auto& [key, list] : table) {
        List items;
        // A null list keeps its key and becomes an empty list, so the group is still found in the
        // table.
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
    return SaveFormat::WriteStored(record);
}

}  // namespace

// ---- writing ----------------------------------------------------------------------------------

stored::GameState SaveFormat::ToStored(const GameState& gameState) {
    // A new Sharing for each call: identity is preserved within one record, not between records
    // written one after the other.
    Sharing sharing;
    return ToStoredGameState(gameState, sharing);
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const GameState& gameState) {
    return Encode(ToStored(gameState));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const PlayerEconomyState& economyState) {
    return Encode(ToStoredEconomy(economyState));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const SaveState& saveState) {
    // Only the game state needs the Sharing; the economy consists of plain values and maps without
    // references to common objects.
    Sharing sharing;
    stored::SaveState s;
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

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const RewardData::Table& rewardData) {
    // Lives across all groups, so a reward listed in two groups is written as one object and
    // referred to twice.
    Sharing sharing;
    // The qualified name is needed inside this class: SaveFormat::ToStored, which takes a
    // GameState, would otherwise hide the overloads of the namespace.
    return Encode(ToStoredTable<RewardData::RewardGroup, RewardData::RewardList,
                                std::vector<stored::RewardRef>>(
        rewardData, [&](const auto& r) { return pigmora::ToStored(r, sharing); }));
}

engine::Result<SaveFormat::Bytes> SaveFormat::Write(const ChallengeData::Table& challengeData) {
    // Covers the challenges of all difficulties together with their rewards, since each challenge
    // passes it on to the conversion of its reward.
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
    // The decoded record is local and not used again, so FromStored may move its contents out.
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
    // Each part is handed to the merge functions of a new SaveState instead of being assigned. A
    // part that the file lacks leaves that side as the SaveState was constructed.
    if (read->gameState) {
        out.MergeGameState(FromStored(*read->gameState), true);
    }
    if (read->economyState) {
        out.MergeEconomyState(FromStored(*read->economyState));
    }
    return out;
}

engine::Result<RewardData::Table> SaveFormat::ReadRewardData(ByteSpan bytes) {
    auto read = ReadStored<stored::RewardTable>(bytes);
    if (!read) {
        return read.GetError();
    }
    // Reached only after the whole table was decoded, so an error yields no partial table. As in
    // writing, one Sharing spans the groups, and a reward that two groups refer to becomes one
    // live object.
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
    // Must outlive the conversion below, as the lambda captures it by reference; it links both the
    // challenges and the rewards inside them across difficulties.
    Sharing sharing;
    return FromStoredTable<DailyChallenge::Difficulty, ChallengeData::ChallengeList,
                           std::vector<stored::ChallengeRef>>(
        *read, [&](const auto& c) { return FromStored(c, sharing); });
}

}  // namespace pigmora
