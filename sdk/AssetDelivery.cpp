// The local asset delivery: packs are folders or bundle files below a root (or a URL), copied
// into the data folder by a worker thread and announced on the main thread. In order:
//   status and error names, the network kinds
//   listing a pack and the outcome of one transfer
//   Impl: which packs exist and how each is delivered, downloads (folder, file, URL), the
//     mobile-data question, the main-thread hand-over
//   LocalAssetDelivery: the public calls (start, poll, retrieve a pack or a bundle, remove)

#include "sdk/AssetDelivery.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/MainThread.h"
#include "sdk/FileNames.h"
#include "sdk/Http.h"
#include "sdk/Worker.h"

namespace sdk {
namespace fs = std::filesystem;

// The switches here and in AssetDeliveryErrorName have no default case, so the line after each
// switch catches only a value cast from a number outside the enumerators. The returned strings are
// literals and never need freeing.
const char* AssetPackStatusName(AssetPackStatus status) {
    switch (status) {
        case AssetPackStatus::PENDING:
            return "Pending";
        case AssetPackStatus::DOWNLOADING:
            return "Downloading";
        case AssetPackStatus::WAITING_FOR_WIFI:
            return "WaitingForWifi";
        case AssetPackStatus::COMPLETED:
            return "Completed";
        case AssetPackStatus::FAILED:
            return "Failed";
    }
    return "Unknown";
}

const char* AssetDeliveryErrorName(AssetDeliveryError error) {
    switch (error) {
        case AssetDeliveryError::NONE:
            return "NoError";
        case AssetDeliveryError::PACK_UNAVAILABLE:
            return "PackUnavailable";
        case AssetDeliveryError::INVALID_REQUEST:
            return "InvalidRequest";
        case AssetDeliveryError::BUNDLE_UNAVAILABLE:
            return "BundleUnavailable";
        case AssetDeliveryError::INSUFFICIENT_STORAGE:
            return "InsufficientStorage";
        case AssetDeliveryError::INTERNAL_ERROR:
            return "InternalError";
        case AssetDeliveryError::NETWORK_ERROR:
            return "NetworkError";
    }
    return "Unknown";
}

// The match is exact and case-sensitive: "wifi" gives WIFI, while "WiFi" or an empty text gives
// nullopt, which leaves the fallback to the caller.
std::optional<NetworkKind> ParseNetworkKind(std::string_view text) {
    if (text == "wifi") {
        return NetworkKind::WIFI;
    }
    if (text == "cellular") {
        return NetworkKind::CELLULAR;
    }
    if (text == "offline") {
        return NetworkKind::OFFLINE;
    }
    return std::nullopt;
}

AssetPackRequest::AssetPackRequest(std::string packName, bool wantsBundle)
    : packName_(std::move(packName)), wantsBundle_(wantsBundle) {}

namespace {

// DeliveryOf reads the delivery mode from this file, and OpenBundle skips it when it looks for a
// pack's single bundle.
constexpr const char* PACK_FILE = "pack.json";

// Every regular file under `root` with its size; symbolic links are not followed.
struct Listing {
    // Paths are kept relative so that Copy can join each one to both the source folder and the
    // temporary target.
    std::vector<std::pair<fs::path, uint64_t>> files;  // relative paths
    uint64_t total = 0;
    // False when the root cannot be opened; callers then report the pack as unavailable.
    bool ok = true;
};

Listing ListPack(const fs::path& root) {
    Listing out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        out.ok = false;
        return out;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            out.ok = false;
            return out;
        }
        // is_regular_file looks through a link at its target, so a link to a file would pass the
        // first test; the second one is what keeps links out.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            uint64_t size = it->file_size(ec);
            out.files.emplace_back(fs::relative(it->path(), root, ec), size);
            out.total += size;
        }
    }
    return out;
}

// What the worker hands back to the main thread. It starts out as a failure with an internal
// error, so an early return in Copy or CopyOne reports failure unless the code set a more exact
// error; success has to be set explicitly.
struct Outcome {
    AssetPackStatus status = AssetPackStatus::FAILED;
    AssetDeliveryError error = AssetDeliveryError::INTERNAL_ERROR;
    uint64_t total = 0;
    std::shared_ptr<engine::AssetBundle> bundle;
};

// The clock for the simulated download speed, in seconds. It reads the engine only on the main
// thread and gives 0 elsewhere, so start and due times must be taken on the main thread to be
// comparable.
double Now() {
    return engine::MainThread::IsMainThread() && engine::Engine::Exists()
               ? engine::Engine::Get().unscaledTime
               : 0.0;
}

}  // namespace

// State shared by the public calls and the worker jobs. Jobs read the settings and the download
// root and work on files; the closures they return go to the main thread and change the maps and
// lists there. Keep to that split, because nothing here takes a lock.
struct LocalAssetDelivery::Impl {
    LocalAssetDeliverySettings settings;
    fs::path downloadRoot;
    bool started = false;
    // Set when the player accepts mobile data and not reset afterwards, so later requests on
    // mobile data start without waiting.
    bool consent = false;
    // Remembered answers of IsDownloaded; a missing name means that the disk has not been looked
    // at yet. The transparent std::less<> allows a lookup by string_view without building a
    // string.
    std::map<std::string, bool, std::less<>> downloaded;
    // Unfinished requests, keyed by pack name and whether a bundle is wanted. A plain and a bundle
    // request for one pack are therefore two entries, and both may be transferring at once.
    std::map<std::pair<std::string, bool>, std::shared_ptr<AssetPackRequest>> running;
    // Requests held for mobile-data consent. They are in `running` too, so asking again for the
    // same pack returns the waiting request.
    std::vector<std::shared_ptr<AssetPackRequest>> waiting;
    CellularDialog dialog;
    // Finished transfers held back until the simulated speed would have brought them.
    struct Held {
        std::shared_ptr<AssetPackRequest> request;
        Outcome outcome;
        double startedAt = 0;
        double dueAt = 0;
    };
    std::vector<Held> held;

    // A URL takes precedence: once it is set, the file-pack and loose-pack tests below are false
    // and the packs folder no longer decides which packs exist.
    bool FromUrl() const { return !settings.packsUrl.empty(); }

    // A pack that is one plain bundle file in the packs folder.
    bool IsFilePack(std::string_view name) const {
        std::error_code ec;
        // The name test comes before the path is joined, so a name it refuses is never looked up
        // on disk.
        return !FromUrl() && !settings.packsFolder.empty() && IsBareFileName(name) &&
               fs::is_regular_file(settings.packsFolder / std::string(name), ec);
    }
    // The discrete pack made of the packs folder's loose files.
    bool IsLooseDiscretePack(std::string_view name) const {
        std::error_code ec;
        // A real folder with the discrete pack's name wins over the loose files, and the pack is
        // then handled like any other folder pack.
        return !FromUrl() && !settings.packsFolder.empty() && !settings.discretePack.empty() &&
               name == settings.discretePack &&
               !fs::is_directory(settings.packsFolder / std::string(name), ec);
    }
    // The delivery given in the settings, or on-demand if none is. It serves URL packs and
    // single-file packs; folder packs state theirs in their own pack.json.
    AssetPackDelivery SetDelivery(std::string_view name) const {
        auto it = settings.deliveries.find(name);
        return it != settings.deliveries.end() ? it->second : AssetPackDelivery::ON_DEMAND;
    }

    // Decides both whether a pack exists (nullopt means it does not) and how it is delivered. The
    // order of the tests matters: URL, loose discrete pack, single file, then folder. Nothing is
    // cached, so each call for a local pack goes to the disk.
    std::optional<AssetPackDelivery> DeliveryOf(std::string_view name) const {
        std::error_code ec;
        if (!IsBareFileName(name)) {
            return std::nullopt;
        }
        if (FromUrl()) {
            // No folder can be listed behind a URL, so only packs named in the settings exist
            // there.
            if (settings.deliveries.count(name) == 0) {
                return std::nullopt;
            }
            return SetDelivery(name);
        }
        if (IsLooseDiscretePack(name)) {
            return AssetPackDelivery::INSTALL_TIME;
        }
        if (IsFilePack(name)) {
            return SetDelivery(name);
        }
        if (settings.packsFolder.empty() ||
            !fs::is_directory(settings.packsFolder / std::string(name), ec)) {
            return std::nullopt;
        }
        fs::path file = settings.packsFolder / std::string(name) / PACK_FILE;
        if (!engine::FileExists(file)) {
            return AssetPackDelivery::ON_DEMAND;
        }
        auto bytes = engine::ReadFile(file);
        // Parsing with exceptions turned off yields a discarded value for malformed text. That is
        // not an object, so the mode stays empty and the pack falls through to the warning and
        // on-demand.
        auto doc = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
        std::string mode =
            doc.is_object() && doc.contains("delivery") && doc["delivery"].is_string()
                ? doc["delivery"].get<std::string>()
                : std::string();
        if (mode == "install-time") {
            return AssetPackDelivery::INSTALL_TIME;
        }
        if (mode == "fast-follow") {
            return AssetPackDelivery::FAST_FOLLOW;
        }
        // An empty mode warns as well, so a pack.json without a "delivery" string is reported,
        // whereas a pack with no pack.json is silently on-demand.
        if (mode != "on-demand") {
            engine::Debug::LogWarning("Asset delivery: '" + file.string() +
                                      "' names no known delivery; the pack is on-demand");
        }
        return AssetPackDelivery::ON_DEMAND;
    }

    // The folder that holds a pack's files. Local install-time packs are read in place and
    // everything else from the download folder. A single-file or loose pack gives the packs folder
    // itself, because callers append the file name: file pack "a" is opened as packsFolder/a, but
    // once downloaded as downloadRoot/a/a.
    fs::path Root(std::string_view name) const {
        if (FromUrl() || DeliveryOf(name) != AssetPackDelivery::INSTALL_TIME) {
            return downloadRoot / std::string(name);
        }
        if (IsLooseDiscretePack(name) || IsFilePack(name)) {
            return settings.packsFolder;
        }
        return settings.packsFolder / std::string(name);
    }

    // An install-time pack of a URL is part of the install, but its file still has to come.
    bool NeedsFetch(std::string_view name) const {
        std::error_code ec;
        return FromUrl() && !fs::is_directory(downloadRoot / std::string(name), ec);
    }

    // Looks at the disk once per name and then answers from the cache, so code that adds or
    // removes a pack folder must update `downloaded`, as Finish and RemovePack do.
    bool IsDownloaded(std::string_view name) {
        if (!IsBareFileName(name)) {
            return false;
        }
        if (auto it = downloaded.find(name); it != downloaded.end()) {
            return it->second;
        }
        std::error_code ec;
        // An install-time pack counts as downloaded even when it comes from a URL and is not on
        // disk yet; NeedsFetch covers that gap.
        bool yes = DeliveryOf(name) == AssetPackDelivery::INSTALL_TIME ||
                   fs::is_directory(downloadRoot / std::string(name), ec);
        downloaded[std::string(name)] = yes;
        return yes;
    }

    // Worker thread: copies a pack into the download folder, under a temporary name first.
    Outcome Copy(const std::string& name) const {
        if (FromUrl() || IsFilePack(name)) {
            return CopyOne(name);
        }
        Outcome out;
        fs::path from = settings.packsFolder / name;
        Listing list = ListPack(from);
        out.total = list.total;
        if (!list.ok) {
            out.error = AssetDeliveryError::PACK_UNAVAILABLE;
            return out;
        }
        // This checks the whole pack before anything is written. The same limit is passed again
        // for each file below, which covers a file that grew after the listing.
        if (list.total > settings.maxPackBytes) {
            engine::Debug::LogWarning("Asset delivery: pack '" + name + "' is too large");
            out.error = AssetDeliveryError::INSUFFICIENT_STORAGE;
            return out;
        }
        std::error_code ec;
        fs::create_directories(downloadRoot, ec);
        auto space = fs::space(downloadRoot, ec);
        // If the free space cannot be read, the copy goes ahead and a full disk shows up as a
        // failed file copy. Space exactly equal to the pack's size is accepted.
        if (!ec && space.available < list.total) {
            out.error = AssetDeliveryError::INSUFFICIENT_STORAGE;
            return out;
        }
        fs::path target = downloadRoot / name;
        // The temporary folder lies beside the target, so the final step is a rename within one
        // folder. IsDownloaded tests only for the target folder, so a half-copied pack must never
        // carry that name.
        fs::path partial = downloadRoot / detail::TempName(target);
        for (const auto& [rel, size] : list.files) {
            // Checked between files so that shutdown does not wait for a whole pack. The outcome
            // keeps its failure defaults.
            if (worker.Stopping()) {
                fs::remove_all(partial, ec);
                return out;
            }
            fs::create_directories((partial / rel).parent_path(), ec);
            auto st = detail::CopyFileAtomic(from / rel, partial / rel, settings.maxPackBytes);
            if (!st) {
                engine::Debug::LogWarning("Asset delivery: " + st.GetError().message);
                fs::remove_all(partial, ec);
                return out;
            }
        }
        fs::create_directories(partial, ec);  // an empty pack is still a pack
        fs::rename(partial, target, ec);
        if (ec) {
            fs::remove_all(partial, ec);
            if (!fs::is_directory(target, ec)) {
                return out;
            }
            // Another download of the same pack finished first: its copy serves.
        }
        out.status = AssetPackStatus::COMPLETED;
        out.error = AssetDeliveryError::NONE;
        engine::Debug::Log("Asset delivery: pack '" + name + "' downloaded (" +
                           std::to_string(list.total) + " bytes)");
        return out;
    }

    // Worker thread: a single-file pack (a plain bundle file, or BASE/NAME) into the download
    // folder as NAME/NAME, under a temporary folder name first.
    Outcome CopyOne(const std::string& name) const {
        Outcome out;
        std::error_code ec;
        fs::create_directories(downloadRoot, ec);
        fs::path target = downloadRoot / name;
        fs::path partial = downloadRoot / detail::TempName(target);
        fs::create_directories(partial, ec);
        if (FromUrl()) {
            std::string url = settings.packsUrl;
            if (!url.empty() && url.back() != '/') {
                url += '/';
            }
            url += name;
            std::ofstream file(partial / name, std::ios::binary | std::ios::trunc);
            detail::HttpLimits limits;
            limits.maxBytes = settings.maxPackBytes;
            uint64_t got = 0;
            auto st = detail::HttpGet(
                url,
                [&](const char* data, size_t size) {
                    got += size;
                    // The stream turns false once a write fails, and that result is passed back to
                    // HttpGet.
                    return static_cast<bool>(file.write(data, static_cast<std::streamsize>(size)));
                },
                limits, &worker.StoppingFlag());
            // Closing flushes the buffered bytes, so a full disk may show only now; the stream
            // must be tested after this and before the rename.
            file.close();
            // The bytes received are the only size known for a URL pack; GetDownloadSize reports 0
            // for one.
            out.total = got;
            if (!st || !file) {
                engine::Debug::LogWarning(
                    "Asset delivery: " + url + ": " +
                    (st ? std::string("cannot be written") : st.GetError().message));
                out.error = AssetDeliveryError::NETWORK_ERROR;
                fs::remove_all(partial, ec);
                return out;
            }
        } else {
            fs::path from = settings.packsFolder / name;
            out.total = fs::file_size(from, ec);
            if (ec) {
                out.error = AssetDeliveryError::PACK_UNAVAILABLE;
                fs::remove_all(partial, ec);
                return out;
            }
            auto st = detail::CopyFileAtomic(from, partial / name, settings.maxPackBytes);
            if (!st) {
                engine::Debug::LogWarning("Asset delivery: " + st.GetError().message);
                // The error code is chosen by the message text: one containing "too large" becomes
                // a storage error, any other an internal one. Rewording that message where it is
                // made changes the code callers see.
                out.error = st.GetError().message.find("too large") != std::string::npos
                                ? AssetDeliveryError::INSUFFICIENT_STORAGE
                                : AssetDeliveryError::INTERNAL_ERROR;
                fs::remove_all(partial, ec);
                return out;
            }
        }
        fs::rename(partial, target, ec);
        // The rename also fails when another request has already put the pack in place; an
        // existing target folder then counts as success, as in Copy.
        if (ec) {
            fs::remove_all(partial, ec);
            if (!fs::is_directory(target, ec)) {
                return out;
            }
        }
        out.status = AssetPackStatus::COMPLETED;
        out.error = AssetDeliveryError::NONE;
        engine::Debug::Log("Asset delivery: pack '" + name + "' downloaded (" +
                           std::to_string(out.total) + " bytes)");
        return out;
    }

    // Worker thread: opens the bundle file of a downloaded pack.
    static void OpenBundle(const std::string& name, const fs::path& root, Outcome& out) {
        std::error_code ec;
        fs::path file = root / name;
        if (!fs::is_regular_file(file, ec)) {
            file.clear();
            int count = 0;
            // Without a file named after the pack, a lone file directly in the folder will do. A
            // folder with pack.json and level.bin counts 1 and opens level.bin; a second data file
            // makes the count 2 and the choice ambiguous. Subfolders are not searched.
            for (const auto& e : fs::directory_iterator(root, ec)) {
                if (e.is_regular_file(ec) && e.path().filename() != PACK_FILE) {
                    file = e.path();
                    ++count;
                }
            }
            if (count != 1) {
                // `file` still holds the last candidate seen, so it must be cleared for the empty
                // test below to report the failure.
                file.clear();
            }
        }
        if (file.empty()) {
            out.status = AssetPackStatus::FAILED;
            out.error = AssetDeliveryError::BUNDLE_UNAVAILABLE;
            engine::Debug::LogWarning("Asset delivery: pack '" + name + "' holds no single bundle");
            return;
        }
        auto bundle = engine::AssetBundle::LoadFromFile(file.string());
        if (!bundle) {
            out.status = AssetPackStatus::FAILED;
            out.error = AssetDeliveryError::BUNDLE_UNAVAILABLE;
            engine::Debug::LogError("Asset delivery: pack '" + name +
                                    "': " + bundle.GetError().message);
            return;
        }
        out.bundle = std::move(*bundle);
    }

    // Declared last so that it is destroyed first, while the settings and paths that its jobs
    // reach through a raw pointer still exist. Add new members above it.
    detail::Worker worker{"asset delivery"};
};

// Replaces a request's whole visible state at once. Passing a null bundle drops any bundle the
// request held.
void LocalAssetDelivery::Update(AssetPackRequest& r, AssetPackStatus status,
                                AssetDeliveryError error, uint64_t total, uint64_t done,
                                std::shared_ptr<engine::AssetBundle> bundle) {
    r.status_ = status;
    r.error_ = error;
    r.totalBytes_ = total;
    r.bytesDownloaded_ = done;
    r.bundle_ = std::move(bundle);
}

// Impl is held by a shared_ptr so that callbacks can keep a weak_ptr and notice that the service
// is gone.
LocalAssetDelivery::LocalAssetDelivery(LocalAssetDeliverySettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
    fs::path folder = impl_->settings.dataFolder.empty() ? engine::DataFolder::Path()
                                                         : impl_->settings.dataFolder;
    impl_->downloadRoot = folder / DOWNLOAD_FOLDER;
}

LocalAssetDelivery::~LocalAssetDelivery() = default;

std::optional<AssetPackDelivery> LocalAssetDelivery::DeliveryOf(std::string_view packName) const {
    return impl_->DeliveryOf(packName);
}

void LocalAssetDelivery::GetDownloadSize(
    std::string_view packName, std::function<void(AssetDeliveryError, uint64_t)> onComplete) {
    EnsureStarted();
    std::string name(packName);
    // Both facts are settled before the job is queued, and the job only turns them into an error.
    // An invalid name is therefore answered through the callback like any other result.
    bool known = impl_->DeliveryOf(name).has_value();
    bool valid = IsBareFileName(name);
    std::weak_ptr<Impl> weak = impl_;
    // The job gets a raw pointer and only the main-thread closure locks the weak one. A strong
    // pointer inside a job could make the worker thread the last owner, and Impl would then be
    // destroyed on its own worker.
    Impl* impl = impl_.get();
    impl_->worker.Run([impl, weak, name, known, valid, cb = std::move(onComplete)] {
        AssetDeliveryError error = AssetDeliveryError::NONE;
        uint64_t size = 0;
        if (!valid) {
            error = AssetDeliveryError::INVALID_REQUEST;
        } else if (!known) {
            error = AssetDeliveryError::PACK_UNAVAILABLE;
        } else if (impl->FromUrl()) {
            size = 0;  // known once it is fetched
        } else if (impl->IsFilePack(name)) {
            std::error_code ec;
            size = fs::file_size(impl->settings.packsFolder / name, ec);
            error = ec ? AssetDeliveryError::PACK_UNAVAILABLE : AssetDeliveryError::NONE;
        } else if (impl->IsLooseDiscretePack(name)) {
            size = 0;
        } else {
            Listing list = ListPack(impl->settings.packsFolder / name);
            error = list.ok ? AssetDeliveryError::NONE : AssetDeliveryError::PACK_UNAVAILABLE;
            size = list.total;
        }
        return [weak, error, size, cb] {
            // The answer is dropped if the service was destroyed in the meantime; an empty
            // callback is allowed.
            if (weak.lock() && cb) {
                cb(error, size);
            }
        };
    });
}

bool LocalAssetDelivery::IsDownloaded(std::string_view packName) {
    EnsureStarted();
    return impl_->IsDownloaded(packName);
}

// Public calls that depend on the download folder run this first; the work happens once, on the
// first such call.
void LocalAssetDelivery::EnsureStarted() {
    Impl& impl = *impl_;
    if (impl.started) {
        return;
    }
    // Must be set before the loop below, because Retrieve calls this method again and would
    // otherwise recurse without end.
    impl.started = true;
    // Runs before this object queues its first transfer, so none of its own temporary folders can
    // be swept away.
    detail::TempFile::RemoveStale(impl.downloadRoot);
    if (impl.settings.packsFolder.empty()) {
        return;
    }
    // Fast-follow packs come down on their own once the game uses the service.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(impl.settings.packsFolder, ec)) {
        names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified; sorting makes the fast-follow transfers start in the same
    // order on each run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (impl.DeliveryOf(name) == AssetPackDelivery::FAST_FOLLOW && !impl.IsDownloaded(name)) {
            Retrieve(name, false);
        }
    }
}

// The single end point of a transfer, whether it comes straight from the worker's closure or later
// from Poll. It publishes the result, updates the cache and releases the `running` entry.
void LocalAssetDelivery::Finish(const std::shared_ptr<Impl>& self,
                                const std::shared_ptr<AssetPackRequest>& r, AssetPackStatus status,
                                AssetDeliveryError error, uint64_t total,
                                std::shared_ptr<engine::AssetBundle> bundle) {
    bool downloaded = status == AssetPackStatus::COMPLETED;
    Update(*r, status, error, total, downloaded ? total : 0, std::move(bundle));
    if (downloaded) {
        self->downloaded[r->PackName()] = true;
    }
    // Erased on failure too, so the next Retrieve makes a new request instead of returning the
    // failed one. The key must match the one built in Retrieve.
    self->running.erase({r->PackName(), r->WantsBundle()});
    if (status == AssetPackStatus::FAILED) {
        engine::Debug::LogWarning("Asset delivery: retrieving pack '" + r->PackName() +
                                  "' failed: " + AssetDeliveryErrorName(error));
        // A downloaded copy that does not open is thrown away, so the next request fetches the
        // pack again instead of failing on the same bytes for ever.
        if (error == AssetDeliveryError::BUNDLE_UNAVAILABLE &&
            self->DeliveryOf(r->PackName()) != AssetPackDelivery::INSTALL_TIME) {
            std::error_code ec;
            // Only a bundle that could not be opened leads here; other failures leave the download
            // folder alone. Install-time packs are excluded because they belong to the install.
            fs::remove_all(self->downloadRoot / r->PackName(), ec);
            self->downloaded[r->PackName()] = false;
        }
    }
}

// Expects the request to be in `running` already. With needsCopy false nothing is copied and the
// job only opens the bundle of a pack that is already there.
void LocalAssetDelivery::Transfer(const std::shared_ptr<Impl>& impl,
                                  std::shared_ptr<AssetPackRequest> r, bool needsCopy) {
    std::weak_ptr<Impl> weak = impl;
    Impl* raw = impl.get();
    std::string name = r->PackName();
    bool wantsBundle = r->WantsBundle();
    fs::path root = raw->Root(name);
    const double startedAt = Now();
    Update(*r, AssetPackStatus::DOWNLOADING, AssetDeliveryError::NONE, 0, 0, nullptr);
    raw->worker.Run([raw, weak, name, root, needsCopy, wantsBundle, r, startedAt] {
        Outcome out;
        if (needsCopy) {
            out = raw->Copy(name);
        } else {
            // Nothing had to be fetched, so the outcome starts as completed; OpenBundle can still
            // turn it into a failure.
            out.status = AssetPackStatus::COMPLETED;
            out.error = AssetDeliveryError::NONE;
        }
        bool downloaded = out.status == AssetPackStatus::COMPLETED;
        if (downloaded && wantsBundle) {
            Impl::OpenBundle(name, root, out);
        }
        return [weak, r, out, needsCopy, startedAt] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            const double speed = self->settings.bytesPerSecond;
            if (needsCopy && speed > 0 && out.total > 0) {
                // With 10,000,000 bytes at 2,000,000 bytes per second and a start at 3.0, the
                // result is due at 8.0. If the real copy ends at 4.0 it is held; if it ends at 9.0
                // it is finished at once.
                double due = startedAt + static_cast<double>(out.total) / speed;
                if (Now() < due) {
                    // The request stays DOWNLOADING while held, but its total is set now so that
                    // Poll's byte counts can be shown against it.
                    r->totalBytes_ = out.total;
                    self->held.push_back({r, out, startedAt, due});
                    return;
                }
            }
            Finish(self, r, out.status, out.error, out.total, out.bundle);
        };
    });
}

// Finishes held transfers that are due and advances the progress of the rest. A held request
// completes nowhere else, so this has to be called regularly while a speed is simulated.
void LocalAssetDelivery::Poll() {
    if (impl_->held.empty()) {
        return;
    }
    const double now = Now();
    // The list is taken out first, because entries that are not due are pushed back into it during
    // the loop.
    auto held = std::move(impl_->held);
    impl_->held.clear();
    for (auto& h : held) {
        if (now >= h.dueAt) {
            Finish(impl_, h.request, h.outcome.status, h.outcome.error, h.outcome.total,
                   h.outcome.bundle);
        } else {
            // Started at 3.0 and due at 8.0, a poll at 5.0 gives 0.4, or 4,000,000 of 10,000,000
            // bytes. The lower bound on the divisor prevents division by zero.
            double part = (now - h.startedAt) / std::max(1e-9, h.dueAt - h.startedAt);
            h.request->bytesDownloaded_ =
                static_cast<uint64_t>(std::clamp(part, 0.0, 1.0) * h.outcome.total);
            impl_->held.push_back(std::move(h));
        }
    }
}

// An empty dialog makes ShowCellularDataConfirmation use the answer from the settings.
void LocalAssetDelivery::SetCellularDialog(CellularDialog dialog) {
    impl_->dialog = std::move(dialog);
}

// Always returns a request, never null; refusals come back already FAILED. The checks run from
// cheapest to final, and only a request that passes them all enters `running`.
std::shared_ptr<AssetPackRequest> LocalAssetDelivery::Retrieve(std::string_view packName,
                                                               bool wantsBundle) {
    EnsureStarted();
    Impl& impl = *impl_;
    std::string name(packName);
    auto key = std::make_pair(name, wantsBundle);
    // Two calls for the same pack and kind share one request and one transfer.
    if (auto it = impl.running.find(key); it != impl.running.end()) {
        return it->second;
    }
    auto r = std::make_shared<AssetPackRequest>(name, wantsBundle);
    if (!IsBareFileName(name)) {
        engine::Debug::LogWarning("Asset delivery: '" + name + "' is not a pack name");
        Update(*r, AssetPackStatus::FAILED, AssetDeliveryError::INVALID_REQUEST, 0, 0, nullptr);
        return r;
    }
    bool have = impl.IsDownloaded(name);
    // The pack must be known only if it is not on disk, so a downloaded pack stays usable after
    // its source has gone.
    if (!have && !impl.DeliveryOf(name)) {
        engine::Debug::LogWarning("Asset delivery: there is no pack '" + name + "'");
        Update(*r, AssetPackStatus::FAILED, AssetDeliveryError::PACK_UNAVAILABLE, 0, 0, nullptr);
        return r;
    }
    // The second half covers an install-time URL pack, which counts as downloaded before its file
    // has arrived.
    const bool fetch = !have || impl.NeedsFetch(name);
    if (!fetch && !wantsBundle) {
        Update(*r, AssetPackStatus::COMPLETED, AssetDeliveryError::NONE, 0, 0, nullptr);
        return r;
    }
    // Being offline matters only when something must be fetched; opening the bundle of a pack
    // already on disk still works.
    if (fetch && impl.settings.offline) {
        engine::Debug::LogWarning("Asset delivery: pack '" + name + "' needs the network");
        Update(*r, AssetPackStatus::FAILED, AssetDeliveryError::NETWORK_ERROR, 0, 0, nullptr);
        return r;
    }
    impl.running[key] = r;
    // This tests `have` rather than `fetch`, so an install-time URL pack is fetched without
    // asking: it counts as part of the install.
    if (!have && impl.settings.onMobileData && !impl.consent) {
        Update(*r, AssetPackStatus::WAITING_FOR_WIFI, AssetDeliveryError::NONE, 0, 0, nullptr);
        impl.waiting.push_back(r);
        return r;
    }
    Transfer(impl_, r, fetch);
    return r;
}

std::shared_ptr<AssetPackRequest> LocalAssetDelivery::RetrievePack(std::string_view packName) {
    return Retrieve(packName, false);
}

std::shared_ptr<AssetPackRequest> LocalAssetDelivery::RetrieveBundle(std::string_view packName) {
    return Retrieve(packName, true);
}

std::optional<AssetLocation> LocalAssetDelivery::GetAssetLocation(std::string_view packName,
                                                                  std::string_view assetPath) {
    EnsureStarted();
    // The path is checked before it is joined to the pack's root, so a path that is refused never
    // reaches the disk.
    if (!IsRelativeAssetPath(assetPath) || !impl_->IsDownloaded(packName)) {
        return std::nullopt;
    }
    fs::path path = impl_->Root(packName) / std::string(assetPath);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    // The offset is 0 because the asset is a whole file of its own, not a range inside a larger
    // archive.
    return AssetLocation{path, 0, static_cast<uint64_t>(fs::file_size(path, ec))};
}

void LocalAssetDelivery::ShowCellularDataConfirmation(
    std::function<void(CellularDataAnswer)> onAnswer) {
    CellularDataAnswer answer = impl_->settings.cellularAnswer;
    std::weak_ptr<Impl> weak = impl_;
    // Holds only a weak pointer, so a dialog may keep this callback and call it after the service
    // is gone; it then does nothing.
    auto answered = [weak, cb = std::move(onAnswer)](CellularDataAnswer given) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Any other answer leaves the requests in WAITING_FOR_WIFI, and a later confirmation can
        // still start them.
        if (given == CellularDataAnswer::ACCEPTED) {
            self->consent = true;
            auto waiting = std::move(self->waiting);
            self->waiting.clear();
            for (auto& r : waiting) {
                // Only packs not yet on disk are put on the waiting list, so a copy is always
                // needed here. The transfers are queued before the caller's callback runs.
                Transfer(self, r, true);
            }
        }
        if (cb) {
            cb(given);
        }
    };
    if (impl_->dialog) {
        // The game's own dialog answers when the player does (main thread).
        impl_->dialog(std::move(answered));
        return;
    }
    // The dialog answers in a later frame, as a real one would.
    impl_->worker.Run([answer, answered]() -> detail::MainThreadWork {
        // The job does no work of its own; the trip through the worker is what delays the answer.
        return [answer, answered] { answered(answer); };
    });
}

void LocalAssetDelivery::RemovePack(std::string_view packName) {
    EnsureStarted();
    Impl& impl = *impl_;
    std::string name(packName);
    if (!IsBareFileName(name) || impl.DeliveryOf(name) == AssetPackDelivery::INSTALL_TIME) {
        return;
    }
    // Both kinds of request use the same folder, so either one blocks the removal. Requests
    // waiting for consent block it too, since they are in `running`.
    if (impl.running.count({name, false}) > 0 || impl.running.count({name, true}) > 0) {
        engine::Debug::LogWarning("Asset delivery: pack '" + name +
                                  "' is being retrieved; not removed");
        return;
    }
    // The cache changes at once while the files go later on the worker. A Retrieve made right
    // after this queues a copy to the same folder, so the worker must run jobs in the order they
    // were queued.
    impl.downloaded[name] = false;
    fs::path target = impl.downloadRoot / name;
    impl.worker.Run([target]() -> detail::MainThreadWork {
        std::error_code ec;
        fs::remove_all(target, ec);
        // Empty work: there is nothing to announce on the main thread.
        return {};
    });
}

}  // namespace sdk
