#pragma once
// The share sheet: offers a file (with a subject and a text) to the apps of the device. The
// file is handed over through the game's file provider, which serves only files in the data
// folder, as a content URI "content://AUTHORITY/NAME". The local sheet "shares" by copying the
// file into "shared/" in the data folder, where the player can find it, and logs its path.
//
// The completion says when the sheet has taken the file: from then on the caller may delete
// its own copy.
//
// Threads: thread-safe; the copy runs on the sheet's worker thread and the completion on the
// main thread in a later frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace sdk {

struct ShareRequest {
    std::filesystem::path file;
    std::string mimeType = "image/png";
    std::string subject;
    std::string text;
    std::string chooserTitle;
};

enum class ShareStatus { SHARED, FAILED };

struct ShareResult {
    ShareStatus status = ShareStatus::FAILED;
    std::string contentUri;
    std::filesystem::path sharedCopy;  // where the local sheet put it
    std::string error;
};

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    virtual void Share(ShareRequest request, std::function<void(const ShareResult&)> onTaken) = 0;
};

struct LocalShareSheetSettings {
    std::filesystem::path dataFolder;  // empty: the engine's data folder
    // The file provider's authority: the application id followed by ".provider".
    std::string authority = "org.pigmora.game.provider";
    uint64_t maxBytes = 64u << 20;
};

class LocalShareSheet : public ShareSheet {
  public:
    static constexpr const char* SHARED_FOLDER = "shared";

    explicit LocalShareSheet(LocalShareSheetSettings settings = {});
    ~LocalShareSheet() override;

    void Share(ShareRequest request, std::function<void(const ShareResult&)> onTaken) override;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
