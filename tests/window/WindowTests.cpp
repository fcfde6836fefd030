// The desktop window on a real X server (Xvfb): it opens at the default size, letterboxes
// after a resize, and a click at a window position arrives at the right logical pixel.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Window.h"

using namespace engine;

namespace {

bool OnPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// An X server of our own for the length of the test.
class Xvfb {
  public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        ssize_t n = read(fds[0], buf, sizeof(buf) - 1);  // the display number, once it is up
        close(fds[0]);
        if (pid_ < 0 || n <= 0) {
            return false;
        }
        display_ = std::string(":") + std::to_string(std::atoi(buf));
        setenv("DISPLAY", display_.c_str(), 1);
        return true;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb")) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    }

    // Pumps window events until `done` holds or some seconds pass: generous, because on a
    // loaded machine the server and xdotool can take seconds to deliver a resize or a click.
    template <typename F>
    bool PumpUntil(Window& w, F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            w.PumpEvents();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static int Run(const std::string& cmd) { return std::system(cmd.c_str()); }

    Xvfb x;
};

DrawList RedScreen() {
    DrawList list;
    list.SetBackground(Color{0, 0, 1, 1});
    list.AddFillRect(0, 0, {0, 0, 1080, 1920}, Color{1, 0, 0, 1});
    return list;
}

uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) {
    return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

}  // namespace

TEST_F(WindowTest, OpensResizesWithLetterboxingAndMapsClicks) {
    auto opened = Window::Open({});
    ASSERT_TRUE(opened) << opened.GetError().message;
    Window& w = **opened;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.Handle(), &ww, &wh);
    EXPECT_EQ(ww, 540);
    EXPECT_EQ(wh, 960);

    // The default window is the logical screen at half size: no bars.
    DrawList red = RedScreen();
    w.Draw(red);
    int pw = 0, ph = 0;
    auto px = w.ReadPixels(pw, ph);
    ASSERT_EQ(pw, 540);
    ASSERT_EQ(ph, 960);
    EXPECT_EQ(At(px, pw, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(px, pw, 538, 958), 0xFF0000u);
    w.Flip();

    if (!OnPath("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    uint64_t xid = w.NativeId();
    ASSERT_NE(xid, 0u);
    std::string id = std::to_string(xid);

    // A square window: the screen is 450 x 800 in the middle, bars left and right.
    ASSERT_EQ(Run("xdotool windowsize " + id + " 800 800"), 0);
    ASSERT_TRUE(PumpUntil(w, [&] {
        int a = 0, b = 0;
        SDL_GetWindowSize(w.Handle(), &a, &b);
        return a == 800 && b == 800;
    }));
    Letterbox l = w.CurrentLetterbox();
    EXPECT_EQ(l.viewportX, 175);
    EXPECT_EQ(l.viewportWidth, 450);
    EXPECT_EQ(l.viewportHeight, 800);
    w.Draw(red);
    px = w.ReadPixels(pw, ph);
    ASSERT_EQ(pw, 800);
    EXPECT_EQ(At(px, pw, 100, 400), 0x000000u);  // bar
    EXPECT_EQ(At(px, pw, 700, 400), 0x000000u);  // bar
    EXPECT_EQ(At(px, pw, 180, 400), 0xFF0000u);  // screen
    EXPECT_EQ(At(px, pw, 619, 10), 0xFF0000u);
    w.Flip();

    // A click at window position (400, 200): the middle column, a quarter down.
    ASSERT_EQ(Run("xdotool mousemove --window " + id + " 400 200 click 1"), 0);
    InputFrame frame;
    ASSERT_TRUE(PumpUntil(w, [&] {
        frame = {};
        w.InputSource()->Poll(frame, 0);
        return frame.mouseDown[0];
    }));
    EXPECT_NEAR(frame.mousePosition.x, 540, 3);
    EXPECT_NEAR(frame.mousePosition.y, 1920 - 1920 * 200.0 / 800, 3);

    // Escape is the back button; closing the window asks to quit.
    ASSERT_EQ(Run("xdotool key --window " + id + " Escape"), 0);
    ASSERT_TRUE(PumpUntil(w, [&] {
        frame = {};
        w.InputSource()->Poll(frame, 0);
        return frame.backPressed;
    }));
}

// Without a graphics card the window's frame is drawn straight into its surface, in bands (a
// resized window gets new ones): the picture is SDL's own, at the window's scale and inside the
// letterbox.
TEST_F(WindowTest, TheSoftwareWindowDrawsItsFrameAsSdlDoes) {
    WindowConfig config;
    config.software = true;
    auto opened = Window::Open(config);
    ASSERT_TRUE(opened) << opened.GetError().message;
    Window& w = **opened;
    ASSERT_TRUE(w.IsSoftware());
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16 * 16; ++i) {
        uint8_t edge = (i % 16 == 0 || i % 16 == 15) ? 90 : 255;
        rgba.insert(rgba.end(), {200, static_cast<uint8_t>(i), 40, edge});
    }
    auto tex = Texture::FromRgba(16, 16, rgba, "strip");
    DrawList list;
    list.SetBackground(Color{0, 0, 0.4f, 1});
    list.AddSprite(0, 0, tex, {0, 0, 16, 16}, {100, 100, 400, 300}, Color::White());
    list.AddSprite(0, 1, tex, {0, 0, 16, 16}, {300, 300, 400, 300}, Color{0.5f, 1, 1, 0.6f});
    list.AddSprite(0, 2, tex, {0, 0, 16, 16}, {500, 500, 200, 200}, Color{1, 1, 1, 1})->additive =
        true;
    list.AddLine(0, 3, {50, 1800}, {1000, 40}, 9, Color{1, 1, 0, 0.8f}, Color{0, 1, 1, 0.3f});
    list.AddFillRect(0, 4, {600, 900, 480, 900}, Color{0, 0, 0, 0.3f});
    list.AddText(0, 5, "Paused", {0, 1200, 1080, 200}, TextStyle{}, Color{0.8f, 0.6f, 1, 1});
    list.AddSprite(0, 6, tex, {0, 0, 16, 16}, {700.5f, 1500.3f, 150.7f, 110.2f}, Color::White(), 0,
                   {}, true);
    for (int size : {540, 800}) {  // at half size, then letterboxed
        if (size != 540) {
            SDL_SetWindowSize(w.Handle(), size, size);
            ASSERT_TRUE(PumpUntil(w, [&] {
                int a = 0, b = 0;
                SDL_GetWindowSize(w.Handle(), &a, &b);
                return a == size;
            }));
        }
        w.Target().SetPlainDrawing(false);
        w.Draw(list);
        int pw = 0, ph = 0;
        auto ours = w.ReadPixels(pw, ph);
        EXPECT_GT(w.Target().SpriteCacheBytes(), 0u) << "drawn straight into the surface";
        w.Flip();
        w.Target().SetPlainDrawing(true);
        w.Draw(list);
        auto plain = w.ReadPixels(pw, ph);
        w.Flip();
        ASSERT_EQ(ours.size(), plain.size());
        ASSERT_FALSE(ours.empty());
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> shift) & 0xFF) -
                                                 static_cast<int>((plain[i] >> shift) & 0xFF)));
            }
        }
        EXPECT_LE(worst, 1) << "window " << size;
        Letterbox l = w.CurrentLetterbox();
        Vector2 inside = l.LogicalToDevice({300, 250});  // the first sprite, opaque there
        EXPECT_EQ(At(ours, pw, static_cast<int>(inside.x), static_cast<int>(inside.y)) >> 16, 200u)
            << "window " << size;
    }
}

#ifdef PIGMORA_EXE
// The game's window opens at the size the player left it at in the last run.
TEST_F(WindowTest, TheGameOpensAtTheSizeItWasLeftAt) {
    if (!OnPath("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    // Names of this process's own: another tree's tests may run at the same time.
    const std::string own = ::testing::TempDir() + "window-size-" + std::to_string(getpid());
    const std::string dataDir = own + "-data";
    std::filesystem::remove_all(dataDir);
    // Runs the game for a few seconds; `whileOpen` runs once its window is there.
    auto runGame = [&](const std::string& whileOpen) {
        pid_t pid = fork();
        if (pid == 0) {
            execl(PIGMORA_EXE, PIGMORA_EXE, "--seconds", "4", "--data-dir", dataDir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_EQ(Run("timeout 20 xdotool search --sync --name Pigmora " + whileOpen + " > " + own +
                      ".txt"),
                  0);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::FILE* f = std::fopen((own + ".txt").c_str(), "r");
        std::string out;
        char buf[256];
        while (f != nullptr && std::fgets(buf, sizeof buf, f) != nullptr) {
            out += buf;
        }
        if (f != nullptr) {
            std::fclose(f);
        }
        return out;
    };
    runGame("windowsize 600 1000");
    const std::string geometry = runGame("getwindowgeometry");
    EXPECT_NE(geometry.find("Geometry: 600x1000"), std::string::npos) << geometry;
    std::filesystem::remove_all(dataDir);
    std::filesystem::remove(own + ".txt");
}

TEST_F(WindowTest, TheGameOpensItsWindowAndSavesWhatItShows) {
    std::string shot = ::testing::TempDir() + "window-shot.png";
    std::filesystem::remove(shot);
    std::string log = ::testing::TempDir() + "window-run.log";
    std::string dataDir = ::testing::TempDir() + "window-data";
    int rc = Run(std::string(PIGMORA_EXE) + " --seconds 1.5 --data-dir " + dataDir +
                 " --screenshot " + shot + " > " + log + " 2>&1");
    EXPECT_EQ(rc, 0);
    std::FILE* f = std::fopen(log.c_str(), "r");
    std::string out;
    if (f != nullptr) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f) != nullptr) {
            out += buf;
        }
        std::fclose(f);
    }
    EXPECT_EQ(out.find("running without a window"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(shot));
}
#endif
