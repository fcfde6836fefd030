/*
 * Folds level results into the stored bests and merges two copies of the progress. Both go through
 * Fold and MergeStats, so a copy's records are treated like freshly played results. In MergeWith,
 * progress is combined whichever copy is newer, while options and daily challenges depend on the
 * save stamps; the stamp of this record is left as it was.
 */
#include "game/progress/GameState.h"

#include <algorithm>

#include "game/core/MyEventSystem.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/Globals.h"

namespace pigmora {

// The index decides whether the value is new, and the vector keeps the order. Both must change
// together, since lookups use one and enumeration the other.
bool StringSet::insert(std::string value) {
    if (!index_.insert(value).second) {
        return false;
    }
    values_.push_back(std::move(value));
    return true;
}

std::string GameState::ModeKey(const LevelStats& stats) {
    return std::string(LevelTypeName(stats.levelType)) +
           std::string(SuckerLayoutName(stats.suckerLayout));
}

GameState::LevelStats GameState::MergeStats(const LevelStats& newStats,
                                            const LevelStats& curBests) {
    // Each value is chosen on its own, so the result may match no single play: 2 stars with 900
    // points and 3 stars with 700 points give 3 stars with 900.
    LevelStats merged = curBests;
    merged.stars = std::max(newStats.stars, curBests.stars);
    merged.highScore = std::max(newStats.highScore, curBests.highScore);
    merged.timeRemaining = std::max(newStats.timeRemaining, curBests.timeRemaining);
    // The shorter play wins, so a level started (0 s) and finished later keeps 0.
    merged.timeUsed = std::min(newStats.timeUsed, curBests.timeUsed);
    // The larger count is taken, not the sum, so merging the same copy twice does not inflate it.
    merged.numAttempts = std::max(newStats.numAttempts, curBests.numAttempts);
    return merged;
}

namespace {
template <typename Map, typename Key>
void Fold(Map& map, const Key& key, const GameState::LevelStats& newStats) {
    auto it = map.find(key);
    if (it == map.end()) {
        map.emplace(key, newStats);
    } else {
        it->second = GameState::MergeStats(newStats, it->second);
    }
}
}  // namespace

void GameState::StoreLevelStats(const LevelStats& newStats) {
    Fold(levelStats, newStats.levelNum, newStats);
}

void GameState::StoreNonStoryStats(const LevelStats& newStats) {
    Fold(nonStoryLevelStats, ModeKey(newStats), newStats);
}

void GameState::MergeWith(const GameState& other, bool isLocal) {
    if (&other == this) {
        return;  // folding a record into itself would walk maps while writing them
    }
    storyLevel = std::max(storyLevel, other.storyLevel);

    // Equal stamps count as not newer: the copy in memory keeps its own choices.
    if (DateTimes::IsEarlier(saveTimeStamp, other.saveTimeStamp)) {
        curGameVolume = Globals::SanitizeVolume(other.curGameVolume, "The copied sound volume");
        curMusicVolume = Globals::SanitizeVolume(other.curMusicVolume, "The copied music volume");
        declinedSignIn = other.declinedSignIn;
        MyEventSystem::TriggerSetGameVolume(curGameVolume);
        MyEventSystem::TriggerSetMusicVolume(curMusicVolume);
        // A copy without daily challenges has none to hand over: ours stay.
        if (other.dailyChallengeManager && other.dailyChallengeManager != dailyChallengeManager) {
            if (dailyChallengeManager) {
                dailyChallengeManager->OnDestroy();
            }
            // From here both records share one manager. The old one has had OnDestroy called
            // before its pointer is replaced.
            dailyChallengeManager = other.dailyChallengeManager;
            dailyChallengeManager->InitListeners();
            dailyChallengeManager->Initialize();
        }
        if (isLocal) {
            graphicsQualityLevel = other.graphicsQualityLevel;
            savedLevelData = other.savedLevelData;
            rewardData = other.rewardData;
            challengeData = other.challengeData;
        }
    }

    for (const std::string& id : other.announcementsSeen) {
        announcementsSeen.insert(id);
    }
    // The key is taken from the stats themselves, not from the other map, so a record lands where
    // a played result would.
    for (const auto& [num, stats] : other.levelStats) {
        StoreLevelStats(stats);
    }
    for (const auto& [key, stats] : other.nonStoryLevelStats) {
        StoreNonStoryStats(stats);
    }
    for (const auto& [id, theirs] : other.tutorialState) {
        auto mine = tutorialState.find(id);
        if (mine == tutorialState.end()) {
            // States compare by their numbers, so ACTIVE (3) gives way to COMPLETED (5). On a tie
            // our entry stays, stage included.
            tutorialState.emplace(id, theirs);
        } else if (static_cast<int32_t>(theirs.state) > static_cast<int32_t>(mine->second.state)) {
            mine->second = theirs;  // state and stage together
        }
    }
}

// MergeWith compares this stamp to decide whose options win.
void GameState::SetSaveTimestamp() {
    saveTimeStamp = DateTimes::LocalNow();
}

void GameState::SetSaveTimestamp(DateTime when) {
    saveTimeStamp = when;
}

}  // namespace pigmora
