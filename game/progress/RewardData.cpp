/*
 * Holds the reward tables in one static map that is filled on first use: a getter that misses its
 * group runs the load and then looks again. The load gives the file helper two callbacks, one that
 * fills in the built-in tables and one that takes over a finished table and notes its file name in
 * the game state. The getters return references into the map, so a caller must not keep one across
 * a later load or reset.
 */
#include "game/progress/RewardData.h"

#include "game/progress/DailyReward.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFormat.h"

namespace pigmora {

RewardData::Table RewardData::REWARD_DATA;
std::shared_ptr<FileSaveLoadHelper<RewardData::Table>> RewardData::FileHelper;

void RewardData::LoadLists() {
    const GameState* gameState = Globals::GameState();
    FileHelper = std::make_shared<FileSaveLoadHelper<Table>>(
        gameState != nullptr ? gameState->rewardData : GameState().rewardData);
    FileHelper->LoadDataFile("rewardDataName", &RewardData::PopulateLists,
                             &RewardData::OnLoadComplete);
}

// A group that the new table lacks is gone afterwards. The file name goes into the game state
// because LoadLists starts from it the next time; without a game state it is not kept.
void RewardData::OnLoadComplete(const Table& table, const std::string& fileName) {
    REWARD_DATA = table;
    if (GameState* gameState = Globals::GameState()) {
        gameState->rewardData = fileName;
    }
}

void RewardData::PopulateLists() {
    using ID = PowerUps::ID;
    auto gold = [](int32_t n) { return std::make_shared<GoldReward>(n); };
    auto powerup = [](ID id, int32_t n) { return std::make_shared<PowerupReward>(id, n); };
    REWARD_DATA[RewardGroup::LOW] = {gold(25), powerup(ID::BONUS_TIME_15, 1)};
    REWARD_DATA[RewardGroup::MEDIUM] = {gold(100),
                                        gold(100),
                                        powerup(ID::BONUS_TIME_15, 4),
                                        powerup(ID::BONUS_TIME_30, 2),
                                        powerup(ID::BONUS_TIME_60, 1),
                                        powerup(ID::POWERED_25, 1)};
    REWARD_DATA[RewardGroup::HIGH] = {gold(500),
                                      gold(500),
                                      powerup(ID::BONUS_TIME_30, 8),
                                      powerup(ID::POWERED_50, 2),
                                      powerup(ID::POWERED_100, 1),
                                      powerup(ID::BONUS_TIME_60, 4),
                                      powerup(ID::POWERED_25, 4)};
    // The order is the schedule, since DayIndex picks by position: with these ten entries streak 0
    // gives 25 gold, streak 9 gives POWERED_100, and streak 10 starts over.
    REWARD_DATA[RewardGroup::DAILY] = {gold(25),
                                       powerup(ID::BONUS_TIME_15, 1),
                                       powerup(ID::BONUS_TIME_30, 1),
                                       gold(100),
                                       powerup(ID::BONUS_TIME_60, 1),
                                       powerup(ID::POWERED_25, 1),
                                       gold(250),
                                       powerup(ID::POWERED_50, 1),
                                       gold(500),
                                       powerup(ID::POWERED_100, 1)};
}

const RewardData::RewardList& RewardData::Get(RewardGroup group) {
    auto it = REWARD_DATA.find(group);
    if (it == REWARD_DATA.end()) {
        LoadLists();
        // The load changes the map, so the iterator from before it cannot be reused.
        it = REWARD_DATA.find(group);
    }
    // Static, because the caller gets a reference that must outlive this call.
    static const RewardList none;
    return it == REWARD_DATA.end() ? none : it->second;
}

const RewardData::RewardList& RewardData::GetLowRewards() {
    return Get(RewardGroup::LOW);
}
const RewardData::RewardList& RewardData::GetMediumRewards() {
    return Get(RewardGroup::MEDIUM);
}
const RewardData::RewardList& RewardData::GetHighRewards() {
    return Get(RewardGroup::HIGH);
}
const RewardData::RewardList& RewardData::GetDailyStreakRewards() {
    return Get(RewardGroup::DAILY);
}

std::optional<size_t> RewardData::DayIndex(int32_t loginStreak, size_t days) {
    if (days == 0) {
        return std::nullopt;
    }
    // The clamp comes before the cast, as a negative streak would turn into a huge unsigned
    // number. For 10 days, -3 gives 0 and 12 gives 2.
    return static_cast<size_t>(loginStreak < 0 ? 0 : loginStreak) % days;
}

void RewardData::Reset() {
    REWARD_DATA.clear();
    FileHelper.reset();
}

}  // namespace pigmora
