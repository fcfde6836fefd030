#pragma once
// The reward tables: the login-streak schedule (DAILY) and the three pools the daily challenges
// draw their prizes from (LOW, MEDIUM, HIGH). They come from the reward-data file when one is
// on the device, else from the built-in tables, and are replaced whole by a newly downloaded
// file. Main thread only.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/nrbf/OrderedMap.h"

namespace pigmora {

class DailyReward;
template <typename T>
class FileSaveLoadHelper;

class RewardData {
  public:
    enum class RewardGroup : int32_t { LOW = 0, MEDIUM = 1, HIGH = 2, DAILY = 3 };
    using RewardList = std::vector<std::shared_ptr<DailyReward>>;
    using Table = engine::nrbf::OrderedMap<RewardGroup, RewardList>;

    static Table REWARD_DATA;
    static std::shared_ptr<FileSaveLoadHelper<Table>> FileHelper;

    // Loads the tables: the file named by "rewardDataName", else the built-in ones.
    static void LoadLists();
    static bool HasData() { return !REWARD_DATA.empty(); }
    // A group's list; loads the tables first when the group is missing (a checked file has all
    // four, and only the login schedule may be empty).
    static const RewardList& GetLowRewards();
    static const RewardList& GetMediumRewards();
    static const RewardList& GetHighRewards();
    static const RewardList& GetDailyStreakRewards();

    // Today's day of a login schedule of `days` entries: the streak modulo the length (a
    // negative streak counts as 0); none for an empty schedule.
    static std::optional<size_t> DayIndex(int32_t loginStreak, size_t days);

    // Back to the start of the process (tests).
    static void Reset();

  private:
    static void OnLoadComplete(const Table& table, const std::string& fileName);
    static void PopulateLists();
    static const RewardList& Get(RewardGroup group);
};

}  // namespace pigmora
