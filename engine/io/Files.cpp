/*
 * Finds the data folder, reads whole files and replaces files in one step. WriteFileAtomic makes
 * its system calls through a shared table that SetFileOps can swap, while reading and the folder
 * functions go to the standard library directly. Failures come back as a Status or Result with the
 * path in the text. The folder path and the call table are plain statics without a lock, so change
 * them only while nothing else uses them.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

std::filesystem::path& OverridePath() {
    static std::filesystem::path path;
    return path;
}

FileOps& Ops() {
    static FileOps ops = FileOps::System();
    return ops;
}

// Reads errno, so call it before anything else that may change errno.
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}

}  // namespace

std::filesystem::path DataFolder::DefaultPath() {
    // A variable that is set but empty counts as unset; with neither usable, the folder is
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "pigmora";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "pigmora";
    }
    return std::filesystem::path(".pigmora");
}

const std::filesystem::path& DataFolder::Path() {
    // The default is worked out once and kept, so later changes to the environment go unseen until
    // SetPath is given an empty path.
    if (OverridePath().empty()) {
        OverridePath() = DefaultPath();
    }
    return OverridePath();
}

void DataFolder::SetPath(std::filesystem::path path) {
    OverridePath() = std::move(path);
}

Status DataFolder::Ensure() {
    std::error_code ec;
    // An existing folder is not an error, so this can run before each save.
    std::filesystem::create_directories(Path(), ec);
    if (ec) {
        return MakeError("Couldn't create the data folder '" + Path().string() +
                         "': " + ec.message());
    }
    return {};
}

std::filesystem::path DataFolder::File(std::string_view name) {
    return Path() / std::string(name);
}

FileOps FileOps::System() {
    // The wrappers leave errno as the call set it. Replacements that fail should set it too, since
    // the write loop tests for EINTR and the messages print it.
    FileOps ops;
    ops.open = [](const char* p, int flags, int mode) { return ::open(p, flags, mode); };
    ops.write = [](int fd, const void* d, size_t n) {
        return static_cast<long>(::write(fd, d, n));
    };
    ops.fsync = [](int fd) { return ::fsync(fd); };
    ops.close = [](int fd) { return ::close(fd); };
    ops.rename = [](const char* a, const char* b) { return ::rename(a, b); };
    ops.unlink = [](const char* p) { return ::unlink(p); };
    return ops;
}

void SetFileOps(FileOps ops) {
    Ops() = std::move(ops);
}
void ResetFileOps() {
    Ops() = FileOps::System();
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    FileOps& ops = Ops();
    std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
    // The temporary file shares the target's folder because rename cannot cross file systems. The
    // process id and the counter keep writers apart: process 42 first writes "settings.json" as
    // ".settings.json.tmp42-0".
    std::filesystem::path temp =
        dir / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++));
    int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return MakeError(ErrnoText("Couldn't create", temp));
    }
    auto fail = [&](const std::string& what) {
        // The message comes first because close and unlink can overwrite errno.
        std::string message = ErrnoText(what, temp);
        ops.close(fd);
        ops.unlink(temp.c_str());
        return Status(MakeError(message));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop carries on from `done`; an
        // interrupted call is simply repeated. A result of 0 counts as failure, or the loop might
        // never end.
        long n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail("Couldn't write");
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // missing contents.
    if (ops.fsync(fd) != 0) {
        return fail("Couldn't flush");
    }
    if (ops.close(fd) != 0) {
        // `fail` is not used here, as it would close the descriptor a second time, and the number
        // may already belong to another file.
        std::string message = ErrnoText("Couldn't close", temp);
        ops.unlink(temp.c_str());
        return MakeError(message);
    }
    if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        std::string message = ErrnoText("Couldn't replace", path);
        ops.unlink(temp.c_str());
        return MakeError(message);
    }
    // Flush the folder so that the rename itself survives a power cut.
    int dirFd = ops.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    // The new contents are already in place here, so an error below means the rename may not be
    // durable, not that the old file is still there. A folder that cannot be opened skips the
    // flush.
    if (dirFd >= 0) {
        int rc = ops.fsync(dirFd);
        ops.close(dirFd);
        if (rc != 0) {
            return MakeError(ErrnoText("Couldn't flush the folder of", path));
        }
    }
    return {};
}

Result<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return MakeError("Couldn't open '" + path.string() + "'");
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on `ss`, which is not checked, so it reads as an empty
    // string and not as an error.
    ss << in.rdbuf();
    if (in.bad()) {
        return MakeError("Couldn't read '" + path.string() + "'");
    }
    return ss.str();
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // Folders give false, and so does a path whose status cannot be read.
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace engine
