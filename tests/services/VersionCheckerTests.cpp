// The version check: dotted versions compared part by part, against the two remote versions.

#include "ServicesTestSupport.h"
#include "game/services/VersionChecker.h"

namespace {
using namespace servicestest;
using State = VersionChecker::VersionState;

class VersionCheckerTest : public ServicesTest {
  protected:
    // appVersion is static and the tests overwrite it; unless it is put back, the last case's
    // version would carry over into later tests of the same process.
    void TearDown() override {
        VersionChecker::appVersion = VersionChecker::APP_VERSION;
        ServicesTest::TearDown();
    }
};

// Nothing is installed, so the defaults apply. "0.5" lies below both limits and gives NEW_LEVELS,
// so that state wins; "0.7" equals its limit and is only UNSUPPORTED.
TEST_F(VersionCheckerTest, TheAppVersionAgainstTheDefaults) {
    // Defaults: new levels since "0.7", unsupported below "1.1".
    const std::pair<const char*, State> cases[] = {
        {"1.0", State::UNSUPPORTED}, {"1.1", State::NO_ACTION},    {"0.5", State::NEW_LEVELS},
        {"0.7", State::UNSUPPORTED}, {"1.10", State::NO_ACTION},   {"1.1.0", State::NO_ACTION},
        {"2", State::NO_ACTION},     {"0.10", State::UNSUPPORTED},
    };
    for (const auto& [version, state] : cases) {
        SCOPED_TRACE(version);
        VersionChecker::appVersion = version;
        EXPECT_EQ(VersionChecker::CheckAppVersion(), state);
    }
}

TEST_F(VersionCheckerTest, RemoteVersionsAreComparedPartByPart) {
    // Compared as text, "1.9" would come after "1.10" and need no action. By parts 9 is less than
    // 10, so it is UNSUPPORTED, yet not below "1.9" itself.
    Install(R"({"updateIfOlderVersion": "1.10", "mostRecentUpdateWithLevels": "1.9"})");
    // Needs Install first: it waits for the remote values and then activates them.
    StartAndActivate();
    const std::pair<const char*, State> cases[] = {
        {"1.9", State::UNSUPPORTED},
        {"1.10", State::NO_ACTION},
        {"1.8", State::NEW_LEVELS},
        {"1.11", State::NO_ACTION},
    };
    for (const auto& [version, state] : cases) {
        SCOPED_TRACE(version);
        VersionChecker::appVersion = version;
        EXPECT_EQ(VersionChecker::CheckAppVersion(), state);
    }
}

TEST(VersionCompareTest, OrderAndWhatIsNotAVersion) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    // An empty order means that one side is no version, including a number too large to hold.
    // Missing parts count as zero, so "1.1" equals "1.1.0".
    const Case cases[] = {
        {"1.10", "1.9", 1},   {"1.9", "1.10", -1}, {"1.1", "1.1.0", 0},
        {"10000", "9999", 1}, {"9999", "9999", 0}, {" 1.2 ", "1.2", 0},
        {"1.x", "1", {}},     {"", "1", {}},       {"1..2", "1", {}},
        {"-1", "1", {}},      {"1.2", "1.2a", {}}, {"99999999999999999999", "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(VersionChecker::Compare(c.a, c.b), c.order);
    }
}

}  // namespace
