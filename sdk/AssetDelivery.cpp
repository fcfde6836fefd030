/*
 * Delivers asset packs by copying them from a local packs folder into a download folder, or by
 * using install-time packs where they lie. Retrieve settles on the calling thread what it can, and
 * otherwise registers the request in `running` and passes it to Transfer, at once or after consent
 * to mobile data. Transfer does the disk work on the worker and returns a closure that updates the
 * request on the main thread. The maps and flags in Impl have no lock, so the public methods
 * belong on the main thread. Worker jobs use a raw Impl pointer, while the closures hold a weak
 * one and do nothing once the service is gone.
 */
#include "sdk/AssetDelivery.h"

#include <algorithm>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "sdk/FileNames.h"
#include "sdk/Worker.h"

namespace sdk {
namespace fs = std::filesystem;

// The switch has no default, so a compiler can warn about an enumerator left out; "Unknown" is
// returned only for a value outside the enum.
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
    }
    return "Unknown";
}

AssetPackRequest::AssetPackRequest(std::string packName, bool wantsBundle)
    : packName_(std::move(packName)), wantsBundle_(wantsBundle) {}

namespace {

// Names the pack's delivery mode. It is copied and counted in the pack's size like its other
// files, but OpenBundle doesn't take it for a bundle.
constexpr const char* PACK_FILE = "pack.json";

// Every regular file under `root` with its size; symbolic links are not followed.
struct Listing {
    std::vector<std::pair<fs::path, uint64_t>> files;  // relative paths
    uint64_t total = 0;
    bool ok = true;
};

// Used both for the size query and for the copy, so the two report the same total. A root that
// can't be opened gives ok = false and no files; an empty folder gives ok = true and a total of 0.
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
        // is_regular_file looks through a link to its target, so the separate is_symlink test is
        // what leaves linked files out.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            uint64_t size = it->file_size(ec);
            out.files.emplace_back(fs::relative(it->path(), root, ec), size);
            out.total += size;
        }
    }
    return out;
}

// Starts as a failure with INTERNAL_ERROR, so a step that returns early without setting anything
// still reports one.
struct Outcome {
    AssetPackStatus status = AssetPackStatus::FAILED;
    AssetDeliveryError error = AssetDeliveryError::INTERNAL_ERROR;
    uint64_t total = 0;
    std::shared_ptr<engine::AssetBundle> bundle;
};

}  // namespace

struct LocalAssetDelivery::Impl {
    LocalAssetDeliverySettings settings;
    // Set in the constructor, like `settings`, and unchanged from then on, which lets the worker
    // read both without a lock.
    fs::path downloadRoot;
    bool started = false;
    bool consent = false;
    // Remembers both answers, yes and no. After the first look at the disk an entry changes only
    // when a transfer completes or a pack is removed. std::less<> allows a lookup by string_view
    // without building a string.
    std::map<std::string, bool, std::less<>> downloaded;
    // Keyed by pack name and whether a bundle is wanted, so a plain and a bundle request for one
    // pack can run side by side. Requests waiting for consent are in here too.
    std::map<std::pair<std::string, bool>, std::shared_ptr<AssetPackRequest>> running;
    std::vector<std::shared_ptr<AssetPackRequest>> waiting;

    // Returns nothing for a bad name, a missing pack folder or an empty packsFolder setting. A
    // pack without a pack.json is on-demand without a warning. Unreadable or malformed JSON
    // doesn't throw: it leaves `mode` empty, which ends in the warning and on-demand as well.
    std::optional<AssetPackDelivery> DeliveryOf(std::string_view name) const {
        std::error_code ec;
        if (settings.packsFolder.empty() || !IsBareFileName(name) ||
            !fs::is_directory(settings.packsFolder / std::string(name), ec)) {
            return std::nullopt;
        }
        fs::path file = settings.packsFolder / std::string(name) / PACK_FILE;
        if (!engine::FileExists(file)) {
            return AssetPackDelivery::ON_DEMAND;
        }
        auto bytes = engine::ReadFile(file);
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
        if (mode != "on-demand") {
            engine::Debug::LogWarning("Asset delivery: '" + file.string() +
                                      "' names no known delivery; the pack is on-demand");
        }
        return AssetPackDelivery::ON_DEMAND;
    }

    // A name DeliveryOf doesn't know compares unequal to INSTALL_TIME and gets the download
    // folder, so a downloaded pack is still found after its source folder has gone.
    fs::path Root(std::string_view name) const {
        return DeliveryOf(name) == AssetPackDelivery::INSTALL_TIME
                   ? settings.packsFolder / std::string(name)
                   : downloadRoot / std::string(name);
    }

    bool IsDownloaded(std::string_view name) {
        if (!IsBareFileName(name)) {
            return false;
        }
        if (auto it = downloaded.find(name); it != downloaded.end()) {
            return it->second;
        }
        std::error_code ec;
        // A folder under the pack's own name counts as a whole pack because Copy renames it into
        // place as its last step.
        bool yes = DeliveryOf(name) == AssetPackDelivery::INSTALL_TIME ||
                   fs::is_directory(downloadRoot / std::string(name), ec);
        downloaded[std::string(name)] = yes;
        return yes;
    }

    // Worker thread: copies a pack into the download folder, under a temporary name first.
    Outcome Copy(const std::string& name) const {
        Outcome out;
        fs::path from = settings.packsFolder / name;
        Listing list = ListPack(from);
        out.total = list.total;
        if (!list.ok) {
            out.error = AssetDeliveryError::PACK_UNAVAILABLE;
            return out;
        }
        if (list.total > settings.maxPackBytes) {
            engine::Debug::LogWarning("Asset delivery: pack '" + name + "' is too large");
            out.error = AssetDeliveryError::INSUFFICIENT_STORAGE;
            return out;
        }
        std::error_code ec;
        // The folder has to exist before its free space can be asked for. If the query itself
        // fails, the copy goes ahead without the check.
        fs::create_directories(downloadRoot, ec);
        auto space = fs::space(downloadRoot, ec);
        if (!ec && space.available < list.total) {
            out.error = AssetDeliveryError::INSUFFICIENT_STORAGE;
            return out;
        }
        fs::path target = downloadRoot / name;
        fs::path partial = downloadRoot / detail::TempName(target);
        for (const auto& [rel, size] : list.files) {
            // Tested before each file, so shutdown waits for at most the file being copied. The
            // unfinished folder is removed and the outcome keeps its INTERNAL_ERROR default.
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
        // Renaming fails when the target already holds files. That happens when a plain and a
        // bundle request for one pack both started before either finished: the second copy is
        // thrown away and the request still completes, because the target folder exists.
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

    // Worker thread: opens the bundle file of a downloaded pack.
    static void OpenBundle(const std::string& name, const fs::path& root, Outcome& out) {
        std::error_code ec;
        fs::path file = root / name;
        if (!fs::is_regular_file(file, ec)) {
            file.clear();
            int count = 0;
            for (const auto& e : fs::directory_iterator(root, ec)) {
                if (e.is_regular_file(ec) && e.path().filename() != PACK_FILE) {
                    file = e.path();
                    ++count;
                }
            }
            if (count != 1) {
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

    // Declared last so that it is destroyed first, while the members its jobs reach through the
    // raw pointer still exist.
    detail::Worker worker{"asset delivery"};
};

// The methods below change a request through this one function, on the main thread, so code
// polling it there sees status, error, sizes and bundle change together.
void LocalAssetDelivery::Update(AssetPackRequest& r, AssetPackStatus status,
                                AssetDeliveryError error, uint64_t total, uint64_t done,
                                std::shared_ptr<engine::AssetBundle> bundle) {
    r.status_ = status;
    r.error_ = error;
    r.totalBytes_ = total;
    r.bytesDownloaded_ = done;
    r.bundle_ = std::move(bundle);
}

// Only works out paths; the disk is first touched by EnsureStarted. Impl is held by a shared_ptr
// so that closures can keep a weak_ptr to it.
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

// Reports the pack's full size, even if it is already downloaded. A bad name takes the same route
// through the worker as a good one, so callers get every answer in the same way.
void LocalAssetDelivery::GetDownloadSize(
    std::string_view packName, std::function<void(AssetDeliveryError, uint64_t)> onComplete) {
    EnsureStarted();
    std::string name(packName);
    bool known = impl_->DeliveryOf(name).has_value();
    bool valid = IsBareFileName(name);
    std::weak_ptr<Impl> weak = impl_;
    Impl* impl = impl_.get();
    impl_->worker.Run([impl, weak, name, known, valid, cb = std::move(onComplete)] {
        AssetDeliveryError error = AssetDeliveryError::NONE;
        uint64_t size = 0;
        // DeliveryOf gives nothing for a malformed name too, so validity has to be tested before
        // `known`, or such a name would be reported as an unavailable pack.
        if (!valid) {
            error = AssetDeliveryError::INVALID_REQUEST;
        } else if (!known) {
            error = AssetDeliveryError::PACK_UNAVAILABLE;
        } else {
            Listing list = ListPack(impl->settings.packsFolder / name);
            error = list.ok ? AssetDeliveryError::NONE : AssetDeliveryError::PACK_UNAVAILABLE;
            size = list.total;
        }
        return [weak, error, size, cb] {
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

void LocalAssetDelivery::EnsureStarted() {
    Impl& impl = *impl_;
    if (impl.started) {
        return;
    }
    // Set before the loop below, because Retrieve calls this method again and would otherwise
    // recurse.
    impl.started = true;
    // Clears leftovers of interrupted copies before this service starts one of its own.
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
    // Directory order is unspecified; sorting makes the requests start in the same order on each
    // run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (impl.DeliveryOf(name) == AssetPackDelivery::FAST_FOLLOW && !impl.IsDownloaded(name)) {
            // The returned request can be dropped: `running` keeps it, and a RetrievePack for the
            // same name gets this one until it finishes. On mobile data it waits for consent like
            // any other.
            Retrieve(name, false);
        }
    }
}

// The caller must already have put the request into `running`; the closure takes it out again.
// With needsCopy false the pack is on disk and only its bundle is opened, so the reported sizes
// are 0. The job holds the request, which therefore lives on even if the game lets go of it.
void LocalAssetDelivery::Transfer(const std::shared_ptr<Impl>& impl,
                                  std::shared_ptr<AssetPackRequest> r, bool needsCopy) {
    std::weak_ptr<Impl> weak = impl;
    Impl* raw = impl.get();
    std::string name = r->PackName();
    bool wantsBundle = r->WantsBundle();
    fs::path root = raw->Root(name);
    Update(*r, AssetPackStatus::DOWNLOADING, AssetDeliveryError::NONE, 0, 0, nullptr);
    raw->worker.Run([raw, weak, name, root, needsCopy, wantsBundle, r] {
        Outcome out;
        if (needsCopy) {
            out = raw->Copy(name);
        } else {
            out.status = AssetPackStatus::COMPLETED;
            out.error = AssetDeliveryError::NONE;
        }
        // Taken before OpenBundle can turn the status to FAILED. If a 1000-byte pack copies well
        // but its bundle doesn't open, the request fails with 1000 of 1000 bytes, and the pack
        // still counts as downloaded.
        bool downloaded = out.status == AssetPackStatus::COMPLETED;
        if (downloaded && wantsBundle) {
            Impl::OpenBundle(name, root, out);
        }
        return [weak, r, out, downloaded] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            Update(*r, out.status, out.error, out.total, downloaded ? out.total : 0, out.bundle);
            if (downloaded) {
                self->downloaded[r->PackName()] = true;
            }
            // From here on, another Retrieve with the same key makes a new request, which is how a
            // failed one can be tried again.
            self->running.erase({r->PackName(), r->WantsBundle()});
            if (out.status == AssetPackStatus::FAILED) {
                engine::Debug::LogWarning("Asset delivery: retrieving pack '" + r->PackName() +
                                          "' failed: " + AssetDeliveryErrorName(out.error));
            }
        };
    });
}

// Joins a request already running, then handles what needs no worker: a bad name, an unknown pack,
// or a pack on disk with no bundle wanted. Those requests come back finished and don't enter
// `running`, so the next call checks afresh.
std::shared_ptr<AssetPackRequest> LocalAssetDelivery::Retrieve(std::string_view packName,
                                                               bool wantsBundle) {
    EnsureStarted();
    Impl& impl = *impl_;
    std::string name(packName);
    auto key = std::make_pair(name, wantsBundle);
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
    // A pack already on disk is accepted even when the packs folder no longer has it.
    if (!have && !impl.DeliveryOf(name)) {
        engine::Debug::LogWarning("Asset delivery: there is no pack '" + name + "'");
        Update(*r, AssetPackStatus::FAILED, AssetDeliveryError::PACK_UNAVAILABLE, 0, 0, nullptr);
        return r;
    }
    if (have && !wantsBundle) {
        Update(*r, AssetPackStatus::COMPLETED, AssetDeliveryError::NONE, 0, 0, nullptr);
        return r;
    }
    impl.running[key] = r;
    // Consent matters only for a copy; opening the bundle of a pack on disk goes ahead on mobile
    // data.
    if (!have && impl.settings.onMobileData && !impl.consent) {
        Update(*r, AssetPackStatus::WAITING_FOR_WIFI, AssetDeliveryError::NONE, 0, 0, nullptr);
        impl.waiting.push_back(r);
        return r;
    }
    Transfer(impl_, r, !have);
    return r;
}

std::shared_ptr<AssetPackRequest> LocalAssetDelivery::RetrievePack(std::string_view packName) {
    return Retrieve(packName, false);
}

std::shared_ptr<AssetPackRequest> LocalAssetDelivery::RetrieveBundle(std::string_view packName) {
    return Retrieve(packName, true);
}

// Gives nothing while a pack is still being copied, since it counts as downloaded only once its
// transfer completes. A path that names a folder gives nothing either.
std::optional<AssetLocation> LocalAssetDelivery::GetAssetLocation(std::string_view packName,
                                                                  std::string_view assetPath) {
    EnsureStarted();
    if (!IsRelativeAssetPath(assetPath) || !impl_->IsDownloaded(packName)) {
        return std::nullopt;
    }
    fs::path path = impl_->Root(packName) / std::string(assetPath);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    return AssetLocation{path, 0, static_cast<uint64_t>(fs::file_size(path, ec))};
}

void LocalAssetDelivery::ShowCellularDataConfirmation(
    std::function<void(CellularDataAnswer)> onAnswer) {
    CellularDataAnswer answer = impl_->settings.cellularAnswer;
    std::weak_ptr<Impl> weak = impl_;
    // The dialog answers in a later frame, as a real one would.
    impl_->worker.Run([weak, answer, cb = std::move(onAnswer)]() -> detail::MainThreadWork {
        return [weak, answer, cb] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (answer == CellularDataAnswer::ACCEPTED) {
                // Stays set for the life of the service, so later downloads don't wait. With any
                // other answer the waiting requests stay as they are, and a later accepted dialog
                // can start them.
                self->consent = true;
                // The list is moved out, then cleared because a moved-from vector has no specified
                // contents. The transfers start before the callback, which thus finds these
                // requests already DOWNLOADING.
                auto waiting = std::move(self->waiting);
                self->waiting.clear();
                for (auto& r : waiting) {
                    Transfer(self, r, true);
                }
            }
            if (cb) {
                cb(answer);
            }
        };
    });
}

void LocalAssetDelivery::RemovePack(std::string_view packName) {
    EnsureStarted();
    Impl& impl = *impl_;
    std::string name(packName);
    // Install-time packs are used from the packs folder and have no copy to delete.
    if (!IsBareFileName(name) || impl.DeliveryOf(name) == AssetPackDelivery::INSTALL_TIME) {
        return;
    }
    // Deleting now would take files away from a copy or a bundle being opened. A request still
    // waiting for consent blocks removal too.
    if (impl.running.count({name, false}) > 0 || impl.running.count({name, true}) > 0) {
        engine::Debug::LogWarning("Asset delivery: pack '" + name +
                                  "' is being retrieved; not removed");
        return;
    }
    // Marked first, so IsDownloaded and GetAssetLocation treat the pack as gone at once, even
    // before the worker deletes it.
    impl.downloaded[name] = false;
    fs::path target = impl.downloadRoot / name;
    // The job owns its copy of the path and uses nothing of Impl. The return type is spelled out
    // because it can't be deduced from `return {}`.
    impl.worker.Run([target]() -> detail::MainThreadWork {
        std::error_code ec;
        fs::remove_all(target, ec);
        return {};
    });
}

}  // namespace sdk
