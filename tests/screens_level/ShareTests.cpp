// Sharing a result: the screenshot is written into the data folder and handed to the share
// sheet, and it is deleted only once the sheet has taken it (and the game has the focus
// again), however the screen goes away meanwhile.

#include <filesystem>

#include "engine/io/Files.h"
#include "game/ui/BaseLevelComplete.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

namespace fs = std::filesystem;

// A share sheet that holds on to each request until the test says the sheet has taken it.
class HeldShareSheet : public sdk::ShareSheet {
  public:
    struct Held {
        sdk::ShareRequest request;
        bool fileThere = false;  // the file existed when the sheet was asked
        std::function<void(const sdk::ShareResult&)> onTaken;
    };
    void Share(sdk::ShareRequest request,
               std::function<void(const sdk::ShareResult&)> onTaken) override {
        bool there = fs::exists(request.file);
        held.push_back({std::move(request), there, std::move(onTaken)});
    }
    void Take(size_t i, sdk::ShareStatus status = sdk::ShareStatus::SHARED) {
        sdk::ShareResult r;
        r.status = status;
        held.at(i).onTaken(r);
    }
    std::vector<Held> held;
};

constexpr const char* LEVEL = R"({"validSpawnColors": ["BLUE"], "spawnFrequency": 100000,
  "winLoseConditions": {"score": 9, "timeLimitSeconds": 120, "startingBlocks": []}})";

class Sharing : public LevelScreensTest {
  protected:
    void SetUp() override {
        LevelScreensTest::SetUp();
        services.share = std::make_unique<HeldShareSheet>();
        sheet = static_cast<HeldShareSheet*>(services.share.get());
    }
    void Won() {
        Load(LEVEL);
        WinByPoints(9);
        ASSERT_TRUE(ViewNamed("WinView")->IsShown());
    }
    // Screenshots in the data folder.
    std::vector<fs::path> Screenshots() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dataFolder_.Path())) {
            if (e.path().filename().string().rfind(BaseLevelComplete::SCREENSHOT_PREFIX, 0) == 0) {
                out.push_back(e.path());
            }
        }
        return out;
    }
    // Presses share and runs until the sheet has been asked (half a second of real time).
    void ShareAndHandOver() {
        const size_t asked = sheet->held.size();
        Click("WinView/Panel/ShareButton");
        Frames(1);
        ASSERT_EQ(Screenshots().size(), 1u);
        Frames(40);
        ASSERT_EQ(sheet->held.size(), asked + 1);
    }

    sdk::Sdk services;
    HeldShareSheet* sheet = nullptr;
};

TEST_F(Sharing, TheScreenshotStaysUntilTheSheetHasTakenIt) {
    ServicesManager::SetSdk(&services);
    Won();
    ShareAndHandOver();
    const HeldShareSheet::Held& asked = sheet->held[0];
    EXPECT_TRUE(asked.fileThere);
    EXPECT_EQ(asked.request.file.parent_path(), dataFolder_.Path());
    EXPECT_EQ(asked.request.mimeType, "image/png");
    EXPECT_EQ(asked.request.subject, "I challenge you to beat my score in Pigmora");
    EXPECT_EQ(asked.request.text,
              "I challenge you to beat my score in Pigmora. Get Pigmora from the link below. "
              "\nCheers\n\nhttps://pigmora.example/store");
    EXPECT_EQ(asked.request.chooserTitle, "Share your score");
    auto png = engine::ReadFile(asked.request.file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    // However long the sheet takes, the file is there for it.
    Frames(300);
    EXPECT_TRUE(fs::exists(asked.request.file));
    sheet->Take(0);
    Frames(1);
    EXPECT_FALSE(fs::exists(asked.request.file));
    // Sharing again works.
    ShareAndHandOver();
}

TEST_F(Sharing, ASecondPressWhileSharingStartsNothing) {
    ServicesManager::SetSdk(&services);
    Won();
    Click("WinView/Panel/ShareButton");
    Frames(1);
    Click("WinView/Panel/ShareButton");
    Frames(60);
    EXPECT_EQ(sheet->held.size(), 1u);
    EXPECT_EQ(Screenshots().size(), 1u);
}

TEST_F(Sharing, TheFileWaitsForTheFocusToComeBack) {
    ServicesManager::SetSdk(&services);
    Won();
    ShareAndHandOver();
    engine_->input.focused = false;  // the sheet is in front
    sheet->Take(0);
    Frames(30);
    EXPECT_TRUE(fs::exists(sheet->held[0].request.file));
    engine_->input.focused = true;
    Frames(2);
    EXPECT_FALSE(fs::exists(sheet->held[0].request.file));
}

TEST_F(Sharing, AScreenThatGoesAwayLeavesTheFileToTheSheet) {
    ServicesManager::SetSdk(&services);
    Won();
    ShareAndHandOver();
    fs::path file = sheet->held[0].request.file;
    // Retry: the scene goes while the sheet still reads the file.
    Click("WinView/Panel/RetryButton");
    Frames(2);
    EXPECT_TRUE(fs::exists(file));
    sheet->Take(0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Sharing, AScreenHiddenBeforeTheHandOverDeletesTheFile) {
    ServicesManager::SetSdk(&services);
    Won();
    Click("WinView/Panel/ShareButton");
    Frames(2);
    ASSERT_EQ(Screenshots().size(), 1u);
    engine::ui::UILayout::Current()->HideView("WinView");
    Frames(40);
    EXPECT_TRUE(Screenshots().empty());
    EXPECT_TRUE(sheet->held.empty());
}

TEST_F(Sharing, ARefusedOrMissingSheetStillDeletesTheFile) {
    ServicesManager::SetSdk(&services);
    Won();
    ShareAndHandOver();
    sheet->Take(0, sdk::ShareStatus::FAILED);
    Frames(1);
    EXPECT_TRUE(Screenshots().empty());
    // Without a share sheet the screen is still captured, and then deleted.
    ServicesManager::SetSdk(nullptr);
    Click("WinView/Panel/ShareButton");
    Frames(1);
    EXPECT_EQ(Screenshots().size(), 1u);
    Frames(40);
    EXPECT_TRUE(Screenshots().empty());
}

}  // namespace
}  // namespace pigmora::test
