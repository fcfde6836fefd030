/*
 * Locates the data folder and reads and replaces whole files, reporting failures through Status
 * and Result. WriteFileAtomic makes its changes through the replaceable calls held by Ops(), while
 * the reading functions and the checks of an entry's kind go straight to the system. The data
 * folder, the scratch folder and the call table are process-wide and take no lock, so set them
 * before other threads use these functions.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

// Absolute and normalised, so that "a/./b" and "a/b/" name the same folder; no trailing empty
// component.
std::filesystem::path Normalised(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) {
        full = path;
    }
    // This works on the text of the path alone; symbolic links are not resolved. "/a/b/" stays
    // with an empty last component, which the step below drops, leaving "/a/b". The root is
    // excepted.
    full = full.lexically_normal();
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path()) {
        full = full.parent_path();
    }
    return full;
}

std::filesystem::path& NonDurableFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Reads errno, so it must run before any other call that may change it.
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}

std::string ModeName(mode_t mode) {
    if (S_ISREG(mode)) {
        return "regular file";
    }
    if (S_ISDIR(mode)) {
        return "folder";
    }
    if (S_ISFIFO(mode)) {
        return "FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "device";
    }
    if (S_ISSOCK(mode)) {
        return "socket";
    }
    if (S_ISLNK(mode)) {
        return "symbolic link";
    }
    return "special file";
}

std::string TooLarge(const std::filesystem::path& path, size_t maxBytes) {
    return "'" + path.string() + "' is larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::filesystem::path DataFolder::DefaultPath() {
    // A variable set to an empty string counts as unset. With neither variable usable, the folder
    // is relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "pigmora";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "pigmora";
    }
    return std::filesystem::path(".pigmora");
}

const std::filesystem::path& DataFolder::Path() {
    // The default is worked out once and kept, so later changes to the environment have no effect
    // unless SetPath is given an empty path.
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

void SetNonDurableFolder(std::filesystem::path folder) {
    NonDurableFolder() = folder.empty() ? std::filesystem::path() : Normalised(folder);
}

bool IsDurableWrite(const std::filesystem::path& path) {
    const std::filesystem::path& scratch = NonDurableFolder();
    if (scratch.empty()) {
        return true;
    }
    // Component by component: "/tmp/a" does not hold "/tmp/ab/file".
    const std::filesystem::path target = Normalised(path);
    // The write skips flushing only when the scratch path is used up and the target goes on. With
    // scratch "/tmp/a", the target "/tmp/a/x" is not durable; "/tmp/ab/x" differs at the second
    // name and "/tmp/a" itself has nothing left over, so both are durable.
    auto [in, end] = std::mismatch(scratch.begin(), scratch.end(), target.begin(), target.end());
    return in != scratch.end() || end == target.end();
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    FileOps& ops = Ops();
    const bool durable = IsDurableWrite(path);
    // lstat looks at the name itself, so a symbolic link is refused even when it points to a
    // regular file.
    if (struct stat st{}; ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return MakeError("'" + path.string() + "' is a " + ModeName(st.st_mode) +
                         ", not a regular file; not replaced");
    }
    std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    // The process id and the counter keep simultaneous writes apart: process 123 first writes
    // "save" as ".save.tmp123-0". RemoveStaleTemporaries parses this form, so change both
    // together.
    std::filesystem::path temp =
        dir / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++));
    int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return MakeError(ErrnoText("Couldn't create", temp));
    }
    auto fail = [&](const std::string& what) {
        // The message is built first, since close and unlink may overwrite errno.
        std::string message = ErrnoText(what, temp);
        ops.close(fd);
        ops.unlink(temp.c_str());
        return Status(MakeError(message));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from `done`. An interrupted
        // call is repeated; a result of 0 counts as failure, or the loop might never end.
        long n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail("Couldn't write");
        }
        done += static_cast<size_t>(n);
    }
    // The flush comes before the rename; otherwise a power cut could leave the new name on a file
    // whose bytes never reached the disk.
    if (durable && ops.fsync(fd) != 0) {
        return fail("Couldn't flush");
    }
    // This does not use `fail`, which would close the descriptor a second time.
    if (ops.close(fd) != 0) {
        std::string message = ErrnoText("Couldn't close", temp);
        ops.unlink(temp.c_str());
        return MakeError(message);
    }
    if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        std::string message = ErrnoText("Couldn't replace", path);
        ops.unlink(temp.c_str());
        return MakeError(message);
    }
    if (!durable) {
        return {};
    }
    // Flush the folder so that the rename itself survives a power cut.
    int dirFd = ops.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        int rc = ops.fsync(dirFd);
        ops.close(dirFd);
        if (rc != 0) {
            return MakeError(ErrnoText("Couldn't flush the folder of", path));
        }
    }
    return {};
}

Result<std::string> ReadFile(const std::filesystem::path& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return MakeError("Couldn't open '" + path.string() + "'");
    }
    std::string text;
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<size_t>(in.gcount());
        // The text never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000,
        // a first chunk of 65536 leaves 34464; a file of exactly the limit passes.
        if (got > maxBytes - text.size()) {
            return MakeError(TooLarge(path, maxBytes));
        }
        text.append(chunk, got);
    }
    // Only bad() marks a read error here, because reaching the end of the file sets the fail bit
    // as well.
    if (in.bad()) {
        return MakeError("Couldn't read '" + path.string() + "'");
    }
    return text;
}

EntryKind InspectEntry(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Only an absent name or an absent parent counts as missing. Other failures, such as a
        // denied lookup, give OTHER, so callers do not take the name as free.
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::MISSING : EntryKind::OTHER;
    }
    return S_ISREG(st.st_mode) ? EntryKind::REGULAR : EntryKind::OTHER;
}

std::string EntryKindName(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    return ModeName(st.st_mode);
}

Result<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before lstat can change errno. O_NOFOLLOW makes the open fail on a symbolic link,
        // and the lstat lets the error name the kind of entry instead.
        const std::string failure = ErrnoText("Couldn't open", path);
        if (struct stat st{}; ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return MakeError("'" + path.string() + "' is a " + ModeName(st.st_mode) +
                             ", not a regular file");
        }
        return MakeError(failure);
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks about the opened file rather than the path, so the answer holds even if the name is
    // given to another file meanwhile.
    if (::fstat(fd, &st) != 0) {
        return MakeError(ErrnoText("Couldn't read", path));
    }
    if (!S_ISREG(st.st_mode)) {
        return MakeError("'" + path.string() + "' is a " + ModeName(st.st_mode) +
                         ", not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        return MakeError(TooLarge(path, maxBytes));
    }
    std::string text;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return MakeError(ErrnoText("Couldn't read", path));
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read.
        if (static_cast<size_t>(n) > maxBytes - text.size()) {
            return MakeError(TooLarge(path, maxBytes));
        }
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

void RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view name) {
    // WriteFileAtomic writes ".NAME.tmp<pid>-<n>" beside its target.
    const std::string exact = name.empty() ? std::string() : "." + std::string(name) + ".tmp";
    std::error_code ec;
    // A folder that cannot be opened gives an empty range, and nothing is removed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        size_t digits = 0;
        if (!exact.empty()) {
            if (!file.starts_with(exact)) {
                continue;
            }
            digits = exact.size();
        } else {
            // The last ".tmp" is taken, since the target's own name may contain one. An index
            // below 2 means there is no name between the dot and ".tmp". In ".a.tmp12-3" the index
            // is 2 and the digits start at 6.
            const size_t tmp = file.rfind(".tmp");
            if (file.size() < 2 || file[0] != '.' || tmp == std::string::npos || tmp < 2) {
                continue;
            }
            digits = tmp + 4;
        }
        char* end = nullptr;
        const long pid = std::strtol(file.c_str() + digits, &end, 10);
        // Also keeps apart targets that share a prefix: for the name "a", the file ".a.tmp.tmp5-0"
        // passes the prefix test but has no number at this point.
        if (end == file.c_str() + digits || *end != '-') {
            continue;
        }
        const char* n = end + 1;
        // The empty case needs its own test, since a span of 0 would equal a length of 0.
        if (*n == '\0' || std::strspn(n, "0123456789") != std::strlen(n)) {
            continue;
        }
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) {
            continue;
        }
        // Signal 0 only asks whether the process exists. Only ESRCH means it is gone; a refusal
        // for lack of permission means it runs, so its file stays. Ids of 0 or less never reach
        // kill, where they would address process groups.
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code removeError;
            std::filesystem::remove(entry.path(), removeError);
        }
    }
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // Follows symbolic links, unlike InspectEntry, and gives false on an error.
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace engine
