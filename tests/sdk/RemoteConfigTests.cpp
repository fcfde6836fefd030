// Remote configuration: defaults, fetch from a file or URL with a cache age, activation and
// typed lookups that report values which do not convert.

#include <chrono>
#include <optional>

#include "SdkTestSupport.h"
#include "engine/io/Clock.h"
#include "sdk/RemoteConfig.h"

namespace {
using namespace sdktest;
using sdk::ConfigErrorKind;
using sdk::FetchResult;
using sdk::FetchStatus;

// Checks how fetched configuration is layered over built-in defaults. A fetch takes its values
// from a file, a URL or the copy kept in the data folder, and they answer lookups only after
// Activate, so the usual path is Make, Fetch, Activate, then the typed getters. Completions arrive
// while frames run, which the Fetch helper hides by stepping frames until its callback has fired.
// The age of the kept copy is steered by fixing the engine clock.
const std::vector<std::pair<std::string, sdk::ConfigDefault>> DEFAULTS = {
    {"powered25Cost", int64_t{200}},
    {"goldPerPoint", 0.02},
    {"adChance", 0.4},
    {"levelDataName", std::string("levelData.ld")},
    {"cubeParticleFrequency", int32_t{2}},
};

// The kept copy lives in the data folder, which is recreated for each test, so one test's copy
// cannot answer another's fetch. Two services made within one test do share it.
class RemoteConfigTest : public SdkTest {
  protected:
    void TearDown() override {
        // The clock is static state, so a time fixed by one test would otherwise stay in force for
        // the next.
        engine::Clock::SetSource({});
        SdkTest::TearDown();
    }
    std::unique_ptr<sdk::LocalRemoteConfig> Make(std::string source) {
        sdk::LocalRemoteConfigSettings s;
        s.source = std::move(source);
        auto rc = std::make_unique<sdk::LocalRemoteConfig>(s);
        rc->SetDefaults(DEFAULTS);
        return rc;
    }
    // Fetches and waits for the completion.
    FetchResult Fetch(sdk::RemoteConfigService& rc, std::optional<double> age = std::nullopt) {
        std::optional<FetchResult> got;
        auto cb = [&](const FetchResult& r) { got = r; };
        // This tests whether an age was given, not its value: an age of 0.0 still takes the first
        // branch. Without one the service applies its own default age.
        age ? rc.Fetch(*age, cb) : rc.Fetch(cb);
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        // After a timeout the expectation above has failed, and a default result avoids reading an
        // empty optional.
        return got.value_or(FetchResult{});
    }
};

TEST_F(RemoteConfigTest, WithoutASourceTheDefaultsAnswerAndAFetchFailsAtOnce) {
    auto rc = Make("");
    EXPECT_DOUBLE_EQ(*rc->GetDouble("adChance"), 0.4);
    EXPECT_EQ(*rc->GetString("levelDataName"), "levelData.ld");
    // The default was stored as an int32_t, and GetLong reads it all the same.
    EXPECT_EQ(*rc->GetLong("cubeParticleFrequency"), 2);
    EXPECT_EQ(rc->GetValue("adChance").source, sdk::ValueSource::DEFAULT);
    auto missing = rc->GetLong("noSuchKey");
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.GetError().kind, ConfigErrorKind::MISSING);

    uint64_t asked = engine->frameCount;
    FetchResult r = Fetch(*rc);
    EXPECT_EQ(r.status, FetchStatus::NO_SOURCE);
    // RunUntil checks its condition before each frame. A completion called inside Fetch would
    // leave the count unchanged, so exactly one more means it was deferred to the very next frame.
    EXPECT_EQ(engine->frameCount, asked + 1);
    EXPECT_FALSE(rc->Activate());
    EXPECT_DOUBLE_EQ(*rc->GetDouble("adChance"), 0.4);
}

TEST_F(RemoteConfigTest, ConversionsAcceptNumbersAndReportEverythingElse) {
    struct Case {
        const char* text;
        std::optional<int64_t> asLong;
        std::optional<double> asDouble;
    };
    // A long may be written as a decimal or with an exponent if its value is whole and in range:
    // "8e2" gives 800, "0.02" is refused. INT64_MAX must come back exactly, while one more fits
    // only a double. "1e999" overflows even that.
    const Case cases[] = {
        {"800", 800, 800.0},
        {" 800\n", 800, 800.0},
        {"-3", -3, -3.0},
        {"800.0", 800, 800.0},
        {"8e2", 800, 800.0},
        {"0.02", std::nullopt, 0.02},
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
        {"9223372036854775808", std::nullopt, 9223372036854775808.0},
        {"1e300", std::nullopt, 1e300},
        {"lots", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        sdk::ConfigValue v{c.text, sdk::ValueSource::REMOTE};
        auto l = sdk::ToLong("key", v);
        auto d = sdk::ToDouble("key", v);
        // These must stop the case on a mismatch, because the lines below read the value or the
        // error according to the expected outcome.
        ASSERT_EQ(l.Ok(), c.asLong.has_value()) << "'" << c.text << "'";
        ASSERT_EQ(d.Ok(), c.asDouble.has_value()) << "'" << c.text << "'";
        if (c.asLong) {
            EXPECT_EQ(*l, *c.asLong) << c.text;
        } else {
            EXPECT_EQ(l.GetError().kind, ConfigErrorKind::FORMAT);
            EXPECT_NE(l.GetError().message.find("'key'"), std::string::npos);
        }
        if (c.asDouble) {
            // The literals ending in 807.0 and 808.0 round to the same double, 2^63, so only the
            // long column tells those two rows apart.
            EXPECT_DOUBLE_EQ(*d, *c.asDouble) << c.text;
        }
    }
}

TEST_F(RemoteConfigTest, FetchedValuesBecomeCurrentOnlyWhenActivated) {
    Write(dir / "rc.json", R"({"goldPerPoint": "lots", "powered25Cost": 150,
        "levelDataName": "levels2.ld", "adChance": 1, "flag": true, "list": [1, 2],
        "cubeParticleFrequency": null})");
    auto rc = Make((dir / "rc.json").string());
    FetchResult r = Fetch(*rc);
    EXPECT_EQ(r.status, FetchStatus::SUCCESS);
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(*rc->GetLong("powered25Cost"), 200);  // not yet activated

    EXPECT_TRUE(rc->Activate());
    EXPECT_FALSE(rc->Activate());  // nothing new since
    EXPECT_EQ(*rc->GetLong("powered25Cost"), 150);
    EXPECT_EQ(*rc->GetString("levelDataName"), "levels2.ld");
    EXPECT_DOUBLE_EQ(*rc->GetDouble("adChance"), 1.0);  // an integer reads as a double
    EXPECT_EQ(*rc->GetString("flag"), "true");
    // A list is kept as compact JSON text, so the space in the file's "[1, 2]" is gone.
    EXPECT_EQ(*rc->GetString("list"), "[1,2]");
    EXPECT_EQ(*rc->GetLong("cubeParticleFrequency"), 2);  // a null keeps the default
    auto gold = rc->GetDouble("goldPerPoint");
    // A fetched value that does not convert is reported; the lookup does not quietly return the
    // default 0.02.
    ASSERT_FALSE(gold.Ok());
    EXPECT_EQ(gold.GetError().kind, ConfigErrorKind::FORMAT);
    EXPECT_NE(gold.GetError().message.find("goldPerPoint"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / sdk::LocalRemoteConfig::CACHE_FILE_NAME));
}

TEST_F(RemoteConfigTest, AFetchWithinTheCacheAgeAnswersFromTheKeptCopy) {
    auto start = std::chrono::system_clock::time_point(std::chrono::hours(480000));
    engine::Clock::SetFixed(start);
    fs::path file = dir / "rc.json";
    Write(file, R"({"powered25Cost": 1})");
    auto rc = Make(file.string());
    ASSERT_EQ(Fetch(*rc).status, FetchStatus::SUCCESS);
    // The source changes after the first fetch, so the value shows where an answer came from: 1
    // from the kept copy, 2 from the file.
    Write(file, R"({"powered25Cost": 2})");

    struct Step {
        double clockHours;
        std::optional<double> age;
        bool fromCache;
        int64_t value;
    };
    // The rows depend on their order, since each real fetch renews the copy's time. Row two meets
    // a copy exactly 3600 s old, so an age equal to the limit is already too old. At hour 15 the
    // copy dates from hour 2 and is 13 hours old. At hour -5 it dates from hour 15, 20 hours
    // ahead.
    const Step steps[] = {
        {1, std::nullopt, true, 1},  // within the default 12 hours
        {1, 3600.0, false, 2},       // an hour old is too old for a one-hour age
        {2, 0.0, false, 2},          // age 0 always fetches
        {2, 10.0, true, 2},           {15, std::nullopt, false, 2},  // past 12 hours
        {-5, std::nullopt, false, 2},  // a copy "from the future" is not trusted
    };
    for (const auto& s : steps) {
        engine::Clock::SetFixed(start + std::chrono::minutes(static_cast<int>(s.clockHours * 60)));
        FetchResult r = Fetch(*rc, s.age);
        EXPECT_EQ(r.status, FetchStatus::SUCCESS);
        EXPECT_EQ(r.fromCache, s.fromCache) << "at " << s.clockHours << " h";
        // An answer from the kept copy can be activated too, as the fourth row shows right after
        // the third was activated.
        ASSERT_TRUE(rc->Activate());
        EXPECT_EQ(*rc->GetLong("powered25Cost"), s.value) << "at " << s.clockHours << " h";
    }

    // A copy kept for another source is never used.
    Write(dir / "other.json", R"({"powered25Cost": 3})");
    // The last step fetched at this same clock time, so the kept copy has age zero and only its
    // different source can rule it out.
    auto other = Make((dir / "other.json").string());
    FetchResult r = Fetch(*other);
    EXPECT_FALSE(r.fromCache);
    ASSERT_TRUE(other->Activate());
    EXPECT_EQ(*other->GetLong("powered25Cost"), 3);
}

TEST_F(RemoteConfigTest, AUrlSourceIsFetchedAndAFailureFallsBackToTheLastGoodCopy) {
    LocalServer http;
    int status = 200;
    std::string body = R"({"levelDataName": "remote.ld"})";
    // The handler reads status and body by reference, so assigning to them changes the next
    // response.
    http.server.Get("/config.json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    auto rc = Make(http.Url("/config.json"));
    ASSERT_EQ(Fetch(*rc).status, FetchStatus::SUCCESS);
    ASSERT_TRUE(rc->Activate());
    EXPECT_EQ(*rc->GetString("levelDataName"), "remote.ld");

    // Three ways to fail: an error status with a parsable body, a good status with broken JSON,
    // and valid JSON that is not an object.
    for (auto [code, text] : {std::pair{500, std::string("{}")},
                              {200, std::string("{broken")},
                              {200, std::string("[1, 2]")}}) {
        status = code;
        body = text;
        // Age 0 forces a request. With the default age the fresh copy would answer and the failure
        // would never be seen.
        FetchResult r = Fetch(*rc, 0.0);
        EXPECT_EQ(r.status, FetchStatus::FAILURE) << text;
        // Status and fromCache are separate: the fetch failed, yet the last good copy is ready to
        // be activated.
        EXPECT_TRUE(r.fromCache);
        EXPECT_FALSE(r.error.empty());
        ASSERT_TRUE(rc->Activate());
        EXPECT_EQ(*rc->GetString("levelDataName"), "remote.ld");
    }

    // With no good copy at all a failed fetch leaves nothing to activate.
    auto fresh = Make(http.Url("/missing"));
    // The file is removed after the service is made but before it fetches, so there is no copy to
    // fall back on.
    fs::remove(dir / sdk::LocalRemoteConfig::CACHE_FILE_NAME);
    FetchResult r = Fetch(*fresh);
    EXPECT_EQ(r.status, FetchStatus::FAILURE);
    EXPECT_FALSE(r.fromCache);
    EXPECT_FALSE(fresh->Activate());
    EXPECT_EQ(*fresh->GetString("levelDataName"), "levelData.ld");
}

TEST_F(RemoteConfigTest, AnOversizedSourceIsRejected) {
    sdk::LocalRemoteConfigSettings s;
    s.source = (dir / "big.json").string();
    s.maxBytes = 64;
    // The text is valid JSON of 109 bytes, so only the limit of 64 can reject it.
    Write(dir / "big.json", "{\"k\": \"" + std::string(100, 'x') + "\"}");
    sdk::LocalRemoteConfig rc(s);
    FetchResult r = Fetch(rc);
    EXPECT_EQ(r.status, FetchStatus::FAILURE);
    EXPECT_FALSE(rc.Activate());
}

}  // namespace
