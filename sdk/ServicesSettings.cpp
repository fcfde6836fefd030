/*
 * Turns the JSON behind the `--services` and `--ads` options into settings objects, or into an
 * error meant for the command line. Both Load functions read the file through one size-checked
 * reader and pass the text to their Parse functions. Service keys go through a table that maps a
 * name to a setter, which checks the value before storing it; ad placements are checked in a
 * nested loop. Parsing starts from default or base values, so absent keys keep them, and the first
 * error ends it without a partial result.
 */
#include "sdk/ServicesSettings.h"

#include <cmath>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"

namespace sdk {
namespace {

using Json = nlohmann::json;
using Apply = std::function<engine::Status(ServicesSettings&, const Json&)>;

// `wanted` finishes the sentence, so a setter in the table returns only a phrase such as "a number
// above 0" and Parse adds the option and key here.
engine::Status WrongType(const std::string& key, const char* wanted) {
    return engine::MakeError("--services: \"" + key + "\" must be " + wanted);
}

// Seconds and rates: finite and not negative; `positive` also refuses 0.
Apply Number(double ServicesSettings::*member, bool positive = false) {
    // The member pointer is captured by value, so one lambda body serves every numeric field. The
    // assignment comes after the checks: a refused value leaves the field as it was.
    return [member, positive](ServicesSettings& s, const Json& v) -> engine::Status {
        if (!v.is_number()) {
            return engine::MakeError("not a number");
        }
        double d = v.get<double>();
        // 0 passes for saveDelay, where it means no wait, but is refused for connectTimeout, whose
        // entry sets `positive`.
        if (!std::isfinite(d) || d < 0 || (positive && d == 0)) {
            return engine::MakeError(positive ? "a number above 0" : "a number of at least 0");
        }
        s.*member = d;
        return {};
    };
}

// Built once, on the first call. Parse accepts exactly the names listed here, case included, so a
// new setting needs an entry as well as a member.
const std::map<std::string, Apply>& Keys() {
    static const std::map<std::string, Apply> keys = {
        {"available",
         [](ServicesSettings& s, const Json& v) -> engine::Status {
             if (!v.is_boolean()) {
                 return engine::MakeError("true or false");
             }
             s.available = v.get<bool>();
             return {};
         }},
        {"checkDelay", Number(&ServicesSettings::checkDelay)},
        {"signIn",
         [](ServicesSettings& s, const Json& v) -> engine::Status {
             // A value that isn't text becomes "" and so ends in the same error as an unknown
             // word; get<std::string>() on it would throw.
             const std::string text = v.is_string() ? v.get<std::string>() : "";
             if (text == "ok") {
                 s.signIn = SignInOutcome::OK;
             } else if (text == "fail") {
                 s.signIn = SignInOutcome::FAIL;
             } else if (text == "cancel") {
                 s.signIn = SignInOutcome::CANCEL;
             } else {
                 return engine::MakeError("\"ok\", \"fail\" or \"cancel\"");
             }
             return {};
         }},
        {"signInDelay", Number(&ServicesSettings::signInDelay)},
        {"account",
         [](ServicesSettings& s, const Json& v) -> engine::Status {
             if (!v.is_string() || v.get<std::string>().empty()) {
                 return engine::MakeError("a name (text, not empty)");
             }
             s.account = v.get<std::string>();
             return {};
         }},
        {"db",
         [](ServicesSettings& s, const Json& v) -> engine::Status {
             if (!v.is_string() || v.get<std::string>().empty()) {
                 return engine::MakeError("a file path (text, not empty)");
             }
             s.db = v.get<std::string>();
             return {};
         }},
        {"saveDelay", Number(&ServicesSettings::saveDelay)},
        {"saveStatus",
         [](ServicesSettings& s, const Json& v) -> engine::Status {
             if (v.is_null()) {
                 // An explicit null gives the same state as leaving the key out. Empty text is
                 // refused below, so it can't stand for "no status".
                 s.saveStatus.reset();
                 return {};
             }
             if (!v.is_string() || v.get<std::string>().empty()) {
                 return engine::MakeError("a status name or null");
             }
             s.saveStatus = v.get<std::string>();
             return {};
         }},
        {"connectTimeout", Number(&ServicesSettings::connectTimeout, true)},
        {"totalTimeout", Number(&ServicesSettings::totalTimeout, true)},
        {"lowSpeedLimit", Number(&ServicesSettings::lowSpeedLimit)},
        {"lowSpeedTime", Number(&ServicesSettings::lowSpeedTime, true)},
    };
    return keys;
}

// A small settings file: its size is checked before it is read.
engine::Result<std::string> ReadSettingsFile(const char* option, const std::string& file) {
    constexpr uint64_t MAX_BYTES = 64u << 10;
    std::error_code ec;
    // The error_code overload reports a missing file as a value instead of throwing.
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return engine::Error{std::string(option) + ": can't read '" + file + "': " + ec.message()};
    }
    if (size > MAX_BYTES) {
        return engine::Error{std::string(option) + ": '" + file + "' is larger than 64 KB"};
    }
    auto bytes = engine::ReadFile(file);
    if (!bytes) {
        return engine::Error{std::string(option) + ": " + bytes.GetError().message};
    }
    return std::move(*bytes);
}

}  // namespace

const char* SignInOutcomeName(SignInOutcome outcome) {
    switch (outcome) {
        case SignInOutcome::OK:
            return "ok";
        case SignInOutcome::FAIL:
            return "fail";
        case SignInOutcome::CANCEL:
            return "cancel";
    }
    return "ok";
}

// The delays, account and timeouts keep their defaults. signIn is set too, so code that reads only
// the sign-in outcome also sees a failure.
ServicesSettings ServicesSettings::Off() {
    ServicesSettings s;
    s.available = false;
    s.signIn = SignInOutcome::FAIL;
    return s;
}

engine::Result<ServicesSettings> ServicesSettings::Parse(std::string_view json) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches together with arrays and plain values.
    Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return engine::Error{"--services: the settings are not a JSON object"};
    }
    ServicesSettings s;
    // nlohmann::json keeps object keys sorted, so with several mistakes the alphabetically first
    // is reported: {"signIn": "x", "db": 1} fails on "db".
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        auto key = Keys().find(it.key());
        if (key == Keys().end()) {
            return engine::Error{"--services: unknown key \"" + it.key() + "\""};
        }
        if (auto st = key->second(s, it.value()); !st) {
            return WrongType(it.key(), st.GetError().message.c_str()).GetError();
        }
    }
    return s;
}

engine::Result<ServicesSettings> ServicesSettings::Load(const std::string& fileOrOff) {
    // The word is tested before the file system is touched, so a file of that name has to be given
    // as "./off".
    if (fileOrOff == "off") {
        return Off();
    }
    auto bytes = ReadSettingsFile("--services", fileOrOff);
    if (!bytes) {
        return bytes.GetError();
    }
    return Parse(*bytes);
}

engine::Result<std::map<std::string, SimulatedPlacement>> ParseAdPlacements(
    std::string_view json, const SimulatedPlacement& base) {
    Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return engine::Error{"--ads: the settings are not a JSON object"};
    }
    std::map<std::string, SimulatedPlacement> out;
    // The filled map doubles as the list of allowed names, because the lookup below never inserts.
    // The result therefore has all three entries even for {}.
    for (const char* name : {"interstitial", "reward", "slotReward"}) {
        out[name] = base;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        auto placement = out.find(it.key());
        if (placement == out.end()) {
            return engine::Error{"--ads: unknown placement \"" + it.key() +
                                 "\" (interstitial, reward or slotReward)"};
        }
        if (!it.value().is_object()) {
            return engine::Error{"--ads: \"" + it.key() + "\" must be an object"};
        }
        // A reference into `out`, so the assignments below change the result directly and keys
        // left out keep the value copied from `base`.
        SimulatedPlacement& p = placement->second;
        for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) {
            const std::string where = "--ads: \"" + it.key() + "." + kv.key() + "\" must be ";
            const Json& v = kv.value();
            // Also guards the get<double>() calls in the range checks below, which would throw on
            // text; the short-circuit skips them when this is false.
            const bool number = v.is_number() && std::isfinite(v.get<double>());
            if (kv.key() == "fill") {
                if (!number || v.get<double>() < 0 || v.get<double>() > 1) {
                    return engine::Error{where + "a number from 0 to 1"};
                }
                p.fillRate = v.get<double>();
            } else if (kv.key() == "loadDelay" || kv.key() == "showSeconds") {
                if (!number || v.get<double>() < 0) {
                    return engine::Error{where + "a number of at least 0"};
                }
                (kv.key() == "loadDelay" ? p.loadDelaySeconds : p.showSeconds) = v.get<double>();
            } else if (kv.key() == "showFails") {
                if (!v.is_boolean()) {
                    return engine::Error{where + "true or false"};
                }
                p.showFails = v.get<bool>();
            } else {
                return engine::Error{"--ads: unknown key \"" + it.key() + "." + kv.key() + "\""};
            }
        }
    }
    return out;
}

engine::Result<std::map<std::string, SimulatedPlacement>> LoadAdPlacements(
    const std::string& file, const SimulatedPlacement& base) {
    // Unlike ServicesSettings::Load, no word is special here: "off" would be read as a file name.
    auto bytes = ReadSettingsFile("--ads", file);
    if (!bytes) {
        return bytes.GetError();
    }
    return ParseAdPlacements(*bytes, base);
}

}  // namespace sdk
