// The game's own screenshots, headless: --screenshot on exit and the `screenshot` action.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/render/Texture.h"

#ifdef PIGMORA_EXE

using namespace engine;

namespace {

// This process's files in the shared temporary folder, removed as it ends.
struct OwnFiles {
    std::vector<std::string> paths;
    ~OwnFiles() {
        for (const std::string& p : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(p, ignored);
        }
    }
};
OwnFiles& Own() {
    static OwnFiles files;
    return files;
}

// Named for this process: the temporary folder is shared with every other test run on the
// machine, and two runs writing the same picture read each other's half-written files.
std::string Temp(const char* name) {
    std::string p = ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
    std::filesystem::remove(p);
    Own().paths.push_back(p);
    return p;
}

int RunGame(const std::string& args) {
    static const std::string data = Temp("screen-data");
    std::string cmd = std::string(PIGMORA_EXE) + " --headless --data-dir " + data + " " + args +
                      " > /dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Pixels in a logical rectangle (y up) that match a test.
template <typename F>
int Count(const Texture& t, int x0, int y0, int x1, int y1, F match) {
    int n = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            // Image rows count from the top, so logical y = 60 in a picture 1920 high is row 1859.
            // Steps of two sample one pixel in four: the title's 680 x 180 area gives 30600
            // samples.
            n += match(t.GetPixel(x, t.Height() - 1 - y)) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

TEST(GameScreen, TheLastFrameIsSavedOnExitWithItsText) {
    std::string shot = Temp("last-frame.png");
    ASSERT_EQ(RunGame("--seconds 1 --screenshot " + shot), 0);
    auto t = Texture::LoadFromFile(shot);
    ASSERT_TRUE(t) << t.GetError().message;
    EXPECT_EQ((*t)->Width(), 1080);
    EXPECT_EQ((*t)->Height(), 1920);
    // The yellow title at the top and the white caption at the bottom are there.
    int title = Count(**t, 200, 1700, 880, 1880,
                      [](Color c) { return c.r > 0.85f && c.g > 0.7f && c.b < 0.45f; });
    int caption = Count(**t, 60, 60, 1020, 150,
                        [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; });
    EXPECT_GT(title, 2000);
    EXPECT_GT(caption, 1000);
}

TEST(GameScreen, HeadlessPicturesAreTheSameForTheSameRun) {
    std::string a = Temp("same-a.png"), b = Temp("same-b.png");
    ASSERT_EQ(RunGame("--seed 3 --seconds 0.5 --screenshot " + a), 0);
    ASSERT_EQ(RunGame("--seed 3 --seconds 0.5 --screenshot " + b), 0);
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::string ba((std::istreambuf_iterator<char>(fa)), {}),
        bb((std::istreambuf_iterator<char>(fb)), {});
    // Two pictures that were not written would both read as empty and compare equal.
    EXPECT_FALSE(ba.empty());
    EXPECT_EQ(ba, bb);
}

TEST(GameScreen, TheScreenshotActionSavesTheFrameOfItsTime) {
    std::string early = Temp("early.png"), script = Temp("shots.txt");
    // The temporary stream closes at the end of the statement, so the script is on disk before the
    // game starts.
    std::ofstream(script) << "at 0.2 screenshot " << early << "\n";
    ASSERT_EQ(RunGame("--seconds 0.5 --script " + script), 0);
    EXPECT_TRUE(Texture::LoadFromFile(early));

    // An action that fails while running ends in code 1, and a script line that can't be parsed in
    // code 2.
    std::ofstream(script, std::ios::trunc) << "at 0.2 screenshot /no/such/folder/x.png\n";
    EXPECT_EQ(RunGame("--seconds 0.5 --script " + script), 1);  // a failing action
    std::ofstream(script, std::ios::trunc) << "at 0.2 screenshot\n";
    EXPECT_EQ(RunGame("--seconds 0.5 --script " + script), 2);  // a bad line
}

#endif
