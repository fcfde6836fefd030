#pragma once
// Process-wide state that outlives scenes: the level being played, the power-up chosen for it,
// the player's progress and economy, and the operations level results go through.

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/core/PowerUps.h"
#include "game/progress/GameState.h"

namespace pigmora {

class IEconomy;
class LevelImpl;
class SaveState;

class Globals {
  public:
    // The level being played; set when a level is chosen, before the level scene loads.
    static std::shared_ptr<LevelImpl> currentLevel;
    // Number of the story level chosen last (set only for story levels).
    static int32_t curLevelNum;
    // The last result passed to UpdateLevelStats or IncrementStoryLevelAndSave; the result
    // screens show it.
    static pigmora::GameState::LevelStats lastLevelStats;
    // The gold the level that ended last earned, paid where it ended (0 until a level of the
    // running scene ends); the result screens show it.
    static int32_t lastLevelGold;
    // The current level came from a level file: a designer's try-out, whose result is reported
    // and logged but never stored in the progress nor paid in gold.
    static bool tryOutLevel;

    // The power-up chosen for the next level; used and cleared when the level starts.
    static PowerUps::ID PowerUpToUse() { return powerUpToUse; }
    static void SetPowerUpToUse(PowerUps::ID id) { powerUpToUse = id; }

    // Progress and economy in memory.
    static SaveState& State();
    // None before Load().
    static pigmora::GameState* GameState();
    // The economy, made (and loaded) on first use.
    static IEconomy& Economy();

    // Volumes of the progress record; every write is saved to the device. 0 before Load().
    static float CurMusicVolume();
    static void SetCurMusicVolume(float volume);
    static float CurGameVolume();
    static void SetCurGameVolume(float volume);
    // A volume from outside the game's own slider (a save, a cloud copy, remote configuration)
    // made safe to use: clamped to 0 … 1; NaN or infinity becomes the default 0.4, logged with
    // `where` it came from.
    static constexpr float DEFAULT_VOLUME = 0.4f;
    static float SanitizeVolume(float volume, std::string_view where);

    // Sets up the progress in memory when the menu first starts: the progress file when one is
    // readable, else a new game (an unreadable file is logged and set aside, never
    // overwritten); then tells the audio the volumes.
    static void Load();
    // A full save: time stamp, the progress file and the cloud copy.
    static void Save();
    // The progress file only: no time stamp, no cloud copy. The file is replaced atomically; a
    // failure is logged and play goes on.
    static void LocalSave();
    // How often each save ran.
    static int32_t SaveCount() { return saveCount; }
    static int32_t LocalSaveCount() { return localSaveCount; }

    // One more start of the level: its stored record (made with 0 stars if there is none)
    // counts the attempt. Then Save().
    static void IncrementLevelAttempts(const LevelImpl& level);
    // Stores a loss, a special-mode result, or a story win that does not advance the story.
    // A story result with 0 stars is not stored. Then Save().
    static void UpdateLevelStats(const pigmora::GameState::LevelStats& levelStats);
    // Stores the win of the newest open story level and opens the next one. Then Save().
    static void IncrementStoryLevelAndSave(const pigmora::GameState::LevelStats& levelStats);

    static bool HasSeenAnnouncement(std::string_view id);
    static void AddAnnouncementSeen(std::string_view id);

    // Back to the start of the process: no level, no progress, no economy (tests, new runs).
    static void Reset();

  private:
    static constexpr std::string_view GAME_DATA_FILE_NAME = "gameState.gd";

    // Reads "gameState.gd" into the progress, if it is there and readable; an unreadable one
    // is logged and set aside.
    static void LoadProgressFile();

    static PowerUps::ID powerUpToUse;
    static std::unique_ptr<IEconomy> economy;
    static int32_t saveCount;
    static int32_t localSaveCount;
    // An unreadable progress file could not be set aside: it must not be overwritten.
    static bool progressFileBlocked;
};

}  // namespace pigmora
