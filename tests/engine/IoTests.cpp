// Files, the settings store, GUIDs and the clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs the file, settings and temporary-file tests, each in a folder of its own. The data folder,
// the file operations, the non-durable folder and the settings store are shared by the whole
// process, so SetUp points the store at the new folder and TearDown puts the swapped operations
// and the non-durable folder back. A typical test writes through WriteFileAtomic, often with one
// operation replaced by a failing or counting one, then checks what is left in the folder.
class IoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running side by side out
        // of each other's folders.
        dir = fs::temp_directory_path() /
              ("pigmora-io-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The path has to be set before the reload, so that the store turns to this folder and
        // drops the values of the test before.
        DataFolder::SetPath(dir);
        Settings::Reload();
    }
    void TearDown() override {
        // A failed ASSERT returns from the test early and skips its own reset, so the real
        // operations are restored here too.
        ResetFileOps();
        SetNonDurableFolder({});
        fs::remove_all(dir);
    }
    // Counts the direct entries of the folder, hidden ones and subfolders included, so a leftover
    // temporary beside the target raises the count.
    size_t FilesIn() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
    }
    // The settings file there now cannot be read: the store answers the fallback, logs the
    // file as unreadable and sets it aside, and what is set next is saved and read back.
    void ExpectSettingsFileSetAside() const {
        // The capture must exist before GetInt, since that first use after a reload is what reads
        // the file and logs the error. Muting covers just the call that is expected to complain.
        LogCapture log;
        Debug::SetMuted(true);
        EXPECT_EQ(Settings::GetInt("x", 7), 7);
        Debug::SetMuted(false);
        EXPECT_TRUE(log.Contains("unreadable", LogLevel::ERROR));
        EXPECT_TRUE(fs::exists(dir / "settings.json.bad"));
        Settings::SetInt("x", 3);
        // The reload discards the values in memory, so the 3 below has to come from the file.
        Settings::Reload();
        EXPECT_EQ(Settings::GetInt("x"), 3);
    }
    fs::path dir;
};

TEST_F(IoTest, AtomicWriteReplacesTheFile) {
    fs::path f = dir / "gameState.gd";
    ASSERT_TRUE(WriteFileAtomic(f, "old").Ok());
    ASSERT_TRUE(WriteFileAtomic(f, "new contents").Ok());
    EXPECT_EQ(*ReadFile(f), "new contents");
    EXPECT_EQ(FilesIn(), 1u);  // no temporary left behind
    EXPECT_FALSE(ReadFile(dir / "missing").Ok());
}

// Breaks one step of the write per round. In each case the write must report failure, keep the old
// bytes and clean up its temporary.
TEST_F(IoTest, AFailureAtAnyStepLeavesTheOldFileAndReportsIt) {
    fs::path f = dir / "save.gd";
    ASSERT_TRUE(WriteFileAtomic(f, "precious").Ok());
    enum Step { OPEN, WRITE, SHORT_WRITE, FSYNC, CLOSE, RENAME };
    for (Step step : {OPEN, WRITE, SHORT_WRITE, FSYNC, CLOSE, RENAME}) {
        // Two copies: one gets the broken step, the other stays untouched so that a replacement
        // can still call the real operation.
        FileOps ops = FileOps::System();
        FileOps sys = FileOps::System();
        int writes = 0;
        switch (step) {
            case OPEN:
                ops.open = [](const char*, int, int) {
                    errno = EACCES;
                    return -1;
                };
                break;
            case WRITE:
                ops.write = [](int, const void*, size_t) {
                    errno = ENOSPC;
                    return -1L;
                };
                break;
            case SHORT_WRITE:
                // Part of the data goes out, then the disk fills up.
                ops.write = [&](int fd, const void* d, size_t n) {
                    // A short count is a legal result of write, so the writer has to call again
                    // for the rest. If the 4096 bytes arrive in one call, 2048 go out and the
                    // second call meets the full disk.
                    if (writes++ == 0)
                        return sys.write(fd, d, n / 2);
                    errno = ENOSPC;
                    // The lambda's return type is deduced, so this literal must have the same type
                    // as the real write's result.
                    return -1L;
                };
                break;
            case FSYNC:
                ops.fsync = [](int) {
                    errno = EIO;
                    return -1;
                };
                break;
            case CLOSE:
                ops.close = [sys](int fd) {
                    // The descriptor is really closed, or each run would leak one. errno is set
                    // afterwards because the real close may change it.
                    sys.close(fd);
                    errno = EIO;
                    return -1;
                };
                break;
            case RENAME:
                ops.rename = [](const char*, const char*) {
                    errno = EXDEV;
                    return -1;
                };
                break;
        }
        SetFileOps(ops);
        Status st = WriteFileAtomic(f, std::string(4096, 'x'));
        // Restored before the checks, so that they cannot run on the broken operation.
        ResetFileOps();
        EXPECT_FALSE(st.Ok()) << "step " << step;
        EXPECT_EQ(*ReadFile(f), "precious") << "step " << step;
        EXPECT_EQ(FilesIn(), 1u) << "step " << step;
    }
}

// The game's saves are flushed, file and folder; only writes inside a scratch folder set for
// the simulator skip the flushes, and they leave the same bytes and no temporary behind.
TEST_F(IoTest, OnlyWritesInsideTheNonDurableFolderSkipTheFlushes) {
    fs::create_directories(dir / "scratch" / "sub");
    fs::create_directories(dir / "scratchy");
    struct Case {
        const char* folder;  // relative to dir; null: none set
        const char* target;
        int flushes;
    };
    // Two flushes are the file and its folder. The cases cover a sibling that merely shares the
    // prefix (scratchy), a target above the folder that is set, and a path that starts inside but
    // climbs out: scratch/sub/../../save.gd is really save.gd, so it is flushed.
    const Case cases[] = {
        {nullptr, "scratch/save.gd", 2},       {"scratch", "scratch/save.gd", 0},
        {"scratch", "scratch/sub/save.gd", 0}, {"scratch/", "scratch/./save.gd", 0},
        {"scratch", "scratchy/save.gd", 2},    {"scratch", "save.gd", 2},
        {"scratch/sub", "scratch/save.gd", 2}, {"scratch", "scratch/sub/../../save.gd", 2},
    };
    // The length 6 is given because the text starts with a null byte; without it the string would
    // end there and be empty. With the padding, the contents are 70006 bytes.
    const std::string bytes = std::string("\0\x01save", 6) + std::string(70000, 'p');
    for (const Case& c : cases) {
        SetNonDurableFolder(c.folder ? dir / c.folder : fs::path());
        int flushes = 0;
        FileOps ops = FileOps::System();
        // Counts the call and still flushes, so the write behaves as it would without the counter.
        ops.fsync = [&flushes](int fd) {
            ++flushes;
            return ::fsync(fd);
        };
        SetFileOps(ops);
        const fs::path target = dir / c.target;
        const Status st = WriteFileAtomic(target, bytes);
        ResetFileOps();
        const std::string label = std::string(c.folder ? c.folder : "(none)") + " " + c.target;
        ASSERT_TRUE(st.Ok()) << label;
        EXPECT_EQ(flushes, c.flushes) << label;
        EXPECT_EQ(IsDurableWrite(target), c.flushes > 0) << label;
        EXPECT_EQ(*ReadFile(target), bytes) << label;
        std::error_code ec;
        // Searched recursively, because a temporary may lie in a subfolder, where FilesIn would
        // not see it.
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << label << ": " << entry.path();
        }
        // Several cases share a target, so it is removed to keep one case's bytes from passing for
        // the next one's.
        fs::remove(target);
    }
}

// Forks a slow writer and kills it in the middle of its data. SIGKILL allows no cleanup, so the
// child may leave a temporary and the number of files is not checked.
TEST_F(IoTest, AWriterKilledMidWriteLeavesTheOldFileReadable) {
    fs::path f = dir / "save.gd";
    ASSERT_TRUE(WriteFileAtomic(f, "precious").Ok());
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes slowly, a little at a time, after telling the parent it has begun.
            FileOps ops = FileOps::System();
            FileOps sys = FileOps::System();
            bool told = false;
            // One MiB in pieces of at most 64 bytes takes at least 16384 calls, each sleeping 2
            // ms, so over 32 seconds. The parent kills after milliseconds, long before the rename.
            ops.write = [&](int fd, const void* d, size_t n) {
                if (!told) {
                    told = true;
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return sys.write(fd, d, std::min<size_t>(n, 64));
            };
            // Set after the fork, so it changes the child's copy and leaves the parent's
            // operations alone.
            SetFileOps(ops);
            (void)WriteFileAtomic(f, std::string(1 << 20, 'n'));
            ::_exit(0);
        }
        char c;
        // Blocks until the child is inside its first write, so the delay is counted from there and
        // not from the fork.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        // The delays are 5, 8, 11, 14 and 17 ms, which stop the writer at different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // Shows that the child died from the signal; had it finished the write, it would have left
        // through _exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(*ReadFile(f), "precious");
    }
}

// Each reload drops the values in memory, so the checks after it show what reached the file, the
// deletion included.
TEST_F(IoTest, SettingsKeepTheirTypesAcrossAReload) {
    Settings::SetInt("CONFIG_STATE", 1);
    Settings::SetFloat("musicVolume", 0.25);
    Settings::SetString("levelDataName", "levelData.ld");
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("CONFIG_STATE"), 1);
    EXPECT_DOUBLE_EQ(Settings::GetFloat("musicVolume"), 0.25);
    EXPECT_EQ(Settings::GetString("levelDataName"), "levelData.ld");
    EXPECT_EQ(Settings::GetInt("musicVolume", -1), -1);  // wrong type: the fallback
    EXPECT_FALSE(Settings::HasKey("nothing"));
    Settings::DeleteKey("CONFIG_STATE");
    Settings::Reload();
    EXPECT_FALSE(Settings::HasKey("CONFIG_STATE"));
}

TEST_F(IoTest, AnUnreadableSettingsFileIsSetAsideAndLogged) {
    ASSERT_TRUE(WriteFileAtomic(dir / Settings::FILE_NAME, "{not json").Ok());
    ExpectSettingsFileSetAside();
}

// Something that is not a regular file, made in the test's folder; empty when the system does
// not let the test make one.
using Maker = std::function<bool(const fs::path&)>;
struct Special {
    // Serves as the trace label and as part of the entry's name, as in "x-FIFO".
    const char* what;
    Maker make;
};
const std::vector<Special>& Specials() {
    static const std::vector<Special> specials = {
        {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }},
        // A device node needs privileges; a link to the full device stands in for it otherwise.
        {"device",
         [](const fs::path& p) {
             // The link is tried when mknod fails. Either way lstat sees something other than a
             // regular file, as it does not follow the link.
             return ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 7)) == 0 ||
                    ::symlink("/dev/full", p.c_str()) == 0;
         }},
        {"socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             // strcpy also writes the ending null, so a path exactly as long as the array does not
             // fit.
             if (fd < 0 || p.string().size() >= sizeof addr.sun_path) {
                 return false;
             }
             std::strcpy(addr.sun_path, p.c_str());
             // Binding creates the entry in the folder, and it stays there after the descriptor is
             // closed.
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
             ::close(fd);
             return bound;
         }},
        {"symbolic link",
         [](const fs::path& p) {
             // The link leads to a real, readable file, so code that followed it would succeed;
             // the refusal must come from the link itself.
             std::ofstream(p.string() + ".target") << "outside";
             return ::symlink((p.string() + ".target").c_str(), p.c_str()) == 0;
         }},
    };
    return specials;
}

TEST_F(IoTest, OnlyARegularFileIsReplacedOrReadAsAFileOfTheFolder) {
    for (const Special& s : Specials()) {
        SCOPED_TRACE(s.what);
        const fs::path target = dir / (std::string("x-") + s.what);
        ASSERT_TRUE(s.make(target));
        struct stat before {};
        // lstat describes the entry itself, so for a link the comparison below is about the link
        // and not its target.
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);

        Status st = WriteFileAtomic(target, "new");
        ASSERT_FALSE(st);
        EXPECT_NE(st.GetError().message.find("not a regular file"), std::string::npos)
            << st.GetError().message;
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        // The same type and inode show that the entry was left in place, not replaced by another
        // of its kind.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(InspectEntry(target), EntryKind::OTHER);

        // An ordinary blocking open of a FIFO waits for a writer, and there is none here, so
        // returning at all is part of what is tested.
        auto read = ReadRegularFile(target, 1024);
        ASSERT_FALSE(read);
        EXPECT_NE(read.GetError().message.find("regular file"), std::string::npos)
            << read.GetError().message;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << entry.path();  // no temporary left behind
    }
    EXPECT_EQ(InspectEntry(dir / "missing"), EntryKind::MISSING);
}

TEST_F(IoTest, ReadsStopAtTheirLimit) {
    const fs::path f = dir / "text";
    ASSERT_TRUE(WriteFileAtomic(f, std::string(100, 'a')).Ok());
    struct Case {
        size_t limit;
        bool ok;
    };
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    for (Case c : {Case{100, true}, Case{99, false}, Case{1 << 20, true}}) {
        SCOPED_TRACE(c.limit);
        for (auto read : {ReadFile(f, c.limit), ReadRegularFile(f, c.limit)}) {
            EXPECT_EQ(read.Ok(), c.ok);
            if (!c.ok) {
                EXPECT_NE(read.GetError().message.find("larger than 99 bytes"), std::string::npos)
                    << read.GetError().message;
            }
        }
    }
    // An endless device ends at the limit instead of filling the memory.
    auto zero = ReadFile("/dev/zero", 1 << 16);
    // The device reports no useful size, so the limit has to hold while the bytes are being read.
    ASSERT_FALSE(zero);
    EXPECT_NE(zero.GetError().message.find("larger than"), std::string::npos);
}

TEST_F(IoTest, StaleTemporariesOfEveryAtomicallyWrittenFileAreRemoved) {
    const std::string alive = std::to_string(::getpid());
    // A temporary is named with a dot, its target, ".tmp", the writer's process id, a hyphen and a
    // number. The flag says whether the file must survive both calls; 999999999 is above the
    // highest process id Linux gives out.
    const std::vector<std::pair<std::string, bool>> files = {
        {".push.json.tmp999999999-0", false},  // its writer is gone
        {".settings.json.tmp999999999-12", false},
        {".remoteConfig.json.tmp" + alive + "-3", true},  // still being written
        {".push.json.tmpx-1", true},                      // not a temporary of ours
        {"push.json.tmp999999999-0", true},
        {"push.json", true},
    };
    for (const auto& [name, kept] : files) {
        std::ofstream(dir / name) << "x";
    }
    // With a target name, just that file's temporaries are considered; the call without one below
    // covers those of other targets too.
    RemoveStaleTemporaries(dir, "push.json");
    EXPECT_FALSE(fs::exists(dir / ".push.json.tmp999999999-0"));
    EXPECT_TRUE(fs::exists(dir / ".settings.json.tmp999999999-12"));  // another target
    RemoveStaleTemporaries(dir);
    for (const auto& [name, kept] : files) {
        EXPECT_EQ(fs::exists(dir / name), kept) << name;
    }
}

TEST_F(IoTest, ASettingsFileThatIsTooLargeOrNotAFileIsSetAside) {
    // Valid JSON, so its size is the one reason to refuse it: the text around the x's adds 16
    // bytes to the limit.
    const std::string big =
        R"({"a": {"s": ")" + std::string(Settings::MAX_FILE_BYTES, 'x') + R"("}})";
    for (const auto& [what, make] : std::vector<std::pair<const char*, Maker>>{
             {"too large", [&](const fs::path& p) { return WriteFileAtomic(p, big).Ok(); }},
             {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
         }) {
        SCOPED_TRACE(what);
        // Cleared so that the check for the set-aside file proves this round and not the one
        // before.
        fs::remove_all(dir / "settings.json.bad");
        Settings::Reload();  // reads what is there now; the next use reads the file again
        ASSERT_TRUE(make(dir / Settings::FILE_NAME));
        ExpectSettingsFileSetAside();
        // The helper has saved a new settings file by now, and mkfifo fails on a name that exists.
        fs::remove(dir / Settings::FILE_NAME);
    }
    // A whole number past the signed range is not read as a negative one.
    ASSERT_TRUE(WriteFileAtomic(dir / Settings::FILE_NAME,
                                R"({"big": {"i": 18446744073709551615}, "ok": {"i": 5}})")
                    .Ok());
    Settings::Reload();
    // The number is 2^64 - 1, which would turn into -1 as a signed 64-bit value. The fallback is
    // given instead, and the other entry of the same file still reads.
    EXPECT_EQ(Settings::GetInt("big", 7), 7);
    EXPECT_EQ(Settings::GetInt("ok"), 5);
}

TEST(GuidTest, FormatsParsesAndRepeatsForASeed) {
    Guid::Seed(7);
    Guid a = Guid::NewGuid();
    Guid::Seed(7);
    EXPECT_EQ(Guid::NewGuid(), a);
    // The seed is shared by the process, so it is dropped before other tests ask for GUIDs.
    Guid::Unseed();
    std::string s = a.ToString();
    EXPECT_EQ(s.size(), 36u);
    // Eight digits, a hyphen, four digits and a hyphen come before it, so index 14 is the first
    // digit of the third group.
    EXPECT_EQ(s[14], '4');  // version 4
    EXPECT_EQ(Guid::Parse(s), a);
    EXPECT_EQ(Guid::Parse("{" + s + "}"), a);
    EXPECT_FALSE(Guid::Parse("not-a-guid").has_value());
    // The length stays 36, so the bad last digit alone must make the parse fail.
    EXPECT_FALSE(Guid::Parse(s.substr(0, 35) + "g").has_value());
    EXPECT_TRUE(Guid::Empty().IsEmpty());
}

TEST(ClockTest, AFixedSourceAndOffsetGiveTheLocalDate) {
    // 2026-12-23 23:30:00 UTC
    Clock::SetFixed(std::chrono::system_clock::time_point(std::chrono::seconds(1798068600)));
    // One hour in seconds: 23:30 UTC becomes 00:30 the next day, so the date has to roll over as
    // well as the hour.
    Clock::SetUtcOffset(3600);
    LocalDateTime d = Clock::LocalNow();
    EXPECT_EQ(d.ToString(), "2026-12-24 00:30:00");
    EXPECT_EQ(d.DayOfWeek(), 4);  // a Thursday
    // The clock's source and offset are shared by the process, so both are reset; the last check
    // confirms that a current year comes back.
    Clock::SetSource(nullptr);
    Clock::ResetUtcOffset();
    EXPECT_GT(Clock::LocalNow().year, 2000);
}

}  // namespace
