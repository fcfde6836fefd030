/*
 * Runs reads and writes of the cloud copy through a queue that lets one request at a time reach
 * the platform. A public call queues its kind, Pump starts the front entry when nothing is
 * running, and the platform's answers lead through opening to a commit or to a read and merge. A
 * request that has started ends in Finished, which frees the slot and pumps the next. Two flags
 * steer the writes: writeQueued remembers that one is wanted, even while it is out of the queue,
 * and writeBlocked keeps it from starting.
 */
#include "game/progress/CloudSaveManager.h"

#include <memory>
#include <string>

#include "engine/io/Log.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/services/ServicesManager.h"

namespace pigmora {
namespace {

sdk::GameServices* Services() {
    return ServicesManager::GameServicesService();
}

bool Authenticated() {
    sdk::GameServices* services = Services();
    return services != nullptr && services->IsSignedIn();
}

constexpr sdk::ConflictResolution RESOLUTION = sdk::ConflictResolution::LONGEST_PLAYTIME;

}  // namespace

CloudSaveManager& CloudSaveManager::Instance() {
    static CloudSaveManager instance;
    return instance;
}

void CloudSaveManager::SaveToCloud() {
    ++requests;
    if (!Authenticated()) {
        engine::Debug::Log("Not authenticated!");
        return;
    }
    engine::Debug::Log("Saving progress to the cloud... filename: " + std::string(SAVE_NAME));
    if (writeQueued) {
        return;  // the write already waiting takes the progress as it will be then
    }
    // Set before the block is checked: a held write exists only as this flag until LoadEnded(true)
    // queues it.
    writeQueued = true;
    if (writeBlocked) {
        engine::Debug::LogWarning(
            "Cloud write held: the cloud copy has not been read since sign-in");
        return;
    }
    queue.push_back(Mode::SAVE);
    Pump();
}

void CloudSaveManager::LoadFromCloud() {
    engine::Debug::Log("Loading game progress from the cloud.");
    ++loadsWaiting;
    // A write waiting in the queue moves behind the read, so that it writes the merged copy.
    bool movedWrite = false;
    // writeQueued lets at most one write into the queue, so the first hit is the only one. A queue
    // of SAVE becomes LOAD, SAVE. The loop must stop after the erase, which invalidates its
    // iterator.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (*it == Mode::SAVE) {
            queue.erase(it);
            movedWrite = true;
            break;
        }
    }
    queue.push_back(Mode::LOAD);
    if (movedWrite) {
        queue.push_back(Mode::SAVE);
    }
    Pump();
}

void CloudSaveManager::Pump() {
    if (running || queue.empty()) {
        return;
    }
    Mode mode = queue.front();
    queue.pop_front();
    if (mode == Mode::SAVE) {
        // Cleared as the write leaves the queue, so progress saved while this write is running can
        // queue another.
        writeQueued = false;
        if (writeBlocked) {
            writeQueued = true;  // held until a read succeeds
            Pump();
            return;
        }
    }
    Start(mode);
}

void CloudSaveManager::Start(Mode mode) {
    sdk::GameServices* services = Services();
    if (services == nullptr) {
        // Without services a read counts as failed and so blocks writes, while a write is dropped.
        // running is still false here, so Pump goes straight on to the next entry.
        if (mode == Mode::LOAD) {
            LoadEnded(false);
        }
        Pump();
        return;
    }
    // Set before the platform call, so that an answer given during the call would find it set and
    // clear it through Finished.
    running = true;
    // The kind of request travels with it: the answer never depends on what started since.
    services->OpenSavedGame(
        SAVE_NAME, RESOLUTION,
        [this, mode, gen = generation](sdk::ServiceStatus status, const sdk::SavedGame& game) {
            // After a Reset an old answer must not reach Finished: it would clear running for a
            // newer request and let two run at once.
            if (gen == generation) {
                SavedGameOpened(mode, status, game);
            }
        });
}

void CloudSaveManager::Finished() {
    running = false;
    Pump();
}

void CloudSaveManager::SavedGameOpened(Mode mode, sdk::ServiceStatus status,
                                       const sdk::SavedGame& game) {
    if (status != sdk::ServiceStatus::SUCCESS) {
        engine::Debug::LogWarning(std::string("Error opening game: ") +
                                  sdk::ServiceStatusName(status));
        // The block has to be in place before Finished pumps, or a write waiting behind this read
        // would start.
        if (mode == Mode::LOAD) {
            LoadEnded(false);
        }
        Finished();
        return;
    }
    sdk::GameServices* services = Services();
    if (services == nullptr) {
        Finished();
        return;
    }
    if (mode == Mode::SAVE) {
        auto bytes = ToBytes();
        if (!bytes) {
            // The saved game is open by now and no commit will follow, so it is handed back. The
            // request is not repeated.
            services->DiscardSavedGame(game);
            Finished();
            return;
        }
        services->CommitSavedGame(
            game, sdk::SavedGameUpdate{}, std::move(*bytes),
            [this, gen = generation](sdk::ServiceStatus s, const sdk::SavedGame& written) {
                if (gen == generation) {
                    SavedGameWritten(s, written);
                }
            });
        return;
    }
    services->ReadSavedGame(
        game, [this, gen = generation](sdk::ServiceStatus s, const std::vector<uint8_t>& data) {
            if (gen == generation) {
                SavedGameLoaded(s, data);
            }
        });
}

void CloudSaveManager::SavedGameWritten(sdk::ServiceStatus status, const sdk::SavedGame& game) {
    if (status == sdk::ServiceStatus::SUCCESS) {
        engine::Debug::Log("Game " + game.description + " written");
    } else {
        engine::Debug::LogWarning(std::string("Error saving game: ") +
                                  sdk::ServiceStatusName(status));
    }
    Finished();
}

void CloudSaveManager::SavedGameLoaded(sdk::ServiceStatus status,
                                       const std::vector<uint8_t>& data) {
    if (status != sdk::ServiceStatus::SUCCESS) {
        engine::Debug::LogWarning(std::string("Error reading game: ") +
                                  sdk::ServiceStatusName(status));
        LoadEnded(false);
        Finished();
        return;
    }
    engine::Debug::Log(std::string("SaveGameLoaded, success=") + sdk::ServiceStatusName(status));
    // The order matters: merge first, then release the writes, then pump, so that a waiting write
    // serialises the merged progress.
    ProcessCloudData(data);
    LoadEnded(true);
    Finished();
}

void CloudSaveManager::ProcessCloudData(const std::vector<uint8_t>& cloudData) {
    // An empty copy is still a successful read: the caller goes on to LoadEnded(true), which lets
    // writes through.
    if (cloudData.empty()) {
        engine::Debug::Log("No data saved to the cloud yet...");
        return;
    }
    engine::Debug::Log("Decoding cloud data from bytes.");
    auto other = FromBytes(cloudData);
    engine::Debug::Log("Merging with existing game progress.");
    MergeWith(std::move(other));
}

void CloudSaveManager::LoadEnded(bool read) {
    if (loadsWaiting > 0) {
        --loadsWaiting;
    }
    if (!read) {
        if (!writeBlocked) {
            engine::Debug::LogWarning(
                "The cloud copy could not be read: cloud writes are held until it is");
        }
        writeBlocked = true;
        return;
    }
    writeBlocked = false;
    // A write asked for while the copy was unknown now writes the merged progress.
    if (writeQueued) {
        // A write asked for during the read still waits in the queue and must not be added twice.
        // One held after an earlier failure was taken out by Pump, or never queued by SaveToCloud,
        // and goes back in here.
        bool inQueue = false;
        for (Mode m : queue) {
            inQueue = inQueue || m == Mode::SAVE;
        }
        if (!inQueue) {
            queue.push_back(Mode::SAVE);
        }
    }
}

std::optional<std::vector<uint8_t>> CloudSaveManager::ToBytes() {
    // The economy joins the copy even before anything in the game has asked for it.
    Globals::Economy();
    auto bytes = SaveFormat::Write(Globals::State());
    if (!bytes) {
        engine::Debug::LogError("Cloud copy not written: " + bytes.GetError().message);
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<SaveState> CloudSaveManager::FromBytes(const std::vector<uint8_t>& bytes) {
    auto read = SaveFormat::ReadSaveState(bytes);
    if (!read) {
        ServicesManager::ReportError("CloudSaveReadException",
                                     "Couldn't read the cloud copy: " + read.GetError().message);
        return std::nullopt;
    }
    return std::move(*read);
}

void CloudSaveManager::MergeWith(std::optional<SaveState> other) {
    if (!other || (!other->gameState && !other->EconomyState())) {
        engine::Debug::Log("Loaded save string doesn't have any content");
        return;
    }
    Globals::State().MergeWith(*other, false);
    // A cloud manager that was not taken over must not go on hearing the game's events.
    const GameState* mine = Globals::GameState();
    // Equal pointers mean the merge adopted the cloud manager, and OnDestroy would then hit the
    // live one. The game state is fetched after the merge because the merge may have changed it.
    if (other->gameState && other->gameState->dailyChallengeManager &&
        (mine == nullptr ||
         mine->dailyChallengeManager != other->gameState->dailyChallengeManager)) {
        other->gameState->dailyChallengeManager->OnDestroy();
    }
}

void CloudSaveManager::Reset() {
    queue.clear();
    running = false;
    writeQueued = false;
    writeBlocked = false;
    loadsWaiting = 0;
    requests = 0;
    ++generation;
}

}  // namespace pigmora
