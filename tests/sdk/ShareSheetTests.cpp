// The share sheet copies the shared file into "shared/" and says when it has taken it.

#include "SdkTestSupport.h"
#include "sdk/ShareSheet.h"

namespace {
using namespace sdktest;

// Checks that the local share sheet takes only files lying directly in the data folder, copies
// them and reports the outcome through a callback on the main thread. The Share helper sends a
// request and runs frames until the result arrives, so a test can treat sharing as one blocking
// call and then look at the status and the files on disk.
class ShareSheetTest : public SdkTest {
  protected:
    sdk::ShareResult Share(sdk::ShareSheet& sheet, fs::path file) {
        std::optional<sdk::ShareResult> got;
        sdk::ShareRequest req;
        req.file = std::move(file);
        req.subject = "I challenge you to beat my score in Pigmora";
        req.text = "I challenge you...\nCheers\n\n";
        req.chooserTitle = "Share your score";
        sheet.Share(req, [&](const sdk::ShareResult& r) {
            EXPECT_TRUE(engine::MainThread::IsMainThread());
            got = r;
        });
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        return got.value_or(sdk::ShareResult{});
    }
};

TEST_F(ShareSheetTest, TheFileIsCopiedBeforeTheCallerHearsThatItWasTaken) {
    sdk::LocalShareSheet sheet;
    fs::path shot = dir / "Pigmora_screenshot_42.png";
    Write(shot, "png bytes");
    engine::LogCapture capture;
    auto r = Share(sheet, shot);
    ASSERT_EQ(r.status, sdk::ShareStatus::SHARED) << r.error;
    // The address carries only the file name and reveals no folder.
    EXPECT_EQ(r.contentUri, "content://org.pigmora.game.provider/Pigmora_screenshot_42.png");
    EXPECT_EQ(r.sharedCopy, dir / "shared" / "Pigmora_screenshot_42.png");
    // The caller may delete its copy now; the shared one stays.
    fs::remove(shot);
    // Read returns "<missing>" for an absent file, so this fails if the copy still depended on the
    // deleted original.
    EXPECT_EQ(Read(r.sharedCopy), "png bytes");
    EXPECT_TRUE(capture.Contains(r.sharedCopy.string()));
    EXPECT_TRUE(capture.Contains("Share your score"));
}

TEST_F(ShareSheetTest, OnlyFilesOfTheDataFolderCanBeShared) {
    sdk::LocalShareSheet sheet;
    Write(dir / "sub" / "inner.png", "x");
    Write(dir.parent_path() / ("outside-" + dir.filename().string() + ".png"), "x");
    // The link lies in the data folder but leads outside it, so checking the link's own path is
    // not enough.
    fs::create_symlink(dir.parent_path() / ("outside-" + dir.filename().string() + ".png"),
                       dir / "link.png");
    // The last path resolves to a folder, not a file.
    for (fs::path file : {dir / "missing.png", dir / "sub" / "inner.png",
                          dir.parent_path() / ("outside-" + dir.filename().string() + ".png"),
                          dir / "link.png", dir / "sub" / ".." / "sub"}) {
        auto r = Share(sheet, file);
        EXPECT_EQ(r.status, sdk::ShareStatus::FAILED) << file;
        EXPECT_FALSE(r.error.empty());
    }
    // This file lies beside the test folder, where TearDown does not reach it.
    fs::remove(dir.parent_path() / ("outside-" + dir.filename().string() + ".png"));
    EXPECT_FALSE(fs::exists(dir / "shared" / "link.png"));
}

}  // namespace
