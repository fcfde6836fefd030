// The settings of `--services` and `--ads`: every key read, and every mistake an error that
// names the key.

#include <gtest/gtest.h>

#include "sdk/ServicesSettings.h"

namespace {

// Where the second half checks a default, the JSON uses another value, such as 3 against 30 for
// totalTimeout, so a key that was silently skipped would show up.
TEST(ServicesSettingsTest, EveryKeyIsRead) {
    auto s = sdk::ServicesSettings::Parse(R"({"available": false, "checkDelay": 1.5,
        "signIn": "cancel", "signInDelay": 2, "account": "ann", "db": "/tmp/x.db",
        "saveDelay": 0.5, "saveStatus": "NotAuthenticated", "connectTimeout": 1,
        "totalTimeout": 3, "lowSpeedLimit": 10, "lowSpeedTime": 2})");
    ASSERT_TRUE(s.Ok()) << s.GetError().message;
    EXPECT_FALSE(s->available);
    EXPECT_EQ(s->checkDelay, 1.5);
    EXPECT_EQ(s->signIn, sdk::SignInOutcome::CANCEL);
    EXPECT_EQ(s->signInDelay, 2);
    EXPECT_EQ(s->account, "ann");
    EXPECT_EQ(s->db, "/tmp/x.db");
    EXPECT_EQ(s->saveDelay, 0.5);
    EXPECT_EQ(s->saveStatus, "NotAuthenticated");
    EXPECT_EQ(s->connectTimeout, 1);
    EXPECT_EQ(s->totalTimeout, 3);
    EXPECT_EQ(s->lowSpeedLimit, 10);
    EXPECT_EQ(s->lowSpeedTime, 2);

    // An empty object is valid and yields the defaults; this is also where a changed default value
    // has to be updated.
    auto defaults = sdk::ServicesSettings::Parse("{}");
    ASSERT_TRUE(defaults.Ok());
    EXPECT_TRUE(defaults->available);
    EXPECT_EQ(defaults->connectTimeout, 5);
    EXPECT_EQ(defaults->totalTimeout, 30);
    EXPECT_EQ(defaults->lowSpeedLimit, 1024);
    EXPECT_EQ(defaults->lowSpeedTime, 5);
    // An explicit null is accepted and means no status, whereas a number for the same key is an
    // error in the next test.
    EXPECT_FALSE(sdk::ServicesSettings::Parse(R"({"saveStatus": null})")->saveStatus);
}

// Each bad input has to fail and mention its key. The quotes belong to the searched text: "signIn"
// with its closing quote does not match a message about "signInDelay", so the two keys can't be
// confused.
TEST(ServicesSettingsTest, MistakesAreErrorsNamingTheKey) {
    struct Case {
        const char* json;
        const char* named;
    };
    // Covers a misspelt key, wrong types and values out of range. Strings are not converted, so
    // "1" is no number; a delay may not be negative; the connect timeout and the low-speed time
    // may not be 0; and `db` may not be empty. The last two inputs have no key to name, so the
    // message speaks of the whole text.
    const Case cases[] = {
        {R"({"availabel": true})", "\"availabel\""},
        {R"({"available": "yes"})", "\"available\""},
        {R"({"checkDelay": -1})", "\"checkDelay\""},
        {R"({"signIn": "maybe"})", "\"signIn\""},
        {R"({"signInDelay": "1"})", "\"signInDelay\""},
        {R"({"account": 7})", "\"account\""},
        {R"({"db": ""})", "\"db\""},
        {R"({"saveStatus": 3})", "\"saveStatus\""},
        {R"({"connectTimeout": 0})", "\"connectTimeout\""},
        {R"({"totalTimeout": false})", "\"totalTimeout\""},
        {R"({"lowSpeedTime": 0})", "\"lowSpeedTime\""},
        {"[1]", "not a JSON object"},
        {"{", "not a JSON object"},
    };
    for (const Case& c : cases) {
        // Adds the input to any failure message, since the assertions are the same for every row.
        SCOPED_TRACE(c.json);
        auto s = sdk::ServicesSettings::Parse(c.json);
        // A failure ends the whole test at this row, because there would be no error to read
        // below.
        ASSERT_FALSE(s.Ok());
        EXPECT_NE(s.GetError().message.find(c.named), std::string::npos) << s.GetError().message;
    }
}

TEST(ServicesSettingsTest, OffIsADeviceWithoutTheServices) {
    // The word "off" stands in place of a path and needs no file.
    auto off = sdk::ServicesSettings::Load("off");
    ASSERT_TRUE(off.Ok());
    EXPECT_FALSE(off->available);
    // Sign-in is set to fail as well, so code that ignores `available` still gets no account.
    EXPECT_EQ(off->signIn, sdk::SignInOutcome::FAIL);
    // A file that can't be read is an error carrying its path, not a silent fall back to the
    // defaults.
    auto missing = sdk::ServicesSettings::Load("/nonexistent/services.json");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.GetError().message.find("/nonexistent/services.json"), std::string::npos);
}

TEST(AdPlacementsTest, PlacementsNotNamedKeepTheBaseAndMistakesAreNamed) {
    sdk::SimulatedPlacement base;
    // A base fill of 0 against the 1 in the JSON tells an inherited value from an overridden one.
    base.fillRate = 0;
    auto p = sdk::ParseAdPlacements(
        R"({"interstitial": {"fill": 1, "loadDelay": 0.5, "showSeconds": 0, "showFails": true}})",
        base);
    ASSERT_TRUE(p.Ok()) << p.GetError().message;
    EXPECT_EQ(p->at("interstitial").fillRate, 1);
    EXPECT_EQ(p->at("interstitial").loadDelaySeconds, 0.5);
    EXPECT_EQ(p->at("interstitial").showSeconds, 0);
    EXPECT_TRUE(p->at("interstitial").showFails);
    // Both placements are absent from the JSON but present in the result, filled from the base.
    EXPECT_EQ(p->at("reward").fillRate, 0);
    EXPECT_EQ(p->at("slotReward").fillRate, 0);

    // A mistake inside a placement is named by its path, as in "reward.fill"; a mistake in the
    // placement itself by its name alone. A fill of 1 is accepted above while 2 is out of range,
    // and showFails takes a boolean, not the number 1.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"banner": {}})", "\"banner\""},
        {R"({"reward": {"fill": 2}})", "\"reward.fill\""},
        {R"({"reward": {"fil": 1}})", "\"reward.fil\""},
        {R"({"slotReward": {"showFails": 1}})", "\"slotReward.showFails\""},
        {R"({"interstitial": 1})", "\"interstitial\""},
    };
    for (const auto& [json, named] : bad) {
        SCOPED_TRACE(json);
        // The base is passed here too, yet one bad entry fails the whole parse instead of falling
        // back to it.
        auto r = sdk::ParseAdPlacements(json, base);
        ASSERT_FALSE(r.Ok());
        EXPECT_NE(r.GetError().message.find(named), std::string::npos) << r.GetError().message;
    }
}

}  // namespace
