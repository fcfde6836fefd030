#pragma once
// Game services: sign-in, achievements, leaderboards and saved games. The local implementation
// keeps the player's "account" in a SQLite store ("services.db" in the data folder unless
// another file is given; two game instances pointed at one store act as two devices of one
// player). Achievement and leaderboard definitions (ids, names, step counts, score order) live
// on the platform, so the local platform is given them in its settings.
//
// Every operation needs a signed-in player, except SignIn itself; without one it answers
// NOT_SIGNED_IN and records nothing.
//
// Threads: calls are thread-safe; store work runs on the service's worker thread (see
// GameServicesStore.h) and every completion runs on the main thread in a later frame, in the
// order the calls were made. Completions may be empty.
//
// Every call and its answer is written to the event log as a "service" line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Clock.h"

namespace sdk {

enum class ServiceStatus {
    SUCCESS,
    NOT_SIGNED_IN,
    NOT_FOUND,
    INVALID_ARGUMENT,
    INTERNAL_ERROR,
    CANCELED,
    TIMEOUT,
};
// The names the platform gives its request statuses ("Success", "NotAuthenticated", ...).
const char* ServiceStatusName(ServiceStatus status);
// A status from the platform's name or the enumeration's ("NotAuthenticated", "NOT_SIGNED_IN").
std::optional<ServiceStatus> ServiceStatusFromName(std::string_view name);

struct Player {
    std::string id;
    std::string displayName;
};

struct AchievementDefinition {
    std::string id;
    std::string name;
    std::string description;
    int32_t totalSteps = 0;  // 0: a standard achievement (unlock only); > 0: incremental
};

struct AchievementState {
    AchievementDefinition definition;
    int32_t currentSteps = 0;
    bool unlocked = false;
    std::optional<engine::Clock::TimePoint> unlockedAt;
};

struct AchievementResult {
    ServiceStatus status = ServiceStatus::INTERNAL_ERROR;
    std::string id;
    int32_t currentSteps = 0;
    bool unlocked = false;
    bool newlyUnlocked = false;
};

enum class ScoreOrder { LARGER_IS_BETTER, SMALLER_IS_BETTER };

struct LeaderboardDefinition {
    std::string id;
    std::string name;
    ScoreOrder order = ScoreOrder::LARGER_IS_BETTER;
};

struct LeaderboardState {
    LeaderboardDefinition definition;
    std::optional<int64_t> best;
    std::optional<engine::Clock::TimePoint> bestAt;
};

// One row of a leaderboard; rank 1 is the best.
struct LeaderboardEntry {
    int32_t rank = 0;
    std::string playerName;
    int64_t score = 0;
    bool isLocalPlayer = false;
};

// The top of a leaderboard and the signed-in player's own row (none without a score).
struct LeaderboardScores {
    LeaderboardDefinition definition;
    std::optional<LeaderboardEntry> player;
    std::vector<LeaderboardEntry> top;
};

struct AchievementIncrement {
    std::string id;
    int32_t steps = 0;
};

struct ScoreResult {
    ServiceStatus status = ServiceStatus::INTERNAL_ERROR;
    std::string leaderboardId;
    int64_t best = 0;
    bool newBest = false;
};

// How an open settles versions written from two places since they last met: the winner
// becomes the saved game, the others are dropped. Ties go to the most recently modified, then
// to the one written last.
enum class ConflictResolution { MOST_RECENTLY_MODIFIED, LONGEST_PLAYTIME };

// An opened saved game (a snapshot). `handle` 0 is none.
struct SavedGame {
    uint64_t handle = 0;
    std::string name;
    std::string description;
    std::chrono::milliseconds playedTime{0};
    std::optional<engine::Clock::TimePoint> lastModified;  // none: never written
    uint64_t revision = 0;                                 // 0: never written
};

// A metadata change that goes with a commit; an empty update changes nothing.
struct SavedGameUpdate {
    std::optional<std::string> description;
    std::optional<std::chrono::milliseconds> playedTime;
};

using SignInCallback = std::function<void(ServiceStatus, const Player&)>;
using AchievementCallback = std::function<void(const AchievementResult&)>;
using AchievementBatchCallback = std::function<void(const std::vector<AchievementResult>&)>;
using AchievementsCallback =
    std::function<void(ServiceStatus, const std::vector<AchievementState>&)>;
using ScoreCallback = std::function<void(const ScoreResult&)>;
using LeaderboardsCallback =
    std::function<void(ServiceStatus, const std::vector<LeaderboardState>&)>;
using LeaderboardScoresCallback = std::function<void(ServiceStatus, const LeaderboardScores&)>;
using SavedGameCallback = std::function<void(ServiceStatus, const SavedGame&)>;
using SavedGameDataCallback = std::function<void(ServiceStatus, const std::vector<uint8_t>&)>;

class GameServices {
  public:
    virtual ~GameServices() = default;

    virtual void SignIn(SignInCallback onComplete) = 0;
    virtual void SignOut() = 0;
    virtual bool IsSignedIn() const = 0;
    virtual std::optional<Player> LocalPlayer() const = 0;

    // Unlocking an incremental achievement completes all its steps.
    virtual void UnlockAchievement(std::string_view id, AchievementCallback onComplete = {}) = 0;
    // Adds steps (> 0) to an incremental achievement, up to its total; reaching it unlocks.
    virtual void IncrementAchievement(std::string_view id, int32_t steps,
                                      AchievementCallback onComplete = {}) = 0;
    // Several increments stored together (one write of the store): all of them or, on a
    // store failure, none. Unknown or non-incremental ids are refused one by one.
    virtual void IncrementAchievements(std::vector<AchievementIncrement> increments,
                                       AchievementBatchCallback onComplete = {}) = 0;
    // Every defined achievement in definition order.
    virtual void LoadAchievements(AchievementsCallback onComplete) = 0;

    // Keeps the player's best score by the leaderboard's order.
    virtual void ReportScore(std::string_view leaderboardId, int64_t score,
                             ScoreCallback onComplete = {}) = 0;
    // Every defined leaderboard in definition order, with the player's best.
    virtual void LoadLeaderboards(LeaderboardsCallback onComplete) = 0;
    // The best `maxCount` players of a leaderboard by its order, and the player's own row.
    virtual void LoadLeaderboardScores(std::string_view leaderboardId, int32_t maxCount,
                                       LeaderboardScoresCallback onComplete) = 0;

    // Opens a saved game by name (a new one if there is none), settling conflicts first.
    virtual void OpenSavedGame(std::string_view name, ConflictResolution resolution,
                               SavedGameCallback onComplete) = 0;
    // The bytes of an opened saved game as they were when it was opened.
    virtual void ReadSavedGame(const SavedGame& game, SavedGameDataCallback onComplete) = 0;
    // Writes new bytes and closes the snapshot. A snapshot that is no longer the latest
    // version (another commit came first) is kept as a conflict for the next open to settle.
    virtual void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                 std::vector<uint8_t> data, SavedGameCallback onComplete = {}) = 0;
    // Closes a snapshot without writing.
    virtual void DiscardSavedGame(const SavedGame& game) = 0;
};

struct LocalGameServicesSettings {
    std::filesystem::path storePath;   // empty: "services.db" in the data folder
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    // The account signed in to: two services on one store with one name are two devices of
    // one player.
    std::string playerName = "Player";
    // False makes every sign-in fail (to try the game's signed-out paths), with
    // `signInFailure` as its status.
    bool signInSucceeds = true;
    ServiceStatus signInFailure = ServiceStatus::NOT_SIGNED_IN;
    // How long a sign-in and each saved-game operation (open, read, commit) take, in seconds of
    // the engine's unscaled clock (0: the next frame).
    double signInDelaySeconds = 0;
    double savedGameDelaySeconds = 0;
    // A status every saved-game operation answers instead of doing its work (none: real).
    std::optional<ServiceStatus> savedGameStatus;
    std::vector<AchievementDefinition> achievements;
    std::vector<LeaderboardDefinition> leaderboards;
    size_t maxSavedGameBytes = 3u << 20;
    // Snapshots kept open at most; opening more closes the oldest.
    size_t maxOpenSavedGames = 32;
};

class LocalGameServices : public GameServices {
  public:
    static constexpr const char* STORE_FILE_NAME = "services.db";
    static constexpr size_t MAX_SAVED_GAME_NAME_LENGTH = 100;

    explicit LocalGameServices(LocalGameServicesSettings settings = {});
    ~LocalGameServices() override;

    // The platform's definitions can also be changed later (the game reads its ids from
    // settings); operations queued before the change keep the old ones.
    void SetAchievements(std::vector<AchievementDefinition> definitions);
    void SetLeaderboards(std::vector<LeaderboardDefinition> definitions);

    void SignIn(SignInCallback onComplete) override;
    void SignOut() override;
    bool IsSignedIn() const override;
    std::optional<Player> LocalPlayer() const override;
    void UnlockAchievement(std::string_view id, AchievementCallback onComplete = {}) override;
    void IncrementAchievement(std::string_view id, int32_t steps,
                              AchievementCallback onComplete = {}) override;
    void IncrementAchievements(std::vector<AchievementIncrement> increments,
                               AchievementBatchCallback onComplete = {}) override;
    void LoadAchievements(AchievementsCallback onComplete) override;
    void ReportScore(std::string_view leaderboardId, int64_t score,
                     ScoreCallback onComplete = {}) override;
    void LoadLeaderboards(LeaderboardsCallback onComplete) override;
    void LoadLeaderboardScores(std::string_view leaderboardId, int32_t maxCount,
                               LeaderboardScoresCallback onComplete) override;
    void OpenSavedGame(std::string_view name, ConflictResolution resolution,
                       SavedGameCallback onComplete) override;
    void ReadSavedGame(const SavedGame& game, SavedGameDataCallback onComplete) override;
    void CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                         std::vector<uint8_t> data, SavedGameCallback onComplete = {}) override;
    void DiscardSavedGame(const SavedGame& game) override;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
