#pragma once
// The cloud copy of the whole progress (the SaveState: progress and economy) in one saved game
// of the game-services platform, "pigmora_save_game", opened with the platform's conflict
// resolution (longest play time; the platform breaks ties by the latest commit). Every full
// progress save and economy save writes it; a successful sign-in reads it and merges it into
// the progress in memory.
//
// Each request carries its own kind (read or write) to its callbacks, and requests run one at a
// time in the order they were made, so a sign-in read can never turn into a write. While a read
// is waiting, writes are held and one write of the merged progress follows it: a fresh device
// that signs in and plays at once cannot put its empty progress over the account's copy. A
// read that fails keeps writes held until a later read succeeds, for the same reason.
//
// Everything runs on the main thread: the platform's answers arrive there, and the progress is
// serialised there, when a write's saved game has been opened.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/GameServices.h"

namespace pigmora {

class SaveState;

class CloudSaveManager {
  public:
    static constexpr std::string_view SAVE_NAME = "pigmora_save_game";

    static CloudSaveManager& Instance();

    // Writes the current progress, unless the player is not signed in.
    void SaveToCloud();
    // Reads the saved game and merges it (after a successful sign-in).
    void LoadFromCloud();

    // How many writes were asked for (tests).
    int32_t Requests() const { return requests; }
    // A read is queued or running; writes wait for it.
    bool LoadPending() const { return loadsWaiting > 0; }
    // A write is waiting (behind a read, another write, or an unread cloud copy).
    bool WriteHeld() const { return writeQueued || writeBlocked; }
    // Nothing queued, nothing running; answers of earlier requests are dropped (tests).
    void Reset();

  private:
    enum class Mode { SAVE, LOAD };

    void Pump();
    void Start(Mode mode);
    void Finished();
    void SavedGameOpened(Mode mode, sdk::ServiceStatus status, const sdk::SavedGame& game);
    void SavedGameLoaded(sdk::ServiceStatus status, const std::vector<uint8_t>& data);
    void SavedGameWritten(sdk::ServiceStatus status, const sdk::SavedGame& game);
    void ProcessCloudData(const std::vector<uint8_t>& cloudData);
    static std::optional<std::vector<uint8_t>> ToBytes();
    static std::optional<SaveState> FromBytes(const std::vector<uint8_t>& bytes);
    static void MergeWith(std::optional<SaveState> other);
    // A read has ended (merged, empty, unreadable or failed).
    void LoadEnded(bool read);

    std::deque<Mode> queue;
    bool running = false;
    bool writeQueued = false;
    // The last read failed: the account's copy is unknown, so nothing is written over it.
    bool writeBlocked = false;
    int32_t loadsWaiting = 0;
    int32_t requests = 0;
    // Bumped by Reset so that answers to earlier requests are dropped.
    uint64_t generation = 0;
};

}  // namespace pigmora
