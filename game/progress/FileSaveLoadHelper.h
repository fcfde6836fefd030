#pragma once
// The loader of the downloadable data files (level data, daily-reward data, daily-challenge
// data). It picks the wanted file name from remote configuration, reads the file from the data
// folder if it is there, else keeps the file in use (or the built-in data) while it downloads
// the wanted file from cloud storage.
//
// What it holds to, whatever the configuration says:
//  - A name is used only if it is a bare file name that is not one of the game's own files
//    (saves, settings, service stores); anything else is logged and the key's default is used.
//  - A download goes to a temporary name and is read and checked as a whole on the main thread
//    before it replaces the file of its name; only then does it become the table and the name
//    in use. A failed, corrupt or hostile download is logged, deleted, and leaves the table in
//    use and the stored name as they were, so the next load tries again.
//  - The completion is told the name of the file actually read, so the stored name is always
//    the file in use. The file it replaced is deleted, unless another data kind uses it.
//  - A download that finishes after the configuration has moved on to another name is
//    discarded. One download per file name runs at a time.
//  - Until fetched configuration is current, the file in use stays in use (ConfiguredName).
//
// Main thread only; download completions arrive through the main-thread hand-off.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/io/Result.h"

namespace pigmora {

// How a table of one kind is read from a data file and checked as a whole (SaveFormat.h).
template <typename T>
struct DataFileFormat;

class DataFileLoader : public std::enable_shared_from_this<DataFileLoader> {
  public:
    // Data files are bounded; the game's own hold well under a megabyte.
    static constexpr uint64_t MAX_FILE_BYTES = 16u << 20;
    static constexpr size_t MAX_NAME_LENGTH = 100;

    // `lastFileName` is the data kind's name stored in the progress record.
    explicit DataFileLoader(std::string lastFileName);
    virtual ~DataFileLoader() = default;

    // The name currently wanted (from remote configuration), once a load ran.
    const std::string& FileName() const { return fileName; }
    const std::string& LastFileName() const { return lastFileName; }

    // A name a data file may have: a bare file name of sane length that is none of the game's
    // own files (and none of their set-aside copies).
    static bool IsUsableName(std::string_view name);
    // The configured name of a data kind: trimmed, and the key's default when it is unusable.
    static std::string WantedName(std::string_view remoteConfigFileName);
    // The name a load of the kind asks for: the configured one once fetched configuration is
    // current in this run; before that the stored name, the last one the source gave (the
    // built-in defaults at start-up are not the source's word, and following them would fetch
    // the default file at every start).
    static std::string ConfiguredName(std::string_view remoteConfigFileName,
                                      const std::string& storedName);
    // Temporary name of a download in flight.
    static std::string DownloadName(std::string_view fileName);

  protected:
    struct Hooks {
        // Reads and checks a whole file into the pending table.
        std::function<engine::Status(std::span<const uint8_t>)> decode;
        // Makes the pending table current and tells the client, with the file's name.
        std::function<void(const std::string& fileName)> apply;
        std::function<void()> fallback;
    };
    void Load(std::string_view remoteConfigFileName, Hooks hooks);

  private:
    bool LoadDataFromPath(const std::string& name, const Hooks& hooks);
    void StartDownload(std::string key, Hooks hooks);
    void OnDownloaded(const std::string& key, const Hooks& hooks, bool succeeded,
                      const std::string& error);

    std::string lastFileName;
    std::string fileName;
};

template <typename T>
class FileSaveLoadHelper final : public DataFileLoader {
  public:
    // Called with the table read and the name of the file it came from.
    using Completion = std::function<void(const T& table, const std::string& fileName)>;

    // Make with std::make_shared: a download in flight keeps its loader alive.
    explicit FileSaveLoadHelper(std::string lastFileName)
        : DataFileLoader(std::move(lastFileName)) {}

    // Loads the file named by the remote-configuration key `remoteConfigFileName`; the
    // fallback fills the client's table from built-in data when no usable file is there.
    void LoadDataFile(std::string_view remoteConfigFileName,
                      std::function<void()> hardcodedFallback, Completion onComplete) {
        auto self = std::static_pointer_cast<FileSaveLoadHelper>(shared_from_this());
        Hooks hooks;
        hooks.decode = [self](std::span<const uint8_t> bytes) -> engine::Status {
            auto table = DataFileFormat<T>::Read(bytes);
            if (!table) {
                return table.GetError();
            }
            self->pending = std::move(*table);
            return {};
        };
        hooks.apply = [self, onComplete = std::move(onComplete)](const std::string& name) {
            self->loadedData = std::move(self->pending);
            self->pending = T{};
            if (onComplete) {
                onComplete(self->loadedData, name);
            }
        };
        hooks.fallback = std::move(hardcodedFallback);
        Load(remoteConfigFileName, std::move(hooks));
    }

    // The table read last.
    const T& LoadedData() const { return loadedData; }

  private:
    T loadedData{};
    T pending{};
};

}  // namespace pigmora
