#pragma once
// Cloud file storage: download an object of a bucket into a file in the data folder.
//
// A download runs on the service's worker thread and is written under a temporary name; only
// when the whole object has arrived does it replace the local file (atomically), so a failed
// or cut-off download leaves the previous file as it was. Object and local names must be bare
// file names (sdk/FileNames.h); nothing is ever written outside the data folder.
//
// Threads: calls are thread-safe; every download's completion runs exactly once, on the main
// thread, in a later frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/Http.h"

namespace sdk {

enum class DownloadStatus { SUCCESS, FAILED, CANCELLED };
const char* DownloadStatusName(DownloadStatus status);

struct DownloadResult {
    DownloadStatus status = DownloadStatus::FAILED;
    std::string objectName;
    std::string localName;
    std::filesystem::path path;  // the local file (set on success)
    uint64_t bytes = 0;
    std::string error;
};
using DownloadCallback = std::function<void(const DownloadResult&)>;
using DownloadId = uint64_t;

class CloudStorage {
  public:
    virtual ~CloudStorage() = default;
    // Downloads `objectName` of the bucket into the data folder as `localName`.
    virtual DownloadId Download(std::string_view objectName, std::string_view localName,
                                DownloadCallback onComplete) = 0;
    // Stops a download that has not finished yet; its completion reports CANCELLED.
    virtual void Cancel(DownloadId id) = 0;
};

struct LocalCloudStorageSettings {
    // A local folder, or an http(s) base URL (objects are BASE/NAME); empty: no bucket, every
    // download fails.
    std::string bucket;
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    uint64_t maxBytes = 64u << 20;
    detail::HttpLimits http;  // timeouts of URL downloads (maxBytes above applies)
};

class LocalCloudStorage : public CloudStorage {
  public:
    explicit LocalCloudStorage(LocalCloudStorageSettings settings = {});
    ~LocalCloudStorage() override;

    DownloadId Download(std::string_view objectName, std::string_view localName,
                        DownloadCallback onComplete) override;
    void Cancel(DownloadId id) override;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
