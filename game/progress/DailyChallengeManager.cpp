/*
 * Keeps a player's set of challenges for the calendar day and moves it forward as the game is
 * played. Initialize compares the stored day with today, settles the login streak and has
 * SetDailyChallenges draw from the catalogue by difficulty, with a generator seeded from the run
 * and the day. The event handlers then pass cleared blocks and points to the challenges in the
 * list, and one handler may redraw a list that was drawn before remote values arrived. The stored
 * day has to be set before a draw, since the seed is made from it.
 */
#include "game/progress/DailyChallengeManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/core/BlockFacts.h"
#include "game/core/ListHelpers.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ServicesManager.h"

namespace pigmora {
namespace {

using Difficulty = DailyChallenge::Difficulty;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Reads the text piece by piece between commas, and one bad piece rejects the whole list. "18, 36"
// gives 18 and 36, while "18,,36", "18," and an empty text give nothing, because each has an empty
// piece.
std::optional<std::vector<int32_t>> ParseJumps(std::string_view text) {
    std::vector<int32_t> jumps;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view piece = Trim(text.substr(0, comma));
        int32_t value = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // from_chars stops without an error at the first character that is no digit, so the end
        // has to be compared too; otherwise "36x" would read as 36. A number too large for 32 bits
        // is refused through ec.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) {
            return std::nullopt;
        }
        jumps.push_back(value);
        if (comma == std::string_view::npos) {
            return jumps;
        }
        text.remove_prefix(comma + 1);
    }
}

// Clamps in 64 bits before narrowing, so an oversized setting becomes the upper bound instead of
// wrapping: with bounds 0 and 6, 4294967297 gives 6, not 1.
int32_t ConfiguredInt(std::string_view key, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(ServicesManager::GetLong(key), low, high));
}

// Without a game state the level counts as 0, which leaves only the three starting colours.
int32_t StoryLevel() {
    const GameState* gameState = Globals::GameState();
    return gameState != nullptr ? gameState->storyLevel : 0;
}

}  // namespace

bool SameChallenge(const DailyChallenge& a, const DailyChallenge& b) {
    if (a.difficulty != b.difficulty || a.Target() != b.Target()) {
        return false;
    }
    const auto* blockA = dynamic_cast<const BlockChallenge*>(&a);
    const auto* blockB = dynamic_cast<const BlockChallenge*>(&b);
    if (blockA == nullptr || blockB == nullptr) {
        // At least one pointer is null here, so they are equal only when neither challenge is a
        // block challenge; such a pair matches on difficulty and target alone.
        return blockA == blockB;
    }
    return blockA->color == blockB->color && blockA->isPowered == blockB->isPowered;
}

DailyChallengeManager::~DailyChallengeManager() {
    OnDestroy();
}

void DailyChallengeManager::Initialize() {
    if (!ChallengeData::HasData()) {
        ChallengeData::LoadLists();
    }
    if (!RewardData::HasData()) {
        RewardData::LoadLists();
    }
    // Leaves before lastLogin is touched, so a later call can still do the day's set-up once both
    // tables are loaded.
    if (!ChallengeData::HasData() || !RewardData::HasData()) {
        return;
    }
    const DateTime today = DateTimes::Today();
    if (DateTimes::SameDay(lastLogin, today)) {
        // A record that reached today without a list (a merged copy) still gets one.
        if (!dailychallenges) {
            SetDailyChallenges();
            Globals::LocalSave();
        }
        return;
    }
    // Compares calendar days, not elapsed hours. With a streak of 2 and a last visit on 3 March, a
    // visit on 4 March makes it 3 and one on 5 March makes it 0. The first day of a run counts as
    // 0.
    const std::optional<DateTime> dayAfter = DateTimes::AddDays(lastLogin, 1);
    if (dayAfter && DateTimes::SameDay(*dayAfter, today)) {
        const int32_t streak = GetLoginStreak();
        // Holds the streak at the largest value, since adding one to it would overflow a signed
        // integer.
        loginStreak = streak == std::numeric_limits<int32_t>::max() ? streak : streak + 1;
    } else {
        loginStreak = 0;
    }
    // Must come before the draw: SetDailyChallenges seeds its generator from lastLogin, and the
    // old value would repeat the earlier day's seed.
    lastLogin = today;
    SetDailyChallenges();
    acceptedDailyReward = false;
    Globals::LocalSave();
}

// A list that exists is returned without looking at the date; that check belongs to Initialize.
// The pointer leads to the member itself, so a later redraw or swap changes what the caller sees
// through it.
const DailyChallengeManager::ChallengeList* DailyChallengeManager::GetCurrentChallenges() {
    if (!dailychallenges) {
        Initialize();
    }
    return dailychallenges ? &*dailychallenges : nullptr;
}

std::vector<CubeColor> DailyChallengeManager::GetValidColors(int32_t storyLevel) {
    std::vector<CubeColor> colors = {CubeColor::BLUE, CubeColor::RED, CubeColor::YELLOW};
    const std::pair<int32_t, CubeColor> introduced[] = {
        {26, CubeColor::GREY},   {35, CubeColor::GREEN}, {44, CubeColor::PURPLE},
        {53, CubeColor::ORANGE}, {62, CubeColor::BLACK}, {71, CubeColor::WHITE}};
    for (const auto& [above, color] : introduced) {
        // A colour joins only above its number: level 26 still has the three starting colours, and
        // level 27 adds GREY.
        if (storyLevel > above) {
            colors.push_back(color);
        }
    }
    return colors;
}

std::vector<int32_t> DailyChallengeManager::GetChallengeDifficultyJumps() {
    const std::string text = ServicesManager::GetString("dailyChallengeDifficultyJumps");
    if (auto jumps = ParseJumps(text)) {
        return *jumps;
    }
    // Holds the last text complained about, because this runs on each draw and would otherwise log
    // the same bad setting again and again.
    static std::string reported;
    if (reported != text) {
        reported = text;
        engine::Debug::LogError("Daily challenges: the difficulty jumps '" + text +
                                "' are not a list of whole numbers; using " +
                                DEFAULT_DIFFICULTY_JUMPS);
    }
    // Dereferenced without a check, so the default text has to stay readable by ParseJumps.
    return *ParseJumps(DEFAULT_DIFFICULTY_JUMPS);
}

DailyChallengeManager::Mix DailyChallengeManager::DifficultyMix(int32_t storyLevel, int32_t slots,
                                                                const std::vector<int32_t>& jumps) {
    size_t t = 0;
    // Counts the leading jumps the level has reached and stops at the first one above it, so the
    // list is expected in ascending order. With the default jumps, level 40 has passed 18 and 36,
    // which makes t 2.
    while (t < jumps.size() && jumps[t] <= storyLevel) {
        ++t;
    }
    const double a = slots / 3.0;
    const double b = 2.0 * slots / 3.0;
    // Rounding one part up and the other down keeps ceilA + floorB equal to the slot count. For 4
    // slots they are 2 and 2, for 5 slots 2 and 3.
    const auto floorA = static_cast<int32_t>(std::floor(a));
    const auto ceilA = static_cast<int32_t>(std::ceil(a));
    const auto floorB = static_cast<int32_t>(std::floor(b));
    switch (t) {
        case 0:
            return {slots, 0, 0};
        case 1:
            return {floorB, ceilA, 0};
        case 2:
            return {ceilA, floorB, 0};
        case 3:
            return {0, slots, 0};
        case 4:
            return {0, floorB, ceilA};
        case 5:
            return {0, ceilA, floorB};
        case 6:
            return {0, 0, slots};
        // Needs seven or more jumps, so the default list of six does not lead here. Each
        // difficulty gets a third rounded down.
        default:
            return {floorA, floorA, floorA};
    }
}

uint32_t DailyChallengeManager::DaySeed(uint32_t runSeed, const DateTime& day) {
    // A 64-bit finaliser spreads neighbouring days over the whole seed range.
    uint64_t x = (static_cast<uint64_t>(runSeed) << 32) ^
                 static_cast<uint64_t>(day.Ticks() / DateTimes::TICKS_PER_DAY);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    // Folds the upper half into the lower one, so that both halves of the mixed value affect the
    // 32-bit seed.
    return static_cast<uint32_t>(x ^ (x >> 32));
}

// Appends to `out` without clearing it, which lets the caller gather several difficulties in one
// list. Each pick leaves the local `eligible` list, so no entry is drawn twice in a call; asking
// for 3 with 2 eligible adds just 2.
void DailyChallengeManager::SelectNFromList(size_t count, const ChallengeList& challenges,
                                            const std::vector<CubeColor>& validColors,
                                            ChallengeList& out, engine::XorShift128* random) {
    ChallengeList eligible;
    for (const auto& c : challenges) {
        const auto* block = dynamic_cast<const BlockChallenge*>(c.get());
        if (c && (block == nullptr || std::find(validColors.begin(), validColors.end(),
                                                block->color) != validColors.end())) {
            eligible.push_back(c);
        }
    }
    for (size_t picked = 0; picked < count; ++picked) {
        auto pick = random != nullptr ? ListHelpers::RemoveRandomFromList(eligible, *random)
                                      : ListHelpers::RemoveRandomFromList(eligible);
        if (!pick) {
            return;
        }
        // The catalogue's records stay as they are: a day's challenge is a copy of its own.
        out.push_back((*pick)->FreshCopy());
    }
}

void DailyChallengeManager::SetDailyChallenges() {
    const int32_t storyLevel = StoryLevel();
    const std::vector<CubeColor> validColors = GetValidColors(storyLevel);
    const int32_t slots = ConfiguredInt("numberOfChallengeSlots", 0, MAX_CHALLENGE_SLOTS);
    const Mix mix = DifficultyMix(storyLevel, slots, GetChallengeDifficultyJumps());
    // One generator serves the three picks below, so their order is part of the result: swapping
    // them would change the list drawn for a given day.
    engine::XorShift128 random(DaySeed(engine::Engine::Get().Seed(), lastLogin));
    ChallengeList list;
    SelectNFromList(static_cast<size_t>(mix.easy), ChallengeData::GetEasyChallenges(), validColors,
                    list, &random);
    SelectNFromList(static_cast<size_t>(mix.medium), ChallengeData::GetMediumChallenges(),
                    validColors, list, &random);
    SelectNFromList(static_cast<size_t>(mix.hard), ChallengeData::GetHardChallenges(), validColors,
                    list, &random);
    const int32_t free = ConfiguredInt("numberFreeDailyChallenges", 0, MAX_CHALLENGE_SLOTS);
    // The list runs from easy to hard, so the free places go to the easiest challenges. With 3
    // challenges and 1 free, the first is IN_PROGRESS and the other two are LOCKED.
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->state = static_cast<int32_t>(i) < free ? DailyChallenge::State::IN_PROGRESS
                                                        : DailyChallenge::State::LOCKED;
    }
    drawnOnDefaults.reset();
    if (!ServicesManager::RemoteConfig().HasRemoteValues()) {
        // Copies the pointers, not the challenges, so a later state change would show in this list
        // as well. The states are therefore stored apart as values. This has to happen before
        // `list` is moved from.
        Drawn drawn{list, {}};
        for (const auto& c : list) {
            drawn.states.push_back(c->state);
        }
        drawnOnDefaults = std::move(drawn);
    }
    dailychallenges = std::move(list);
    ++listDraws;
}

bool DailyChallengeManager::UnchangedSinceDrawn() const {
    // Compares the pointers in order, so a swapped challenge counts as a change even if it asks
    // for something similar. Equal lists also have equal lengths, which keeps the index into
    // `states` in range.
    if (!drawnOnDefaults || !dailychallenges || *dailychallenges != drawnOnDefaults->list) {
        return false;
    }
    for (size_t i = 0; i < dailychallenges->size(); ++i) {
        const auto& c = (*dailychallenges)[i];
        if (c->Progress() != 0 || c->state != drawnOnDefaults->states[i]) {
            return false;
        }
    }
    return true;
}

void DailyChallengeManager::OnConfigLoaded() {
    if (!ServicesManager::RemoteConfig().HasRemoteValues()) {
        return;  // still the built-in values, as drawn
    }
    // Asked before the reset, because the answer depends on drawnOnDefaults. The record is dropped
    // either way, so a later activation does not redraw the day.
    const bool redraw = UnchangedSinceDrawn();
    drawnOnDefaults.reset();
    if (redraw) {
        SetDailyChallenges();
        Globals::LocalSave();
    }
}

DailyChallengeManager::ChallengeList DailyChallengeManager::ReplacementPool(
    const std::shared_ptr<DailyChallenge>& old) const {
    ChallengeList pool;
    // Looks for the same object, not an equal one, so a copy of one of today's challenges gives an
    // empty pool.
    if (!dailychallenges || !old ||
        std::find(dailychallenges->begin(), dailychallenges->end(), old) ==
            dailychallenges->end()) {
        return pool;
    }
    const std::vector<CubeColor> validColors = GetValidColors(StoryLevel());
    for (const auto& entry : ChallengeData::Get(old->difficulty)) {
        const bool taken =
            entry == nullptr || SameChallenge(*entry, *old) ||
            std::any_of(dailychallenges->begin(), dailychallenges->end(),
                        [&](const auto& c) { return c != nullptr && SameChallenge(*entry, *c); });
        const auto* block = dynamic_cast<const BlockChallenge*>(entry.get());
        const bool shown = block == nullptr || std::find(validColors.begin(), validColors.end(),
                                                         block->color) != validColors.end();
        if (!taken && shown) {
            pool.push_back(entry);
        }
    }
    return pool;
}

bool DailyChallengeManager::CanReplace(const std::shared_ptr<DailyChallenge>& old) const {
    return !ReplacementPool(old).empty();
}

std::shared_ptr<DailyChallenge> DailyChallengeManager::ReplaceChallenge(
    const std::shared_ptr<DailyChallenge>& old) {
    const ChallengeList pool = ReplacementPool(old);
    ChallengeList picked;
    // Passes no generator, so a replacement comes from the shared random source and not from the
    // day's seed.
    SelectNFromList(1, pool, GetValidColors(StoryLevel()), picked);
    if (picked.empty()) {
        return nullptr;
    }
    // A pick exists only if the pool was not empty, which means there is a list and `old` is in
    // it; the dereference and the erase rely on that. `old` may refer to an element of this list,
    // so it is not read after the erase.
    ChallengeList& list = *dailychallenges;
    list.erase(std::find(list.begin(), list.end(), old));
    list.push_back(picked.front());
    return picked.front();
}

bool DailyChallengeManager::HasNewContent() {
    // May run the daily set-up and save, so this question can change state.
    const ChallengeList* list = GetCurrentChallenges();
    if (list == nullptr) {
        return false;
    }
    // An empty login schedule has nothing to claim.
    if (!acceptedDailyReward && !RewardData::GetDailyStreakRewards().empty()) {
        return true;
    }
    return std::any_of(list->begin(), list->end(), [](const auto& c) {
        return c && c->IsComplete() && c->state != DailyChallenge::State::EARNED;
    });
}

// Each subscription here needs its counterpart in OnDestroy, or an event would keep a pointer to a
// destroyed manager.
void DailyChallengeManager::InitListeners() {
    if (listening) {
        return;
    }
    MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&DailyChallengeManager::CheckMatch>(this));
    MyEventSystem::OnIncrementalPoints.Subscribe(
        IncrementalPointsAction::Of<&DailyChallengeManager::CheckScore>(this));
    MyEventSystem::OnConfigLoaded.Subscribe(
        ConfigLoaded::Of<&DailyChallengeManager::OnConfigLoaded>(this));
    listening = true;
}

void DailyChallengeManager::OnDestroy() {
    if (!listening) {
        return;
    }
    MyEventSystem::OnUsed.Unsubscribe(MatchAction::Of<&DailyChallengeManager::CheckMatch>(this));
    MyEventSystem::OnIncrementalPoints.Unsubscribe(
        IncrementalPointsAction::Of<&DailyChallengeManager::CheckScore>(this));
    MyEventSystem::OnConfigLoaded.Unsubscribe(
        ConfigLoaded::Of<&DailyChallengeManager::OnConfigLoaded>(this));
    listening = false;
}

void DailyChallengeManager::CheckMatch(engine::GameObject* block) {
    const std::optional<BlockFacts> facts = BlockFacts::Of(block);
    if (!facts || !dailychallenges) {
        return;
    }
    // A copy: a progress popup may be shown from inside the loop.
    const ChallengeList list = *dailychallenges;
    for (const auto& c : list) {
        if (c) {
            c->DoMatchProgress(facts->color, facts->isPowered);
        }
    }
}

void DailyChallengeManager::CheckScore(int points) {
    if (!dailychallenges) {
        // The points that trigger a set-up are not counted toward the new list.
        Initialize();
        return;
    }
    const ChallengeList list = *dailychallenges;
    for (const auto& c : list) {
        if (c) {
            c->DoScoreProgress(points);
        }
    }
}

}  // namespace pigmora
