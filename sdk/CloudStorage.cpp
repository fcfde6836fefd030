/*
 * Fetches objects from a bucket, either a folder or an http(s) base URL, into the data folder on a
 * worker thread and reports each outcome on the main thread. Download checks the names, registers
 * a cancel flag under a new id and queues a job; the job runs Impl::Transfer and returns a closure
 * that removes the flag and calls the callback. Cancel and the destructor only set flags. The
 * flags and the id counter are shared between threads under the mutex.
 */
#include "sdk/CloudStorage.h"

#include <atomic>
#include <map>
#include <mutex>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "sdk/FileNames.h"
#include "sdk/Http.h"
#include "sdk/Worker.h"

namespace sdk {

const char* DownloadStatusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::SUCCESS:
            return "Success";
        case DownloadStatus::FAILED:
            return "Failed";
        case DownloadStatus::CANCELLED:
            return "Cancelled";
    }
    return "Unknown";
}

struct LocalCloudStorage::Impl {
    LocalCloudStorageSettings settings;
    std::filesystem::path folder;
    std::mutex mutex;
    DownloadId nextId = 1;
    // Cancel flags of the downloads whose completion has not run yet. Each job also holds its
    // flag, so erasing an entry never leaves the worker with a dangling one.
    std::map<DownloadId, std::shared_ptr<std::atomic<bool>>> running;
    std::once_flag cleaned;

    // Worker thread.
    DownloadResult Transfer(DownloadResult r, const std::atomic<bool>& cancel) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // Runs once per service, before its first transfer opens a temporary file of its own.
        std::call_once(cleaned, [&] { detail::TempFile::RemoveStale(folder); });
        r.path = folder / r.localName;
        engine::Status st;
        if (detail::IsHttpUrl(settings.bucket)) {
            std::string base = settings.bucket;
            // Trailing slashes go, so that "BASE//" and "BASE" both request BASE/NAME.
            while (!base.empty() && base.back() == '/') {
                base.pop_back();
            }
            detail::TempFile out;
            st = out.Open(r.path);
            if (st) {
                // The sink can only tell HttpGet to stop, not why. The write error is kept here
                // and replaces the HTTP one below.
                engine::Status writeStatus;
                auto sink = [&](const char* data, size_t n) {
                    writeStatus = out.Write(data, n);
                    return writeStatus.Ok();
                };
                detail::HttpLimits limits = settings.http;
                limits.maxBytes = settings.maxBytes;
                // A bare name needs no escaping in a URL path.
                st = detail::HttpGet(base + "/" + r.objectName, sink, limits, &cancel);
                if (!writeStatus) {
                    st = writeStatus;
                }
                // A cancel that arrives with the last bytes still counts: without this check the
                // complete file would be committed over the previous one.
                if (st && cancel) {
                    st = engine::MakeError("cancelled");
                }
                if (st) {
                    r.bytes = out.BytesWritten();
                    st = out.Commit();
                }
            }
        } else {
            std::filesystem::path from = std::filesystem::path(settings.bucket) / r.objectName;
            st = detail::CopyFileAtomic(from, r.path, settings.maxBytes, &cancel);
            if (st) {
                r.bytes = std::filesystem::file_size(r.path, ec);
            }
        }
        if (st) {
            r.status = DownloadStatus::SUCCESS;
        } else {
            // The flag is read only on failure, so a cancel that comes after the commit still
            // reports SUCCESS.
            r.status = cancel ? DownloadStatus::CANCELLED : DownloadStatus::FAILED;
            r.error = st.GetError().message;
            r.path.clear();
        }
        return r;
    }

    // Declared last so that it is destroyed first, while the settings, folder and flags that its
    // jobs reach through a raw pointer still exist.
    detail::Worker worker{"cloud storage"};
};

LocalCloudStorage::LocalCloudStorage(LocalCloudStorageSettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
    impl_->folder = impl_->settings.dataFolder.empty() ? engine::DataFolder::Path()
                                                       : impl_->settings.dataFolder;
}

// Raises the flags first, so a running transfer can stop early rather than hold up the worker's
// end. The lock is released before the reset because the mutex lives in the Impl.
LocalCloudStorage::~LocalCloudStorage() {
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& [id, flag] : impl_->running) {
            *flag = true;
        }
    }
    impl_.reset();
}

// A refused request is queued like a valid one, with its error text already set and its status
// left at FAILED. The caller so gets an id now and the failure later, through the callback.
DownloadId LocalCloudStorage::Download(std::string_view objectName, std::string_view localName,
                                       DownloadCallback onComplete) {
    DownloadResult r;
    r.objectName = std::string(objectName);
    r.localName = std::string(localName);
    if (impl_->settings.bucket.empty()) {
        r.error = "no cloud storage bucket is set";
    } else if (!IsBareFileName(objectName)) {
        r.error = "the object name '" + r.objectName + "' is not a bare file name";
    } else if (!IsBareFileName(localName)) {
        r.error = "the local name '" + r.localName + "' is not a bare file name";
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    DownloadId id;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->nextId++;
        impl_->running[id] = cancel;
    }
    std::weak_ptr<Impl> weak = impl_;
    // The job gets a raw pointer because a shared one could make the worker thread the last owner,
    // destroying the worker from inside itself. The completion may outlive the service, so it uses
    // the weak one.
    Impl* impl = impl_.get();
    impl_->worker.Run([impl, weak, id, cancel, r = std::move(r),
                       cb = std::move(onComplete)]() mutable {
        if (r.error.empty()) {
            r = impl->Transfer(std::move(r), *cancel);
        } else if (*cancel) {
            r.status = DownloadStatus::CANCELLED;
        }
        if (r.status != DownloadStatus::SUCCESS) {
            engine::Debug::LogWarning(
                "Cloud storage: download of '" + r.objectName + "' " +
                (r.status == DownloadStatus::CANCELLED ? "cancelled" : "failed") + ": " + r.error);
        }
        return [weak, id, r = std::move(r), cb = std::move(cb)] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            {
                // The lock ends before the callback runs, so the callback may call Download or
                // Cancel without a deadlock.
                std::lock_guard lock(self->mutex);
                self->running.erase(id);
            }
            if (cb) {
                cb(r);
            }
        };
    });
    return id;
}

// An id that is unknown or already completed is ignored.
void LocalCloudStorage::Cancel(DownloadId id) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->running.find(id); it != impl_->running.end()) {
        *it->second = true;
    }
}

}  // namespace sdk
