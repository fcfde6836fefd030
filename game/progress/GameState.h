#pragma once
// The player's progress: story progress, the best result of every level played, tutorial
// progress, options, the data files in use, announcements seen and the daily-challenge state.
// How a level result folds into the stored bests, and how two copies of the progress (a
// loaded file or a cloud copy against the one in memory) merge.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/nrbf/OrderedMap.h"
#include "game/levels/LevelInterface.h"
#include "game/progress/DateTimes.h"

namespace pigmora {

class DailyChallengeManager;

// A set of strings that enumerates in insertion order, as the records' sets do in files.
class StringSet {
  public:
    using key_type = std::string;

    bool contains(std::string_view value) const { return index_.contains(std::string(value)); }
    // False when the value was already there.
    bool insert(std::string value);
    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    void clear() {
        values_.clear();
        index_.clear();
    }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }
    bool operator==(const StringSet& o) const { return values_ == o.values_; }

  private:
    std::vector<std::string> values_;
    std::unordered_set<std::string> index_;
};

class GameState {
  public:
    enum class GraphicsQualityLevel : int32_t {
        HIGHEST = 500,
        HIGH = 400,
        MEDIUM = 300,
        LOW = 200,
        LOWEST = 100,
    };

    // One level's result, or its stored best.
    struct LevelStats {
        LevelInterface::Type levelType = LevelInterface::Type::Story;
        int32_t levelNum = 0;
        int32_t stars = 0;
        int32_t highScore = 0;
        float timeRemaining = 0;
        float timeUsed = 0;
        LevelInterface::SuckerLayout suckerLayout = LevelInterface::SuckerLayout::EIGHT;
        // A record read from a file that lacks this member counts one attempt.
        int32_t numAttempts = 0;

        bool operator==(const LevelStats&) const = default;
    };

    struct TutorialState {
        // In their order of progress.
        enum class State : int32_t {
            UNKNOWN = 0,
            INACTIVE = 1,
            VISIBLE = 2,
            ACTIVE = 3,
            OBSOLETE = 4,
            COMPLETED = 5,
        };
        State state = State::UNKNOWN;
        int32_t stage = 0;

        bool operator==(const TutorialState&) const = default;
    };

    using LevelStatsMap = engine::nrbf::OrderedMap<int32_t, LevelStats>;
    using NonStoryStatsMap = engine::nrbf::OrderedMap<std::string, LevelStats>;
    using TutorialStateMap = engine::nrbf::OrderedMap<std::string, TutorialState>;

    // The key of a special-mode result: type name then layout name, e.g. SurvivorFOUR. It is
    // also the level's string id, so the record made at level start and the result stored at
    // level end meet under one key.
    static std::string ModeKey(const LevelStats& stats);

    // Folds a story result into levelStats under its level number.
    void StoreLevelStats(const LevelStats& newStats);
    // Folds a special-mode result into nonStoryLevelStats under its mode key.
    void StoreNonStoryStats(const LevelStats& newStats);
    // The better of each value; type, number and layout from the stored best.
    static LevelStats MergeStats(const LevelStats& newStats, const LevelStats& curBests);

    // Merges another copy into this one. Options and the daily challenges come from the other
    // copy only when it was saved later; the data-file names and effect quality only from a
    // local file (isLocal), never from a cloud copy. Merging a record with itself changes
    // nothing.
    void MergeWith(const GameState& other, bool isLocal);

    // Stamps the record with the local wall-clock time (a full save).
    void SetSaveTimestamp();
    void SetSaveTimestamp(DateTime when);
    const DateTime& SaveTimeStamp() const { return saveTimeStamp; }

    // Members, in declaration order of the record.
    int32_t storyLevel = 0;
    float curMusicVolume = 0;
    float curGameVolume = 0;
    LevelStatsMap levelStats;
    NonStoryStatsMap nonStoryLevelStats;
    TutorialStateMap tutorialState;
    GraphicsQualityLevel graphicsQualityLevel = GraphicsQualityLevel::HIGHEST;
    std::string savedLevelData = "levelData.ld";
    std::string rewardData = "rewardData.rd";
    std::string challengeData = "challengeData.cd";
    bool declinedSignIn = false;
    StringSet announcementsSeen;
    std::shared_ptr<DailyChallengeManager> dailyChallengeManager;

  private:
    DateTime saveTimeStamp = DateTimes::MinValue();
};

}  // namespace pigmora
