// Files, the settings store, GUIDs and the clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty data folder of its own, named by process id and test name so that test
// processes running side by side do not share one.
class IoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pigmora-io-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        DataFolder::SetPath(dir);
        // The settings store outlives a single test. Reloading after the path changes drops the
        // values held from the previous folder.
        Settings::Reload();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave replaced file operations behind, so the
        // real ones are put back here as well.
        ResetFileOps();
        fs::remove_all(dir);
    }
    // Counts the entries directly in the folder, so a leftover temporary file shows up as a count
    // above one.
    size_t FilesIn() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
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

TEST_F(IoTest, AFailureAtAnyStepLeavesTheOldFileAndReportsIt) {
    fs::path f = dir / "save.gd";
    ASSERT_TRUE(WriteFileAtomic(f, "precious").Ok());
    enum Step { OPEN, WRITE, SHORT_WRITE, FSYNC, CLOSE, RENAME };
    for (Step step : {OPEN, WRITE, SHORT_WRITE, FSYNC, CLOSE, RENAME}) {
        // ops starts as a full working table and has one entry replaced per step. sys stays
        // untouched, so a replacement can still call the real operation.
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
                    // If the writer passes all 4096 bytes at once, the first call writes 2048 and
                    // returns that count. The writer must notice the short count and call again,
                    // and that second call fails.
                    if (writes++ == 0)
                        return sys.write(fd, d, n / 2);
                    errno = ENOSPC;
                    // Long, to match what sys.write returns: a lambda without a stated return type
                    // needs its returns to agree.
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
                    // The descriptor is really closed before the error is reported, so the step
                    // does not leak it.
                    sys.close(fd);
                    errno = EIO;
                    return -1;
                };
                break;
            case RENAME:
                // Nothing is moved here, so the finished temporary is still in the folder and the
                // writer has to delete it.
                ops.rename = [](const char*, const char*) {
                    errno = EXDEV;
                    return -1;
                };
                break;
        }
        SetFileOps(ops);
        Status st = WriteFileAtomic(f, std::string(4096, 'x'));
        // The real operations return before the checks, so the checks do not run through the
        // failing ones.
        ResetFileOps();
        EXPECT_FALSE(st.Ok()) << "step " << step;
        EXPECT_EQ(*ReadFile(f), "precious") << "step " << step;
        EXPECT_EQ(FilesIn(), 1u) << "step " << step;
    }
}

// Each round forks a child that rewrites the file slowly and kills it partway. The old contents
// must survive, since the new ones may replace them only once complete. Files are not counted
// here, because a killed process cannot remove its temporary.
TEST_F(IoTest, AWriterKilledMidWriteLeavesTheOldFileReadable) {
    fs::path f = dir / "save.gd";
    ASSERT_TRUE(WriteFileAtomic(f, "precious").Ok());
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it never returns into the test and runs the fixture's
        // teardown on the shared folder.
        if (child == 0) {
            // Writes slowly, a little at a time, after telling the parent it has begun.
            FileOps ops = FileOps::System();
            FileOps sys = FileOps::System();
            bool told = false;
            ops.write = [&](int fd, const void* d, size_t n) {
                if (!told) {
                    told = true;
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // At 64 bytes per call and 2 ms per pause, the 1 MiB takes 16384 calls, over 30
                // seconds, so the kill lands long before the end.
                return sys.write(fd, d, std::min<size_t>(n, 64));
            };
            SetFileOps(ops);
            (void)WriteFileAtomic(f, std::string(1 << 20, 'n'));
            ::_exit(0);
        }
        char c;
        // Blocks until the child is inside its first write, so the delay below is counted from
        // there and not from the fork.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        // Waits 5, 8, 11, 14 and 17 ms over the five rounds, to stop the writer at different
        // points.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // True only if a signal ended the child. A child that finished its write and exited would
        // make the round meaningless.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(*ReadFile(f), "precious");
    }
}

TEST_F(IoTest, SettingsKeepTheirTypesAcrossAReload) {
    Settings::SetInt("CONFIG_STATE", 1);
    Settings::SetFloat("musicVolume", 0.25);
    Settings::SetString("levelDataName", "levelData.ld");
    // No separate save call comes before this, so setting a value must be enough for it to
    // survive.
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
    // Written after SetUp has already called Reload, yet the first GetInt below meets it: the file
    // is read on first use.
    ASSERT_TRUE(WriteFileAtomic(dir / Settings::FILE_NAME, "{not json").Ok());
    LogCapture log;
    // Muting does not hide the error from the capture, which must still find it below.
    Debug::SetMuted(true);
    EXPECT_EQ(Settings::GetInt("x", 7), 7);
    Debug::SetMuted(false);
    EXPECT_TRUE(log.Contains("unreadable", LogLevel::ERROR));
    EXPECT_TRUE(fs::exists(dir / "settings.json.bad"));
    // With the bad file out of the way, the store must be able to save and load again.
    Settings::SetInt("x", 3);
    Settings::Reload();
    EXPECT_EQ(Settings::GetInt("x"), 3);
}

TEST(GuidTest, FormatsParsesAndRepeatsForASeed) {
    Guid::Seed(7);
    Guid a = Guid::NewGuid();
    Guid::Seed(7);
    EXPECT_EQ(Guid::NewGuid(), a);
    Guid::Unseed();
    std::string s = a.ToString();
    EXPECT_EQ(s.size(), 36u);
    // Eight digits, a dash, four digits and a dash fill indexes 0 to 13, so 14 is the first digit
    // of the third group.
    EXPECT_EQ(s[14], '4');  // version 4
    EXPECT_EQ(Guid::Parse(s), a);
    EXPECT_EQ(Guid::Parse("{" + s + "}"), a);
    EXPECT_FALSE(Guid::Parse("not-a-guid").has_value());
    // The length is still 36, so this one has to be refused for its last character, which is not a
    // hex digit.
    EXPECT_FALSE(Guid::Parse(s.substr(0, 35) + "g").has_value());
    EXPECT_TRUE(Guid::Empty().IsEmpty());
}

TEST(ClockTest, AFixedSourceAndOffsetGiveTheLocalDate) {
    // 2026-12-23 23:30:00 UTC
    Clock::SetFixed(std::chrono::system_clock::time_point(std::chrono::seconds(1798068600)));
    // One hour east moves 23:30 past midnight, so the date and weekday must change along with the
    // hour.
    Clock::SetUtcOffset(3600);
    LocalDateTime d = Clock::LocalNow();
    EXPECT_EQ(d.ToString(), "2026-12-24 00:30:00");
    EXPECT_EQ(d.DayOfWeek(), 4);  // a Thursday
    // A null source brings back the system clock. Without these two resets, later tests would see
    // the fixed time and offset.
    Clock::SetSource(nullptr);
    Clock::ResetUtcOffset();
    EXPECT_GT(Clock::LocalNow().year, 2000);
}

}  // namespace
