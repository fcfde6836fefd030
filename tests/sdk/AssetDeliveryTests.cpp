// Asset packs from a local packs folder or an http(s) base URL: delivery modes, retrieval,
// locations, bundles, the mobile-data confirmation, the offline network and the simulated speed.

#include <zip.h>

#include "SdkTestSupport.h"
#include "engine/assets/AssetBundle.h"
#include "sdk/AssetDelivery.h"

namespace {
using namespace sdktest;
using sdk::AssetDeliveryError;
using sdk::AssetPackStatus;

// A minimal asset bundle: one data asset.
void WriteBundle(const fs::path& path, const std::string& name) {
    // The archive library creates the file but not its folders, so the parent must exist before
    // the archive is opened.
    fs::create_directories(path.parent_path());
    int err = 0;
    // ZIP_TRUNCATE drops whatever archive is already at the path, so the result holds just the two
    // entries added below.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // Both strings are static because zip_source_buffer keeps a pointer instead of copying, and
    // the bytes are read as late as zip_close. The final 0 passed with each buffer tells libzip
    // not to free it. The manifest names the bundle "cube" whatever the caller passes.
    static const std::string manifest =
        R"({"name": "cube", "format": 1, "assets": [{"name": "notes", "type": "data", "file": "notes.txt"}]})";
    static const std::string notes = "hello";
    zip_file_add(z, "manifest.json", zip_source_buffer(z, manifest.data(), manifest.size(), 0),
                 ZIP_FL_OVERWRITE);
    zip_file_add(z, "notes.txt", zip_source_buffer(z, notes.data(), notes.size(), 0),
                 ZIP_FL_OVERWRITE);
    // The archive is written to disk here, not by the calls that add the entries. A failed
    // assertion returns from this helper alone, so the calling test goes on; the name serves just
    // to label the failure.
    ASSERT_EQ(zip_close(z), 0) << name;
}

// Builds a folder of packs, each set up for a different outcome: read in place, downloaded on
// request, downloaded unasked, or unusable as a bundle. The tests compare exact byte counts, so
// changing the contents written here means changing the expected sizes as well.
class AssetDeliveryTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        packs = dir / "packs";
        data = dir / "data";
        // A pack.json beside the files sets the delivery mode. The folders without one, such as
        // levels, stay undelivered until a test retrieves them.
        Write(packs / "base" / "pack.json", R"({"delivery": "install-time"})");
        Write(packs / "base" / "images" / "a.png", "0123456789");
        // The two files hold 100 and 23 bytes, which gives the 123 expected both as download size
        // and as bytes downloaded. One lies in a subfolder, so the count and the copy have to go
        // below the top level.
        Write(packs / "levels" / "one.txt", std::string(100, '1'));
        Write(packs / "levels" / "deep" / "two.txt", std::string(23, '2'));
        WriteBundle(packs / "cube" / "cube", "cube");
        // A single file with its pack's name, just like the cube bundle above, so a bundle request
        // gets as far as opening it and fails there.
        Write(packs / "broken" / "broken", "not a zip");
        Write(packs / "music" / "pack.json", R"({"delivery": "fast-follow"})");
        Write(packs / "music" / "music", "tunes");
    }
    // Each call makes a separate delivery object over the same two folders. A second one in the
    // same test therefore acts as the next run of the game and knows only what the first left on
    // disk.
    std::unique_ptr<sdk::LocalAssetDelivery> Make(
        bool mobile = false, sdk::CellularDataAnswer answer = sdk::CellularDataAnswer::ACCEPTED) {
        sdk::LocalAssetDeliverySettings s;
        s.packsFolder = packs;
        s.dataFolder = data;
        s.onMobileData = mobile;
        s.cellularAnswer = answer;
        return std::make_unique<sdk::LocalAssetDelivery>(s);
    }
    fs::path packs, data;
};

TEST_F(AssetDeliveryTest, InstallTimePacksAreThereFromTheStartAndReadInPlace) {
    auto ad = Make();
    EXPECT_EQ(ad->DeliveryOf("base"), sdk::AssetPackDelivery::INSTALL_TIME);
    EXPECT_TRUE(ad->IsDownloaded("base"));
    auto r = ad->RetrievePack("base");
    EXPECT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    auto where = ad->GetAssetLocation("base", "images/a.png");
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->path, packs / "base" / "images" / "a.png");
    EXPECT_EQ(where->offset, 0u);
    EXPECT_EQ(where->size, 10u);
    // In turn: a file that is not there, a path that climbs out to a file that does exist, an
    // absolute path, and a folder instead of a file. The second shows that the path itself is
    // refused, not merely that nothing was found.
    for (const char* bad : {"images/missing.png", "../levels/one.txt", "/etc/passwd", "images"}) {
        EXPECT_FALSE(ad->GetAssetLocation("base", bad).has_value()) << bad;
    }
    // An install-time pack lives in the packs folder itself, so removing it must leave it
    // available.
    ad->RemovePack("base");
    EXPECT_TRUE(ad->IsDownloaded("base"));
}

TEST_F(AssetDeliveryTest, AnOnDemandPackIsDownloadedIntoTheDataFolderAndStays) {
    auto ad = Make();
    EXPECT_FALSE(ad->IsDownloaded("levels"));
    EXPECT_FALSE(ad->GetAssetLocation("levels", "one.txt").has_value());
    // Stays empty until the callback has run, which lets the wait below tell "no answer yet" from
    // an answer of zero bytes.
    std::optional<std::pair<AssetDeliveryError, uint64_t>> size;
    ad->GetDownloadSize("levels", [&](AssetDeliveryError e, uint64_t n) { size.emplace(e, n); });
    ASSERT_TRUE(RunUntil([&] { return size.has_value(); }));
    EXPECT_EQ(size->first, AssetDeliveryError::NONE);
    EXPECT_EQ(size->second, 123u);

    auto r = ad->RetrievePack("levels");
    EXPECT_EQ(r->Status(), AssetPackStatus::DOWNLOADING);
    EXPECT_EQ(ad->RetrievePack("levels"), r);  // one request per pack
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    EXPECT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    EXPECT_EQ(r->BytesDownloaded(), 123u);
    EXPECT_TRUE(ad->IsDownloaded("levels"));
    auto where = ad->GetAssetLocation("levels", "deep/two.txt");
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->path,
              data / sdk::LocalAssetDelivery::DOWNLOAD_FOLDER / "levels" / "deep" / "two.txt");
    EXPECT_EQ(Read(where->path), std::string(23, '2'));

    // The first object is gone before the second is made, so the pack can only be known from the
    // data folder.
    ad.reset();
    auto next = Make();  // the next run
    EXPECT_TRUE(next->IsDownloaded("levels"));
    next->RemovePack("levels");
    EXPECT_FALSE(next->IsDownloaded("levels"));
    // The pack counts as removed at once, but its files are looked for only after a frame has
    // passed.
    Frames(1);
    EXPECT_FALSE(fs::exists(data / sdk::LocalAssetDelivery::DOWNLOAD_FOLDER / "levels"));
}

TEST_F(AssetDeliveryTest, ABundleRequestOpensThePacksBundle) {
    auto ad = Make();
    auto r = ad->RetrieveBundle("cube");
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    ASSERT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    ASSERT_NE(r->Bundle(), nullptr);
    EXPECT_EQ(r->Bundle()->Name(), "cube");
    // Assets are loaded by their manifest name, "notes", not by the file name "notes.txt".
    auto bytes = r->Bundle()->LoadBytes("notes");
    ASSERT_TRUE(bytes.Ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");

    // Retrieving it again reopens it from the download.
    auto again = ad->RetrieveBundle("cube");
    ASSERT_TRUE(RunUntil([&] { return again->IsDone(); }));
    EXPECT_NE(again->Bundle(), nullptr);

    auto broken = ad->RetrieveBundle("broken");
    ASSERT_TRUE(RunUntil([&] { return broken->IsDone(); }));
    EXPECT_EQ(broken->Status(), AssetPackStatus::FAILED);
    EXPECT_EQ(broken->Error(), AssetDeliveryError::BUNDLE_UNAVAILABLE);
    EXPECT_EQ(broken->Bundle(), nullptr);
    auto plain = ad->RetrieveBundle("levels");  // two files: no single bundle
    ASSERT_TRUE(RunUntil([&] { return plain->IsDone(); }));
    EXPECT_EQ(plain->Error(), AssetDeliveryError::BUNDLE_UNAVAILABLE);
}

TEST_F(AssetDeliveryTest, UnknownAndMalformedPacksFail) {
    auto ad = Make();
    struct Case {
        const char* name;
        AssetDeliveryError error;
    };
    // A well-formed name that matches no pack is reported differently from a name that could never
    // be one, such as a path or an empty string.
    for (auto c : {Case{"nothing", AssetDeliveryError::PACK_UNAVAILABLE},
                   Case{"../data", AssetDeliveryError::INVALID_REQUEST},
                   Case{"", AssetDeliveryError::INVALID_REQUEST}}) {
        auto r = ad->RetrievePack(c.name);
        // No frame has run since the request, so the failure must be set by the time RetrievePack
        // returns. The size query reports the same error, but through its callback, which is
        // waited for.
        EXPECT_EQ(r->Status(), AssetPackStatus::FAILED) << c.name;
        EXPECT_EQ(r->Error(), c.error) << c.name;
        std::optional<AssetDeliveryError> sizeError;
        ad->GetDownloadSize(c.name, [&](AssetDeliveryError e, uint64_t) { sizeError = e; });
        ASSERT_TRUE(RunUntil([&] { return sizeError.has_value(); }));
        EXPECT_EQ(*sizeError, c.error) << c.name;
        EXPECT_FALSE(ad->IsDownloaded(c.name));
    }
}

TEST_F(AssetDeliveryTest, OnMobileDataADownloadWaitsForThePlayersConsent) {
    struct Case {
        sdk::CellularDataAnswer answer;
        AssetPackStatus after;
    };
    for (auto c : {Case{sdk::CellularDataAnswer::DECLINED, AssetPackStatus::WAITING_FOR_WIFI},
                   Case{sdk::CellularDataAnswer::CANCELLED, AssetPackStatus::WAITING_FOR_WIFI},
                   Case{sdk::CellularDataAnswer::ACCEPTED, AssetPackStatus::COMPLETED}}) {
        // Without this, a pack downloaded in one round would satisfy the next one, and no consent
        // would be needed.
        fs::remove_all(data);
        auto ad = Make(true, c.answer);
        auto r = ad->RetrievePack("levels");
        // Gives the download time to start by mistake; it must still be waiting after these
        // frames.
        Frames(10);
        EXPECT_EQ(r->Status(), AssetPackStatus::WAITING_FOR_WIFI);
        std::optional<sdk::CellularDataAnswer> answer;
        // The answer that comes back is the one put into the settings by Make, so no dialog has to
        // be pressed.
        ad->ShowCellularDataConfirmation([&](sdk::CellularDataAnswer a) { answer = a; });
        ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.answer);
        // The result is left unchecked on purpose: after a refusal the request never finishes and
        // the wait runs out. The status checks that follow tell the cases apart.
        RunUntil([&] { return r->IsDone(); }, 30);
        EXPECT_EQ(r->Status(), c.after);
        EXPECT_EQ(ad->IsDownloaded("levels"), c.after == AssetPackStatus::COMPLETED);
    }
}

TEST_F(AssetDeliveryTest, FastFollowPacksComeDownOnTheirOwn) {
    auto ad = Make();
    EXPECT_FALSE(ad->IsDownloaded("music"));  // the first call starts them
    ASSERT_TRUE(RunUntil([&] { return ad->IsDownloaded("music"); }));
    EXPECT_EQ(Read(data / sdk::LocalAssetDelivery::DOWNLOAD_FOLDER / "music" / "music"), "tunes");
    // An on-demand pack must not be swept along when the fast-follow ones start.
    EXPECT_FALSE(ad->IsDownloaded("levels"));
}

// Plain bundle files in the packs folder (as the content build makes them) are packs of their
// own name, delivered as the settings say; an http(s) base URL serves BASE/NAME the same way.
class BundleFilePacks : public AssetDeliveryTest {
  protected:
    // The base class fills the folder with pack directories; these are cleared and replaced by
    // plain files. Here packs / "cube" is the bundle itself, where before it was a folder holding
    // one.
    void SetUp() override {
        AssetDeliveryTest::SetUp();
        fs::remove_all(packs);
        WriteBundle(packs / "cube", "cube");
        WriteBundle(packs / "music", "music");
        Write(packs / "Logo.png", "not really a picture");
    }
    // Sets either the folder or the URL as the source, never both. Without a pack.json, the
    // delivery modes come from the map below.
    std::unique_ptr<sdk::LocalAssetDelivery> MakeFiles(bool offline = false, double speed = 0,
                                                       std::string url = {}) {
        sdk::LocalAssetDeliverySettings s;
        if (url.empty()) {
            s.packsFolder = packs;
        } else {
            s.packsUrl = url;
        }
        s.dataFolder = data;
        s.offline = offline;
        s.bytesPerSecond = speed;
        s.deliveries = {{"cube", sdk::AssetPackDelivery::INSTALL_TIME},
                        {"music", sdk::AssetPackDelivery::ON_DEMAND}};
        s.discretePack = "discrete";
        return std::make_unique<sdk::LocalAssetDelivery>(s);
    }
};

TEST_F(BundleFilePacks, AreDeliveredAsTheSettingsSayAndOpenAsBundles) {
    auto ad = MakeFiles();
    EXPECT_EQ(ad->DeliveryOf("cube"), sdk::AssetPackDelivery::INSTALL_TIME);
    EXPECT_EQ(ad->DeliveryOf("music"), sdk::AssetPackDelivery::ON_DEMAND);
    EXPECT_EQ(ad->DeliveryOf("discrete"), sdk::AssetPackDelivery::INSTALL_TIME);  // loose files
    EXPECT_FALSE(ad->DeliveryOf("nothing").has_value());
    EXPECT_TRUE(ad->IsDownloaded("cube"));
    EXPECT_FALSE(ad->IsDownloaded("music"));
    auto r = ad->RetrieveBundle("music");
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    ASSERT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    ASSERT_NE(r->Bundle(), nullptr);
    EXPECT_TRUE(r->Bundle()->Contains("notes"));
    EXPECT_TRUE(ad->IsDownloaded("music"));
    auto logo = ad->GetAssetLocation("discrete", "Logo.png");
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size, 20u);
    // This path leads back to the same existing picture, yet it is refused because it leaves the
    // pack on the way.
    EXPECT_FALSE(ad->GetAssetLocation("discrete", "../packs/Logo.png").has_value());
}

TEST_F(BundleFilePacks, OfflineADownloadFailsButWhatIsThereStillOpens) {
    auto ad = MakeFiles(true);
    auto music = ad->RetrieveBundle("music");
    // Offline, the failure is there as soon as the request returns. The cube pack is install-time
    // and needs no download, so it still opens.
    EXPECT_EQ(music->Status(), AssetPackStatus::FAILED);
    EXPECT_EQ(music->Error(), AssetDeliveryError::NETWORK_ERROR);
    auto cube = ad->RetrieveBundle("cube");
    ASSERT_TRUE(RunUntil([&] { return cube->IsDone(); }));
    EXPECT_EQ(cube->Status(), AssetPackStatus::COMPLETED);
}

TEST_F(BundleFilePacks, ASimulatedSpeedMakesADownloadTakeItsSizeOverTheSpeed) {
    const auto size = fs::file_size(packs / "music");
    // With the speed equal to the file size, the download lasts one second, about 60 frames; the
    // checks allow 58 to 64.
    auto ad = MakeFiles(false, static_cast<double>(size));  // one second
    auto r = ad->RetrieveBundle("music");
    int frames = 0;
    uint64_t halfway = 0;
    // Written out instead of using RunUntil so that frames can be counted and progress sampled on
    // the way. The limit of 200 ends the loop if the download never finishes.
    while (!r->IsDone() && frames < 200) {
        ad->Poll();
        Frames(1);
        // A sample at frame 30 must lie strictly between nothing and the whole file, which fails
        // if the bytes arrive all at once at either end.
        if (++frames == 30) {
            halfway = r->BytesDownloaded();
        }
    }
    EXPECT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 64);
    EXPECT_GT(halfway, 0u);
    EXPECT_LT(halfway, size);
}

TEST_F(BundleFilePacks, ComeFromABaseUrl) {
    LocalServer http;
    const std::string bundle = Read(packs / "music");
    // Only music has a route, so the later request for cube gets a not-found reply, although the
    // settings call that pack install-time.
    http.server.Get("/packs/music", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bundle, "application/octet-stream");
    });
    // The base URL ends in a slash and the pack name follows it, giving the /packs/music route
    // above.
    auto ad = MakeFiles(false, 0, http.Url("/packs/"));
    EXPECT_EQ(ad->DeliveryOf("music"), sdk::AssetPackDelivery::ON_DEMAND);
    auto r = ad->RetrieveBundle("music");
    ASSERT_TRUE(RunUntil([&] { return r->IsDone(); }));
    ASSERT_EQ(r->Status(), AssetPackStatus::COMPLETED);
    EXPECT_TRUE(r->Bundle()->Contains("notes"));
    // A pack the server does not have fails, and is not kept.
    auto cube = ad->RetrieveBundle("cube");
    ASSERT_TRUE(RunUntil([&] { return cube->IsDone(); }));
    EXPECT_EQ(cube->Status(), AssetPackStatus::FAILED);
    EXPECT_FALSE(fs::exists(data / sdk::LocalAssetDelivery::DOWNLOAD_FOLDER / "cube"));
}

}  // namespace
