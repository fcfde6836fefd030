/*
 * Checks that a file lies directly in the data folder, copies it into the shared folder and
 * reports a content URI for it. Share queues the request on a worker, where Impl::Run does the
 * file work and returns a result for success and failure alike; the job logs it and passes the
 * callback on to the main thread. Settings and folder are fixed in the constructor, before the
 * first job, so the worker reads them without a lock.
 */
#include "sdk/ShareSheet.h"

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "sdk/FileNames.h"
#include "sdk/Worker.h"

namespace sdk {
namespace fs = std::filesystem;

struct LocalShareSheet::Impl {
    LocalShareSheetSettings settings;
    fs::path folder;

    // Worker thread.
    ShareResult Run(const ShareRequest& request) const {
        // The status starts as FAILED, so the early returns only fill in the error.
        ShareResult r;
        std::error_code ec, rootEc;
        // The provider serves files of the data folder only, and by bare name.
        fs::path file = fs::weakly_canonical(request.file, ec);
        // Both paths are resolved before they are compared, so "..", or a symbolic link that leads
        // out of the folder, fails the test. A file in a subfolder fails too: its parent is not
        // the root.
        fs::path root = fs::weakly_canonical(folder, rootEc);
        std::string name = request.file.filename().string();
        if (ec || rootEc || file.parent_path() != root || !IsBareFileName(name)) {
            r.error = "'" + request.file.string() +
                      "' is not a file of the data folder that the file provider can serve";
            return r;
        }
        fs::path shared = folder / SHARED_FOLDER;
        // The error code is not read: if the folder is missing, the copy below fails and reports
        // it.
        fs::create_directories(shared, ec);
        auto st = detail::CopyFileAtomic(file, shared / name, settings.maxBytes);
        if (!st) {
            r.error = st.GetError().message;
            return r;
        }
        r.status = ShareStatus::SHARED;
        r.contentUri = "content://" + settings.authority + "/" + name;
        r.sharedCopy = shared / name;
        return r;
    }

    // Declared last so that it is destroyed first: its destructor joins the thread while the
    // settings and folder used by queued jobs still exist.
    detail::Worker worker{"share sheet"};
};

LocalShareSheet::LocalShareSheet(LocalShareSheetSettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
    impl_->folder = impl_->settings.dataFolder.empty() ? engine::DataFolder::Path()
                                                       : impl_->settings.dataFolder;
}

LocalShareSheet::~LocalShareSheet() = default;

void LocalShareSheet::Share(ShareRequest request, std::function<void(const ShareResult&)> onTaken) {
    std::weak_ptr<Impl> weak = impl_;
    Impl* impl = impl_.get();
    impl_->worker.Run([impl, weak, request = std::move(request), cb = std::move(onTaken)] {
        ShareResult r = impl->Run(request);
        if (r.status == ShareStatus::SHARED) {
            // The JSON dump quotes the text and escapes its line breaks, which keeps the log entry
            // on one line.
            engine::Debug::Log("Share sheet \"" + request.chooserTitle + "\": " + request.mimeType +
                               " " + r.contentUri + " saved as " + r.sharedCopy.string() +
                               " with the subject \"" + request.subject + "\" and the text " +
                               nlohmann::json(request.text).dump());
        } else {
            engine::Debug::LogWarning("Share sheet: couldn't share: " + r.error);
        }
        return [weak, r, cb] {
            if (weak.lock() && cb) {
                cb(r);
            }
        };
    });
}

}  // namespace sdk
