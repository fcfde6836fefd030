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

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
Result<std::string> ReadFile(const std::filesystem::path& path);
bool FileExists(const std::filesystem::path& path);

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
