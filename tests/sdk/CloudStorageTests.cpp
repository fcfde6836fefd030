// Cloud storage downloads from a local folder or an HTTP bucket into the data folder.

#include <condition_variable>
#include <mutex>
#include <optional>

#include "SdkTestSupport.h"
#include "sdk/CloudStorage.h"

namespace {
using namespace sdktest;
using sdk::DownloadResult;
using sdk::DownloadStatus;

// Downloads objects from a bucket that is either a local folder or a small HTTP server, and checks
// the result, the file's content and that nothing else is left in the data folder. Make chooses
// the kind of bucket by the string it is given. Download starts a request, runs frames until the
// callback comes on the main thread, and returns what it got. The failure and cancel tests put a
// file in place first, since a download that does not succeed must leave it as it was.
class CloudStorageTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        data = dir / "data";
        bucket = dir / "bucket";
        fs::create_directories(data);
        fs::create_directories(bucket);
    }
    // The default limit is 1 << 20, or 1048576 bytes, which leaves room for the 300000-byte
    // object. The failure test passes a much smaller one.
    std::unique_ptr<sdk::LocalCloudStorage> Make(std::string bucketName,
                                                 uint64_t maxBytes = 1 << 20) {
        sdk::LocalCloudStorageSettings s;
        s.bucket = std::move(bucketName);
        s.dataFolder = data;
        s.maxBytes = maxBytes;
        return std::make_unique<sdk::LocalCloudStorage>(s);
    }
    DownloadResult Download(sdk::CloudStorage& cs, const std::string& object,
                            const std::string& local) {
        std::optional<DownloadResult> got;
        cs.Download(object, local, [&](const DownloadResult& r) {
            EXPECT_TRUE(engine::MainThread::IsMainThread());
            got = r;
        });
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        // After a timeout the failure is already recorded, so an empty result is returned instead
        // of reading an optional that holds nothing.
        return got.value_or(DownloadResult{});
    }
    // Every name in the data folder (temporary files would show here).
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(data)) {
            out.push_back(e.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted to make them comparable
        // with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path data, bucket;
};

TEST_F(CloudStorageTest, AnObjectOfAFolderBucketLandsInTheDataFolder) {
    Write(bucket / "levels2.ld", "level bytes");
    auto cs = Make(bucket.string());
    uint64_t asked = engine->frameCount;
    DownloadResult r = Download(*cs, "levels2.ld", "levels2.ld");
    // Even a copy from a local folder reports one frame after the request, not inside the call.
    EXPECT_EQ(engine->frameCount, asked + 1);
    ASSERT_EQ(r.status, DownloadStatus::SUCCESS) << r.error;
    EXPECT_EQ(r.path, data / "levels2.ld");
    EXPECT_EQ(r.bytes, 11u);
    EXPECT_EQ(Read(data / "levels2.ld"), "level bytes");
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"levels2.ld"});
}

TEST_F(CloudStorageTest, AnObjectOfAnHttpBucketLandsInTheDataFolder) {
    LocalServer http;
    std::string big(300000, 'x');
    http.server.Get("/bucket/levelData.ld", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    // This address ends in a slash and those in the failure test do not. Both must lead to the
    // path the server knows, with a single slash before the object name.
    auto cs = Make(http.Url("/bucket/"));
    // A file of the same name is replaced as a whole: nothing of the old text may remain.
    Write(data / "levelData.ld", "previous");
    DownloadResult r = Download(*cs, "levelData.ld", "levelData.ld");
    ASSERT_EQ(r.status, DownloadStatus::SUCCESS) << r.error;
    EXPECT_EQ(r.bytes, big.size());
    EXPECT_EQ(Read(data / "levelData.ld"), big);
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"levelData.ld"});
}

TEST_F(CloudStorageTest, AFailedDownloadLeavesThePreviousFileAndNothingElse) {
    LocalServer http;
    http.server.Get("/b/big.ld", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    // Announces 1000 bytes and sends 10: a cut-off download.
    http.server.Get("/b/cut.ld", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/octet-stream",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first call sends ten bytes. The next one comes with a
                                     // later offset and returns false, which breaks the transfer
                                     // off.
                                     if (offset == 0) {
                                         sink.write("0123456789", 10);
                                         return true;
                                     }
                                     return false;
                                 });
    });
    Write(bucket / "big.ld", std::string(5000, 'x'));
    fs::create_directories(bucket / "folder.ld");
    // Lies beside both the bucket and the data folder, so "../gameState.gd" reaches it from either
    // one. One case tries to read it as the object, another to write over it as the local name.
    Write(dir / "gameState.gd", "outside the data folder");

    struct Case {
        std::string bucket;
        std::string object;
        std::string local;
    };
    // The first rows fail while fetching. Most of the later ones use an object or local name that
    // is not allowed: a step up, a subfolder, an empty name or a leading dot. Where the object is
    // big.ld its size would be refused as well.
    const Case cases[] = {
        {http.Url("/b"), "missing.ld", "levelData.ld"},    // 404
        {http.Url("/b"), "cut.ld", "levelData.ld"},        // shorter than announced
        {http.Url("/b"), "big.ld", "levelData.ld"},        // over the size limit
        {"http://127.0.0.1:1/b", "x.ld", "levelData.ld"},  // nothing listens
        {bucket.string(), "missing.ld", "levelData.ld"},   // no such object
        {bucket.string(), "big.ld", "levelData.ld"},       // over the size limit
        {bucket.string(), "folder.ld", "levelData.ld"},    // not a file
        {bucket.string(), "../gameState.gd", "levelData.ld"},
        {bucket.string(), "big.ld", "../gameState.gd"},
        {bucket.string(), "big.ld", "sub/levelData.ld"},
        {bucket.string(), "", "levelData.ld"},
        {bucket.string(), "big.ld", ".levelData.ld"},
        {"", "levelData.ld", "levelData.ld"},  // no bucket
    };
    // Written once and not renewed, so each case depends on the one before it having left the file
    // alone.
    Write(data / "levelData.ld", "previous");
    for (const auto& c : cases) {
        // The limit of 1000 is far below the 5000 bytes of big.ld and equals the length that
        // cut.ld announces.
        auto cs = Make(c.bucket, 1000);
        DownloadResult r = Download(*cs, c.object, c.local);
        EXPECT_EQ(r.status, DownloadStatus::FAILED)
            << c.bucket << " " << c.object << " → " << c.local;
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.path.empty());
        EXPECT_EQ(Read(data / "levelData.ld"), "previous") << c.object;
        // A partial download left under a temporary name would make this list longer.
        EXPECT_EQ(DataFiles(), std::vector<std::string>{"levelData.ld"}) << c.object;
    }
    // Checked after all cases, so it covers the attempt to read the file as well as the one to
    // overwrite it.
    EXPECT_EQ(Read(dir / "gameState.gd"), "outside the data folder");
}

TEST_F(CloudStorageTest, ACancelledDownloadReportsSoAndKeepsThePreviousFile) {
    LocalServer http;
    std::mutex m;
    std::condition_variable released;
    bool release = false;
    http.server.Get("/b/slow.ld", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        // Holds the reply back so that the download cannot finish before it is cancelled. The ten
        // seconds keep the server thread from waiting forever if the test never gets to the
        // release.
        released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        res.set_content("late", "text/plain");
    });
    Write(data / "slow.ld", "previous");
    auto cs = Make(http.Url("/b"));
    std::optional<DownloadResult> got;
    sdk::DownloadId id =
        cs->Download("slow.ld", "slow.ld", [&](const DownloadResult& r) { got = r; });
    cs->Cancel(id);
    // The cancelled result has to come while the server is still holding its reply. This is an
    // EXPECT so that a timeout does not skip the release below; the ASSERT follows after it.
    EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
    {
        std::lock_guard lock(m);
        // Set under the mutex, so the handler cannot miss the change between testing the flag and
        // going to sleep.
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, DownloadStatus::CANCELLED);
    EXPECT_EQ(Read(data / "slow.ld"), "previous");
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"slow.ld"});
}

}  // namespace
