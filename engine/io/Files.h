#pragma once
// Files in the persistent data folder. Every save replaces its file atomically: the bytes go
// to a temporary file in the same folder, which is flushed to disk and renamed over the old
// file, and then the folder itself is flushed. A failure at any step (or a crash) leaves the
// old file as it was.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/io/Result.h"

namespace engine {

class DataFolder {
  public:
    // $XDG_DATA_HOME/pigmora, else ~/.local/share/pigmora, unless overridden.
    static std::filesystem::path DefaultPath();
    static const std::filesystem::path& Path();
    static void SetPath(std::filesystem::path path);
    // Creates the folder if needed.
    static Status Ensure();
    // A file name inside the folder.
    static std::filesystem::path File(std::string_view name);
};

// Only a regular file is replaced: a target that exists as anything else (a device, a FIFO,
// a folder, a socket, a symbolic link) is refused with an error, so that a path given by a
// script or a file name taken by something else never turns into a fresh file.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Atomic writes into `folder` or below it skip the two flushes to disk, for a scratch folder
// that is thrown away after use (the balance simulator's per-play saves), where surviving a
// power cut buys nothing and each flush waits for the disk. The bytes, the temporary file and
// the rename stay as they are, so a reader still sees the old file or the new one, whole.
// Empty (the default): every write is durable. The game itself never sets one.
void SetNonDurableFolder(std::filesystem::path folder);
// Whether a write to `path` is flushed to disk.
bool IsDurableWrite(const std::filesystem::path& path);

// Far above any text file the game reads (scripts, layouts, level files, settings); a larger
// one, or an endless device, is refused rather than read whole.
inline constexpr size_t MAX_TEXT_FILE_BYTES = 8u << 20;
// Reads at most `maxBytes`; a longer file (or stream) is an error naming the limit.
Result<std::string> ReadFile(const std::filesystem::path& path,
                             size_t maxBytes = MAX_TEXT_FILE_BYTES);
bool FileExists(const std::filesystem::path& path);

// What a name of the data folder is taken by, without following a symbolic link.
enum class EntryKind { MISSING, REGULAR, OTHER };
EntryKind InspectEntry(const std::filesystem::path& path);
// "regular file", "folder", "FIFO", "device", "socket", "symbolic link" or "missing".
std::string EntryKindName(const std::filesystem::path& path);

// Reads a file of the data folder: a regular file only (a symbolic link is not followed), at
// most `maxBytes`.
Result<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);

// Removes, in `folder`, the temporary files of atomic writes (".NAME.tmp<pid>-<n>") whose
// process no longer runs; `name` limits it to one target, empty means every target.
void RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view name = {});

// The system calls the atomic write goes through; tests replace them to make a step fail.
struct FileOps {
    std::function<int(const char* path, int flags, int mode)> open;
    std::function<long(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;

    static FileOps System();
};
void SetFileOps(FileOps ops);
void ResetFileOps();

}  // namespace engine
