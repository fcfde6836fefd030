#pragma once
// The SQLite store behind the local game services: the player's "account" (players,
// achievements, scores, saved games and their unsettled versions). Not part of any SDK's API:
// LocalGameServices owns one and calls it on its worker thread only.
//
// Two processes may share one store file (two devices of one account): every read-then-write
// runs in one IMMEDIATE transaction, so they never interleave.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/GameServices.h"

struct sqlite3;

namespace sdk::detail {

// One achievement change of a batch; `definition` as the service knew it when asked.
struct AchievementChange {
    AchievementDefinition definition;
    int32_t steps = 0;
    bool unlock = false;
};

class GameServicesStore {
  public:
    GameServicesStore(std::filesystem::path path, size_t maxOpenSavedGames,
                      size_t maxSavedGameBytes);
    ~GameServicesStore();
    GameServicesStore(const GameServicesStore&) = delete;
    GameServicesStore& operator=(const GameServicesStore&) = delete;

    // The player of `account`, made with `newId` if the store has none of that name.
    std::optional<Player> SignIn(const std::string& account, const std::string& newId,
                                 int64_t nowMs);

    // Every change of the batch in one transaction; a failure stores none of them.
    std::vector<AchievementResult> Achieve(const std::string& playerId,
                                           const std::vector<AchievementChange>& changes,
                                           int64_t nowMs);
    ScoreResult Score(const std::string& playerId, const LeaderboardDefinition& def, int64_t score,
                      int64_t nowMs);

    std::vector<AchievementState> LoadAchievements(const std::string& playerId,
                                                   const std::vector<AchievementDefinition>& defs,
                                                   ServiceStatus& status);
    std::vector<LeaderboardState> LoadLeaderboards(const std::string& playerId,
                                                   const std::vector<LeaderboardDefinition>& defs,
                                                   ServiceStatus& status);
    LeaderboardScores LoadScores(const std::string& playerId, const LeaderboardDefinition& def,
                                 int32_t maxCount, ServiceStatus& status);

    std::pair<ServiceStatus, SavedGame> Open(const std::string& playerId, const std::string& name,
                                             ConflictResolution resolution);
    std::pair<ServiceStatus, std::vector<uint8_t>> Read(const std::string& playerId,
                                                        uint64_t handle) const;
    std::pair<ServiceStatus, SavedGame> Commit(const std::string& playerId, uint64_t handle,
                                               const SavedGameUpdate& update,
                                               std::vector<uint8_t> data, int64_t nowMs);
    void Close(uint64_t handle);

  private:
    struct Version {
        int64_t seq = -1;  // -1: the saved game itself, else a conflict row
        std::string description;
        int64_t playedMs = 0;
        int64_t modifiedMs = 0;
        std::vector<uint8_t> data;
    };
    struct OpenGame {
        std::string player;
        std::string name;
        uint64_t revision = 0;
        Version version;
    };

    bool TryOpen();
    // An unreadable store is set aside and a new one started, as a broken save would be: the
    // player loses the local account copy, never the game.
    bool EnsureOpen();
    void Fail(const std::string& what) const;
    // Inside a transaction.
    std::optional<AchievementResult> AchieveOne(const std::string& playerId,
                                                const AchievementChange& change, int64_t nowMs);
    static SavedGame Describe(uint64_t handle, const OpenGame& g);

    std::filesystem::path path_;
    size_t maxOpenSavedGames_;
    size_t maxSavedGameBytes_;
    sqlite3* db_ = nullptr;
    bool openFailed_ = false;
    std::map<uint64_t, OpenGame> open_;
    std::deque<uint64_t> openOrder_;
    uint64_t nextHandle_ = 1;
};

}  // namespace sdk::detail
