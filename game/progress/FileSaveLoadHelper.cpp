/*
 * Chooses which data file a loader reads, applies it, and replaces it with a downloaded one when
 * the configuration names another. Load applies the wanted file if it is readable; otherwise it
 * applies the stored file or the built-in data first and then starts the download. OnDownloaded
 * checks the temporary file, renames it into place, applies it, saves the progress and only then
 * deletes the old file. The loaders share one set of names being downloaded, and each hook set
 * must run decode successfully before apply.
 */
#include "game/progress/FileSaveLoadHelper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFiles.h"
#include "game/services/RemoteConfigDefaults.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ServicesManager.h"
#include "sdk/CloudStorage.h"
#include "sdk/FileNames.h"

namespace pigmora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view DOWNLOAD_SUFFIX = ".download";

// Files of the data folder that a data file must never be, by prefix (so that set-aside copies
// such as "gameState.gd.bad-..." are covered too). Compared without regard to case, for
// folders on file systems that ignore it.
constexpr std::array<std::string_view, 7> RESERVED_PREFIXES = {
    SaveFiles::GAME_STATE_FILE, SaveFiles::ECONOMY_FILE, "settings.json", "remoteConfig.json",
    "analytics.jsonl",          "crashes.jsonl",         "services.db",
};

// The casts to unsigned char matter: std::tolower has undefined behavior for a negative char,
// which a non-ASCII byte in a name can be.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Text of nothing but whitespace gives an empty string; " a.ld\n" gives "a.ld".
std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// Gives an empty string when the key has no default or its default is not text. Load takes an
// empty name as a sign to use built-in data only.
std::string DefaultName(std::string_view key) {
    const RemoteConfigDefaults::Entry* entry = RemoteConfigDefaults::Find(key);
    if (entry != nullptr) {
        if (const auto* text = std::get_if<std::string_view>(&entry->value)) {
            return std::string(*text);
        }
    }
    return {};
}

// The progress record's member that stores each kind's name in use.
struct Kind {
    std::string_view key;
    std::string GameState::*stored;
};
// The member pointers let UsedByAnotherKind read the current name of each kind from the live
// record, so a name changed by a load or a merge counts at once.
constexpr std::array<Kind, 3> KINDS = {{
    {"levelDataName", &GameState::savedLevelData},
    {"challengeDataName", &GameState::challengeData},
    {"rewardDataName", &GameState::rewardData},
}};

// Whether another data kind has `name` as the file it uses.
bool UsedByAnotherKind(std::string_view key, std::string_view name) {
    const GameState* gameState = Globals::GameState();
    if (gameState == nullptr) {
        return false;
    }
    for (const Kind& kind : KINDS) {
        if (kind.key != key && gameState->*kind.stored == name) {
            return true;
        }
    }
    return false;
}

// Downloads in flight, by file name (main thread).
std::set<std::string>& InFlight() {
    static std::set<std::string> names;
    return names;
}

// The error_code overload does not throw, and a file that is already gone is no error, so callers
// need not check first.
void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

DataFileLoader::DataFileLoader(std::string lastFileName_)
    : lastFileName(std::move(lastFileName_)) {}

bool DataFileLoader::IsUsableName(std::string_view name) {
    if (name.size() > MAX_NAME_LENGTH || !sdk::IsBareFileName(name)) {
        return false;
    }
    // Such a name could be the temporary name of another download: "a.ld.download" is where "a.ld"
    // arrives.
    if (name.ends_with(DOWNLOAD_SUFFIX)) {
        return false;
    }
    return std::none_of(RESERVED_PREFIXES.begin(), RESERVED_PREFIXES.end(),
                        [&](std::string_view prefix) { return StartsWithNoCase(name, prefix); });
}

std::string DataFileLoader::WantedName(std::string_view remoteConfigFileName) {
    std::string name = Trim(ServicesManager::GetString(remoteConfigFileName));
    if (IsUsableName(name)) {
        return name;
    }
    std::string fallback = DefaultName(remoteConfigFileName);
    engine::Debug::LogError("Data file name '" + name + "' of " +
                            std::string(remoteConfigFileName) +
                            " is not a usable file name; using '" + fallback + "'");
    return fallback;
}

std::string DataFileLoader::ConfiguredName(std::string_view remoteConfigFileName,
                                           const std::string& storedName) {
    // Both Load and OnDownloaded ask here, so a finished download is judged by the same rule that
    // started it.
    if (!ServicesManager::RemoteConfig().HasRemoteValues() && IsUsableName(storedName)) {
        return storedName;
    }
    return WantedName(remoteConfigFileName);
}

std::string DataFileLoader::DownloadName(std::string_view name) {
    return std::string(name) + std::string(DOWNLOAD_SUFFIX);
}

void DataFileLoader::Load(std::string_view key, Hooks hooks) {
    // The stored name is repaired before ConfiguredName sees it, because it may be read from disk
    // below and is a candidate for deletion after a download.
    if (!IsUsableName(lastFileName)) {
        std::string fallback = DefaultName(key);
        engine::Debug::LogError("Stored data file name '" + lastFileName + "' of " +
                                std::string(key) + " is not a usable file name; using '" +
                                fallback + "'");
        lastFileName = fallback;
    }
    fileName = ConfiguredName(key, lastFileName);
    if (fileName.empty()) {
        hooks.fallback();  // a key without a name of its own: built-in data only
        return;
    }
    // A wanted file already in the folder is applied at once and nothing is downloaded.
    if (LoadDataFromPath(fileName, hooks)) {
        return;
    }
    // The wanted file is also the stored one and has just failed to load, so reading it again is
    // pointless; built-in data is used and no download starts.
    if (lastFileName == fileName) {
        hooks.fallback();
        return;
    }
    // The client gets a table now, whatever becomes of the download. With "a.ld" stored and "b.ld"
    // wanted but absent, a.ld is applied here, and b.ld takes over when it arrives.
    if (!LoadDataFromPath(lastFileName, hooks)) {
        hooks.fallback();
    }
    // Putting the download in place would overwrite the file the other kind reads.
    if (UsedByAnotherKind(key, fileName)) {
        engine::Debug::LogError("Data file '" + fileName + "' of " + std::string(key) +
                                " is the file of another kind of data; not downloaded");
        return;
    }
    StartDownload(std::string(key), std::move(hooks));
}

// True means that apply has run. A missing file is an ordinary false without a report, while one
// that cannot be read or decoded is reported; either way the current table is untouched.
bool DataFileLoader::LoadDataFromPath(const std::string& name, const Hooks& hooks) {
    if (name.empty()) {
        return false;
    }
    const fs::path path = engine::DataFolder::File(name);
    if (!engine::FileExists(path)) {
        return false;
    }
    auto bytes = SaveFiles::ReadBounded(path, MAX_FILE_BYTES);
    // A read error and a decode error end up in the same status, so one branch handles both.
    engine::Status st = bytes ? hooks.decode(*bytes) : engine::Status(bytes.GetError());
    if (!st) {
        ServicesManager::ReportError(
            "DataFileReadException",
            "Couldn't read the data file '" + name + "': " + st.GetError().message);
        return false;
    }
    hooks.apply(name);
    return true;
}

void DataFileLoader::StartDownload(std::string key, Hooks hooks) {
    const std::string temp = DownloadName(fileName);
    // Inserting both tests and claims the name in one step.
    if (!InFlight().insert(fileName).second) {
        return;  // the download already running delivers this file
    }
    sdk::CloudStorage* storage = ServicesManager::Storage();
    if (storage == nullptr) {
        InFlight().erase(fileName);
        engine::Debug::LogWarning("No cloud storage: data file '" + fileName + "' not downloaded");
        return;
    }
    engine::Debug::Log("Downloading data file '" + fileName + "'");
    // The callback holds this pointer, so the loader outlives the client that dropped it. The
    // object must already be owned by a shared_ptr.
    auto self = shared_from_this();
    storage->Download(
        fileName, temp,
        [self, key = std::move(key), hooks = std::move(hooks)](const sdk::DownloadResult& result) {
            self->OnDownloaded(key, hooks, result.status == sdk::DownloadStatus::SUCCESS,
                               result.error);
        });
}

void DataFileLoader::OnDownloaded(const std::string& key, const Hooks& hooks, bool succeeded,
                                  const std::string& error) {
    // Released before any of the checks, so each early return below leaves the name free for a
    // later load.
    InFlight().erase(fileName);
    const fs::path temp = engine::DataFolder::File(DownloadName(fileName));
    if (!succeeded) {
        // The previous file or the built-in data stays in use; the next load tries again.
        RemoveQuietly(temp);
        engine::Debug::LogError("Download of data file '" + fileName + "' failed: " + error);
        return;
    }
    // The configuration may have changed while the file was on its way, so the name is worked out
    // again rather than taken from the start of the download.
    if (ConfiguredName(key, lastFileName) != fileName) {
        RemoveQuietly(temp);
        engine::Debug::LogWarning("Data file '" + fileName +
                                  "' arrived after the configuration named another; discarded");
        return;
    }
    // Decoding happens on the temporary file, so a rejected one never touches an existing file of
    // the final name.
    auto bytes = SaveFiles::ReadBounded(temp, MAX_FILE_BYTES);
    engine::Status st = bytes ? hooks.decode(*bytes) : engine::Status(bytes.GetError());
    if (!st) {
        RemoveQuietly(temp);
        ServicesManager::ReportError(
            "DataFileReadException",
            "Downloaded data file '" + fileName + "' rejected: " + st.GetError().message);
        return;
    }
    const fs::path target = engine::DataFolder::File(fileName);
    if (engine::InspectEntry(target) == engine::EntryKind::OTHER) {
        RemoveQuietly(temp);
        engine::Debug::LogError("Data file '" + fileName +
                                "' not put in place: the name is taken by a " +
                                engine::EntryKindName(target));
        return;
    }
    std::error_code ec;
    // Both names are in the data folder, so this is a rename and not a copy; on failure the
    // temporary file is removed and the old table stays.
    fs::rename(temp, target, ec);
    if (ec) {
        RemoveQuietly(temp);
        engine::Debug::LogError("Couldn't put the data file '" + fileName +
                                "' in place: " + ec.message());
        return;
    }
    // Applied only after the rename, so the name handed to the client is that of a file already in
    // place.
    hooks.apply(fileName);
    // The new name is on the device before the file it replaces goes.
    if (Globals::GameState() != nullptr) {
        Globals::LocalSave();
    }
    // A file fetched again under its own name must not be deleted right after it was put in place,
    // and a file shared with another kind must stay.
    if (lastFileName != fileName && IsUsableName(lastFileName) &&
        !UsedByAnotherKind(key, lastFileName)) {
        RemoveQuietly(engine::DataFolder::File(lastFileName));
    }
    // Set last, because the deletion above still needs the old name.
    lastFileName = fileName;
}

}  // namespace pigmora
