/*
 * Holds the player's progress for the whole process and moves it between memory, the progress file
 * and the cloud copy. Load comes first: it fills the shared SaveState from the file or starts a
 * new game, and as long as no GameState exists the setters and level operations log an error and
 * store no progress. Level results go into the GameState and then through Save, which stamps the
 * time, calls LocalSave for the file and hands over to CloudSaveManager; settings and seen
 * announcements go through LocalSave alone. An unreadable file that cannot be moved away blocks
 * writing, and each LocalSave tries again to clear it.
 */
#include "game/progress/Globals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/CloudSaveManager.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/LocalBackend.h"
#include "game/progress/SaveFiles.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"

namespace pigmora {

std::shared_ptr<LevelImpl> Globals::currentLevel;
int32_t Globals::curLevelNum = 0;
GameState::LevelStats Globals::lastLevelStats;
int32_t Globals::lastLevelGold = 0;
bool Globals::tryOutLevel = false;
PowerUps::ID Globals::powerUpToUse = PowerUps::ID::NONE;
std::unique_ptr<IEconomy> Globals::economy;
int32_t Globals::saveCount = 0;
int32_t Globals::localSaveCount = 0;
bool Globals::progressFileBlocked = false;

namespace {

// The static is built on the first call, so its use does not depend on the order in which globals
// are initialised. State(), GameState() and Reset() all reach this one object.
SaveState& Storage() {
    static SaveState state;
    return state;
}

// Stays at 2147483647 instead of adding, because signed overflow is undefined behaviour.
int32_t PlusOne(int32_t value) {
    return value == std::numeric_limits<int32_t>::max() ? value : value + 1;
}

// Counts one more start under `key`, making the level's record if it has none.
template <typename Map, typename Key>
void CountAttempt(Map& map, const Key& key, const LevelImpl& level) {
    // A known level keeps its stars and score and only its attempt count moves, for example from 3
    // to 4.
    auto it = map.find(key);
    if (it != map.end()) {
        pigmora::GameState::LevelStats counted = it->second;
        counted.numAttempts = PlusOne(counted.numAttempts);
        it->second = counted;
        return;
    }
    // What is not set here keeps the default of a new LevelStats, so a level started but never
    // finished shows no result.
    pigmora::GameState::LevelStats fresh;
    fresh.levelType = level.LevelType();
    fresh.levelNum = level.LevelId();
    fresh.suckerLayout = level.Layout();
    fresh.numAttempts = 1;
    map.emplace(key, fresh);
}

// Returns null after logging, so callers test the pointer and leave the progress alone. `what`
// leads the message, as in "Attempt not counted: no progress is loaded".
pigmora::GameState* RequireGameState(std::string_view what) {
    pigmora::GameState* gameState = Globals::GameState();
    if (gameState == nullptr) {
        engine::Debug::LogError(std::string(what) + ": no progress is loaded");
    }
    return gameState;
}

}  // namespace

SaveState& Globals::State() {
    return Storage();
}

// The SaveState holds the record and Reset replaces that SaveState, so do not keep this pointer
// across a Reset; ask again.
pigmora::GameState* Globals::GameState() {
    return Storage().gameState.get();
}

// The LocalBackend constructor reads the economy file into State() and does not come back through
// Economy(), so the first call does not recurse. After Reset the next call builds a new backend
// and reads the file again.
IEconomy& Globals::Economy() {
    if (!economy) {
        economy = std::make_unique<LocalBackend>();
    }
    return *economy;
}

float Globals::CurMusicVolume() {
    const pigmora::GameState* gameState = GameState();
    return gameState != nullptr ? gameState->curMusicVolume : 0.0f;
}

float Globals::SanitizeVolume(float volume, std::string_view where) {
    // This test has to come before the clamp: comparisons with NaN are false, so std::clamp would
    // hand NaN straight back. Finite values are only bounded: 1.7 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(volume)) {
        // The text spells out 0.4, so it has to change together with DEFAULT_VOLUME.
        engine::Debug::LogWarning(std::string(where) + " is not a number; the default 0.4 is used");
        return DEFAULT_VOLUME;
    }
    return std::clamp(volume, 0.0f, 1.0f);
}

// Changes the record and the file but triggers no volume event; in this class only Load tells the
// audio.
void Globals::SetCurMusicVolume(float volume) {
    if (pigmora::GameState* gameState = RequireGameState("Music volume not kept")) {
        gameState->curMusicVolume = SanitizeVolume(volume, "The music volume");
        LocalSave();
    }
}

float Globals::CurGameVolume() {
    const pigmora::GameState* gameState = GameState();
    return gameState != nullptr ? gameState->curGameVolume : 0.0f;
}

void Globals::SetCurGameVolume(float volume) {
    if (pigmora::GameState* gameState = RequireGameState("Sound volume not kept")) {
        gameState->curGameVolume = SanitizeVolume(volume, "The sound volume");
        LocalSave();
    }
}

void Globals::Load() {
    // The sign-in choice and the cloud copy live in the progress; the game services ask here.
    PlayGamesConfiguration::SetAccount({
        [] {
            // Looked up when the callback runs, not when it is registered: the progress is loaded
            // only further down, and Reset can replace it later.
            const pigmora::GameState* gameState = GameState();
            return gameState != nullptr && gameState->declinedSignIn;
        },
        [](bool declined) {
            if (pigmora::GameState* gameState = RequireGameState("Sign-in choice not kept")) {
                gameState->declinedSignIn = declined;
                LocalSave();
            }
        },
        [] { CloudSaveManager::Instance().LoadFromCloud(); },
    });
    LoadProgressFile();
    // No GameState here means the file was missing or unreadable and nothing was in memory before.
    // The lines below use the pointer without a test and rely on this step.
    if (GameState() == nullptr) {
        State().InitGameState();
    }
    pigmora::GameState* gameState = GameState();
    // A record may come without a manager, and InitListeners needs one to be called on.
    if (!gameState->dailyChallengeManager) {
        gameState->dailyChallengeManager = std::make_shared<DailyChallengeManager>();
    }
    gameState->dailyChallengeManager->InitListeners();
    // Both volumes are brought into range before the events below pass them to the audio, so a NaN
    // in the save does not get that far.
    gameState->curGameVolume = SanitizeVolume(gameState->curGameVolume, "The saved sound volume");
    gameState->curMusicVolume = SanitizeVolume(gameState->curMusicVolume, "The saved music volume");
    MyEventSystem::TriggerSetGameVolume(CurGameVolume());
    MyEventSystem::TriggerSetMusicVolume(CurMusicVolume());
}

// A missing file leaves memory as it is, a readable one is merged into the SaveState, and one that
// cannot be read or parsed is reported and set aside.
void Globals::LoadProgressFile() {
    SaveFiles::RemoveStaleTemporaries(GAME_DATA_FILE_NAME);
    const auto path = engine::DataFolder::File(GAME_DATA_FILE_NAME);
    // A name taken by anything but a regular file is read (and refused) like a bad save.
    if (engine::InspectEntry(path) == engine::EntryKind::MISSING) {
        return;
    }
    auto bytes = SaveFiles::ReadBounded(path, SaveFiles::MAX_SAVE_BYTES);
    // A read error is carried over into the result type of the parser, so both kinds of failure
    // end in the one report below.
    auto read = bytes ? SaveFormat::ReadGameState(*bytes)
                      : engine::Result<std::shared_ptr<pigmora::GameState>>(bytes.GetError());
    if (read) {
        State().MergeGameState(std::move(*read), true);
        return;
    }
    ServicesManager::ReportError("SaveFileReadException", "Couldn't read the progress file '" +
                                                              std::string(GAME_DATA_FILE_NAME) +
                                                              "': " + read.GetError().message);
    // Never overwrite what could not be read: a new game starts beside it.
    progressFileBlocked = !SaveFiles::SetAside(GAME_DATA_FILE_NAME).has_value();
}

void Globals::Save() {
    // The stamp is set before LocalSave so that the file written next carries it.
    if (pigmora::GameState* gameState = GameState()) {
        gameState->SetSaveTimestamp();
    }
    LocalSave();
    CloudSaveManager::Instance().SaveToCloud();
    ++saveCount;
}

void Globals::LocalSave() {
    // Counts calls, not successful writes: it rises before any of the early returns. One Save
    // therefore raises both counters by one, even when nothing reaches the disk.
    ++localSaveCount;
    const pigmora::GameState* gameState = GameState();
    if (gameState == nullptr) {
        engine::Debug::LogError("Progress not saved: no progress is loaded");
        return;
    }
    if (progressFileBlocked) {
        // The unreadable file is still in the way: try once more to set it aside.
        progressFileBlocked = !SaveFiles::SetAside(GAME_DATA_FILE_NAME).has_value();
        // The progress stays in memory, and the next save makes another attempt.
        if (progressFileBlocked) {
            engine::Debug::LogError("Progress not saved: the unreadable '" +
                                    std::string(GAME_DATA_FILE_NAME) + "' is in the way");
            return;
        }
    }
    // The whole record is encoded before the file is touched, so a failed encoding leaves the
    // previous file in place.
    auto bytes = SaveFormat::Write(*gameState);
    if (!bytes) {
        engine::Debug::LogError("Progress not saved: " + bytes.GetError().message);
        return;
    }
    SaveFiles::Write(GAME_DATA_FILE_NAME, *bytes);  // a failure is logged; play goes on
}

void Globals::IncrementLevelAttempts(const LevelImpl& level) {
    pigmora::GameState* gameState = RequireGameState("Attempt not counted");
    if (gameState == nullptr) {
        return;
    }
    // Story levels are counted under their number and other modes under their string id, in two
    // separate maps.
    if (level.LevelType() == LevelInterface::Type::Story) {
        CountAttempt(gameState->levelStats, level.LevelId(), level);
    } else {
        CountAttempt(gameState->nonStoryLevelStats, level.GetLevelStringId(), level);
    }
    Save();
}

void Globals::UpdateLevelStats(const pigmora::GameState::LevelStats& levelStats) {
    // Set before the progress is checked, so the result screens have their figures even when
    // nothing can be stored.
    lastLevelStats = levelStats;
    pigmora::GameState* gameState = RequireGameState("Level result not stored");
    if (gameState == nullptr) {
        return;
    }
    // Other modes are stored whatever their stars. A story result with 0 stars matches neither
    // branch, so only the Save below runs.
    if (levelStats.levelType != LevelInterface::Type::Story) {
        gameState->StoreNonStoryStats(levelStats);
    } else if (levelStats.stars > 0) {
        pigmora::GameState::LevelStats story = levelStats;
        story.levelType = LevelInterface::Type::Story;
        gameState->StoreLevelStats(story);
    }
    Save();
}

void Globals::IncrementStoryLevelAndSave(const pigmora::GameState::LevelStats& levelStats) {
    lastLevelStats = levelStats;
    pigmora::GameState* gameState = RequireGameState("Level result not stored");
    if (gameState == nullptr) {
        return;
    }
    // The result and the step to the next level are both in memory before the single Save, so one
    // write holds them together. A story level of 7 becomes 8.
    gameState->StoreLevelStats(levelStats);
    gameState->storyLevel = PlusOne(gameState->storyLevel);
    Save();
}

bool Globals::HasSeenAnnouncement(std::string_view id) {
    const pigmora::GameState* gameState = GameState();
    return gameState != nullptr && gameState->announcementsSeen.contains(id);
}

void Globals::AddAnnouncementSeen(std::string_view id) {
    if (pigmora::GameState* gameState = RequireGameState("Announcement not remembered")) {
        gameState->announcementsSeen.insert(std::string(id));
        LocalSave();
    }
}

// Pointers and references taken earlier from GameState(), State() or Economy() must not be used
// after this call.
void Globals::Reset() {
    currentLevel.reset();
    curLevelNum = 0;
    lastLevelStats = {};
    lastLevelGold = 0;
    tryOutLevel = false;
    powerUpToUse = PowerUps::ID::NONE;
    economy.reset();
    Storage() = SaveState();
    saveCount = 0;
    localSaveCount = 0;
    progressFileBlocked = false;
    CloudSaveManager::Instance().Reset();
}

}  // namespace pigmora
