// Every numeric option has a valid range: just inside it parses, just outside it is a usage
// error that names the option.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Builds the argument list a main function would get, with the program name first. args is a copy,
// so the strings stay alive and writable while ParseOptions runs. The pointers are taken only
// after the insert, which may move the strings.
engine::Result<pigmora::Options> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pigmora");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    return pigmora::ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, NumericOptionsHoldTheirRanges) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {{"--seconds", "0.001"}, nullptr},
        {{"--seconds", "1000000"}, nullptr},
        {{"--seconds", "0"}, "--seconds must be more than 0"},
        {{"--seconds", "-1"}, "--seconds must be more than 0"},
        {{"--seconds", "1000001"}, "--seconds must be more than 0 and at most 1000000"},
        {{"--seconds", "nan"}, "--seconds needs a number"},
        {{"--seconds", "inf"}, "--seconds needs a number"},
        {{"--frame-time", "0.001"}, nullptr},
        {{"--frame-time", "1"}, nullptr},
        {{"--frame-time", "0.000999"}, "--frame-time must be 0.001 to 1"},
        {{"--frame-time", "1e-300"}, "--frame-time must be 0.001 to 1"},
        {{"--frame-time", "1.001"}, "--frame-time must be 0.001 to 1"},
        {{"--seed", "0"}, nullptr},
        {{"--seed", "4294967295"}, nullptr},
        {{"--seed", "4294967296"}, "--seed needs a whole number 0..4294967295"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto parsed = Parse(c.args);
        if (c.error == nullptr) {
            // The streamed message is evaluated only when the expectation fails, so GetError is
            // not called on a result that parsed.
            EXPECT_TRUE(parsed.Ok()) << parsed.GetError().message;
        } else {
            // Stops the whole test if a bad value is accepted, because the next check reads an
            // error that would not exist.
            ASSERT_FALSE(parsed.Ok());
            // A match on part of the message is enough, so "--seconds must be more than 0" also
            // fits the longer text that goes on to give the upper limit.
            EXPECT_NE(parsed.GetError().message.find(c.error), std::string::npos)
                << parsed.GetError().message;
        }
    }
    EXPECT_DOUBLE_EQ(Parse({"--seconds", "2.5"})->seconds, 2.5);
    EXPECT_LT(Parse({})->seconds, 0);  // not given: until the run quits
}

}  // namespace
