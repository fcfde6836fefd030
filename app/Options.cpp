/*
 * Turns the command line into an Options value, driven by one table that also produces the help
 * text. ParseOptions finds the row for each option, cuts off as many following words as the row
 * asks for and passes them to the row's apply function. That function either sets a field of
 * Options or appends the words to the extra list, which Options::Extra searches later. The first
 * error ends parsing, and the partly filled Options is dropped. A new row in the table is enough
 * to have an option both parsed and listed.
 */
#include "app/Options.h"

#include <functional>
#include <sstream>

#include "engine/scene/Script.h"

namespace pigmora {
namespace {

// One row of the option table. The args text is only shown to the user while argCount decides how
// many words are taken, so the two must be kept in step by hand, as in "TYPE LAYOUT" with 2.
struct OptionSpec {
    // Rows of one group must stand together, since UsageText prints a heading each time the group
    // changes.
    const char* group;
    const char* name;
    const char* args;  // shown in --help
    int argCount;
    const char* help;
    // Receives exactly argCount words, so it may read a[0] only in a row whose argCount is at
    // least 1.
    std::function<engine::Status(Options&, const std::vector<std::string>&)> apply;
};

// The option's name comes in as `what` and opens the message, as in "--seconds needs a number, not
// 'abc'".
engine::Status Number(const std::string& text, double& out, const char* what) {
    if (!engine::ParseFloat(text, out)) {
        return engine::MakeError(std::string(what) + " needs a number, not '" + text + "'");
    }
    return {};
}

// A number in [min, max]; `minOpen` leaves the minimum itself out.
engine::Status NumberIn(const std::string& text, double& out, const char* what, double min,
                        double max, bool minOpen, const char* range) {
    // The target is the Options field itself, so a number out of range has already been stored
    // when it is refused. That does no harm because ParseOptions then returns the error instead of
    // the Options.
    if (auto st = Number(text, out, what); !st) {
        return st;
    }
    // The maximum is always allowed. With minOpen, --seconds 0 is refused because 0 <= 0; without
    // it, --frame-time 0.001 passes because 0.001 < 0.001 is false.
    if ((minOpen ? out <= min : out < min) || out > max) {
        return engine::MakeError(std::string(what) + " must be " + range + ", not '" + text + "'");
    }
    return {};
}

// Options the game itself reads are kept as "extra" values for its subsystems.
[[maybe_unused]] OptionSpec Extra(const char* group, const char* name, const char* args, int count,
                                  const char* help) {
    // The lambda keeps only the pointer to the name, so the name must outlive the table, as a
    // string literal does. The key is stored with its dashes, and lookups must spell it that way:
    // Extra("--level").
    return {group, name, args, count, help, [name](Options& o, const std::vector<std::string>& a) {
                o.extra.emplace_back(name, a);
                return engine::Status{};
            }};
}

// Built on the first call and kept for the rest of the run, so ParseOptions can hold a pointer to
// a row. The order of rows is the order of the help.
const std::vector<OptionSpec>& Descs() {
    static const std::vector<OptionSpec> descs = {
        {"General", "--help", "", 0, "show this help and exit",
         [](Options& o, auto&) {
             o.help = true;
             return engine::Status{};
         }},
        {"General", "--version", "", 0, "print the version and exit",
         [](Options& o, auto&) {
             o.version = true;
             return engine::Status{};
         }},
        {"General", "--data-dir", "DIR", 1,
         "keep saves and settings in DIR (default $XDG_DATA_HOME/pigmora or "
         "~/.local/share/pigmora)",
         [](Options& o, auto& a) {
             o.dataDir = a[0];
             return engine::Status{};
         }},
        Extra("Services", "--remote-config", "FILE|URL", 1,
              "fetch remote configuration from a JSON file or an http(s) URL (default: none, "
              "the built-in values apply)"),
        Extra("Services", "--bucket", "DIR|URL", 1,
              "download data files from this folder or http(s) base URL (default: none)"),
        Extra("Services", "--services", "FILE|off", 1,
              "settings of the local online services as a JSON object (available, checkDelay, "
              "signIn, signInDelay, account, db, saveDelay, saveStatus, connectTimeout, "
              "totalTimeout, lowSpeedLimit, lowSpeedTime); off: a device without them"),
        Extra("Services", "--services-offline", "", 0, "the same as --services off"),
        Extra("Services", "--ads", "FILE", 1,
              "the simulated ad network per placement (interstitial, reward, slotReward: fill, "
              "loadDelay, showSeconds, showFails); default in a window fill 1, load 1 s, show "
              "5 s; headless fill 0"),
        {"Services", "--ad-defaults", "window|headless", 1,
         "the simulated ad network's settings for placements --ads does not name: a window's "
         "(fill 1, load 1 s, show 5 s) or headless (fill 0); default: as the run is shown (a "
         "recording keeps the recorded run's)",
         [](Options& o, auto& a) {
             // Checked here because InstallServices compares the word only with "window"; a
             // misspelt one would quietly count as headless.
             if (a[0] != "window" && a[0] != "headless") {
                 return engine::Status(engine::MakeError(
                     "--ad-defaults needs window or headless, not '" + a[0] + "'"));
             }
             o.extra.emplace_back("--ad-defaults", a);
             return engine::Status{};
         }},
        Extra("Services", "--app-version", "V", 1,
              "this build's version as the version check sees it (default 1.1)"),
        Extra("Assets", "--asset-packs", "DIR|URL", 1,
              "deliver the bundles as asset packs from this folder or http(s) base URL (one "
              "bundle file per pack; \"music\" is downloaded on demand)"),
        {"Assets", "--network", "wifi|cellular|offline", 1,
         "the network the asset packs are downloaded over (default wifi); on cellular the "
         "player is asked first",
         [](Options& o, auto& a) {
             // InstallServices tests only for cellular and offline, so without this check a
             // misspelt word would act as wifi.
             if (a[0] != "wifi" && a[0] != "cellular" && a[0] != "offline") {
                 return engine::Status(engine::MakeError(
                     "--network needs wifi, cellular or offline, not '" + a[0] + "'"));
             }
             o.extra.emplace_back("--network", a);
             return engine::Status{};
         }},
        {"Assets", "--pack-speed", "BYTES_PER_S", 1,
         "simulated asset-pack download speed, 1 to 10^12 bytes a second (default: at once)",
         [](Options& o, auto& a) {
             double speed = 0;
             if (auto st = Number(a[0], speed, "--pack-speed"); !st) {
                 return st;
             }
             // Written as the negation of the accepted range so that a NaN, for which both
             // comparisons are false, is refused as well.
             if (!(speed >= 1 && speed <= 1e12)) {
                 return engine::Status(
                     engine::MakeError("--pack-speed must be 1 to 10^12 bytes a second"));
             }
             // The text is kept, not the parsed number. InstallServices parses it again and
             // ignores the status, relying on the check above.
             o.extra.emplace_back("--pack-speed", a);
             return engine::Status{};
         }},
        {"Display", "--headless", "", 0,
         "run without a window or audio device, at a fixed frame time",
         [](Options& o, auto&) {
             o.headless = true;
             return engine::Status{};
         }},
        {"Display", "--screenshot", "FILE", 1, "save the last frame as a PNG on exit",
         [](Options& o, auto& a) {
             o.screenshot = a[0];
             return engine::Status{};
         }},
        Extra("Display", "--window-size", "WxH", 1,
              "open the window at W x H pixels (default 540x960)"),
        Extra("Display", "--software-renderer", "", 0, "draw the window without the graphics card"),
        Extra("Display", "--bundle-dir", "DIR", 1,
              "load the asset bundles from DIR (default: content/bundles of the build)"),
        Extra("Display", "--layout-dir", "DIR", 1,
              "read the scene layouts from DIR (default: content/layouts of the game)"),
        {"Testing", "--seed", "N", 1,
         "seed the random source (headless runs are deterministic for a seed)",
         [](Options& o, auto& a) {
             long long n = 0;
             // Parsed into a wider type so the range is tested before the cast; 4294967296 is
             // refused here, where the cast alone would turn it into 0.
             if (!engine::ParseInt(a[0], n) || n < 0 || n > 0xFFFFFFFFll) {
                 return engine::Status(
                     engine::MakeError("--seed needs a whole number 0..4294967295"));
             }
             o.seed = static_cast<uint32_t>(n);
             return engine::Status{};
         }},
        {"Testing", "--seconds", "S", 1,
         "stop after S seconds of unscaled time and exit 0 (more than 0, at most 1000000)",
         [](Options& o, auto& a) {
             // The open minimum keeps 0 and negative values out, which leaves the negative default
             // free to mean "run until quit". The words of the range are written by hand and must
             // follow MAX_SECONDS.
             return NumberIn(a[0], o.seconds, "--seconds", 0.0, MAX_SECONDS, true,
                             "more than 0 and at most 1000000");
         }},
        {"Testing", "--frame-time", "S", 1,
         "headless frame time in seconds (default 1/60; 0.001 to 1)",
         [](Options& o, auto& a) {
             return NumberIn(a[0], o.frameTime, "--frame-time", MIN_FRAME_TIME, 1.0, false,
                             "0.001 to 1");
         }},
        {"Testing", "--script", "FILE", 1, "run the script FILE (lines: at SECONDS ACTION ARGS...)",
         [](Options& o, auto& a) {
             o.script = a[0];
             return engine::Status{};
         }},
        {"Testing", "--log-events", "FILE", 1, "write every game event to FILE as JSON lines",
         [](Options& o, auto& a) {
             o.logEvents = a[0];
             return engine::Status{};
         }},
        {"Testing", "--today", "YYYY-MM-DD", 1,
         "start on this local date at 00:00; the clock runs on with the run's time (default: the "
         "machine's clock)",
         [](Options& o, auto& a) {
             auto date = engine::civil::ParseDate(a[0]);
             if (!date) {
                 return engine::Status(
                     engine::MakeError("--today needs a date YYYY-MM-DD, not '" + a[0] + "'"));
             }
             o.startTime = engine::civil::DateTime{*date};
             return engine::Status{};
         }},
        {"Testing", "--now", "YYYY-MM-DDTHH:MM:SS", 1,
         "start at this local date and time; the clock runs on with the run's time",
         [](Options& o, auto& a) {
             auto time = engine::civil::ParseDateTime(a[0]);
             if (!time) {
                 return engine::Status(engine::MakeError(
                     "--now needs a date and time YYYY-MM-DDTHH:MM:SS, not '" + a[0] + "'"));
             }
             o.startTime = *time;
             return engine::Status{};
         }},
        Extra("Testing", "--record", "FILE", 1,
              "record the run (seed, options, every frame's input and script actions) into FILE"),
        Extra("Testing", "--replay", "FILE", 1,
              "play a recorded run back, headless or in the window; options given here (outputs, "
              "display) are added to the recorded ones"),
        Extra("Testing", "--bot", "", 0,
              "let the bot play every level that starts (headless or in the window)"),
        Extra("Testing", "--level", "N", 1,
              "start story level N (0 is the first; waits for \"LevelStart\")"),
        Extra("Testing", "--mode", "TYPE LAYOUT", 2,
              "start a special mode: TYPE Survivor, TimeChallenge or TimeAttack, LAYOUT EIGHT, "
              "SIX, FOUR, THREE_L, THREE_R or TWO (waits for \"LevelStart\")"),
        Extra("Testing", "--level-file", "FILE", 1,
              "start the level described in the JSON file FILE (waits for \"LevelStart\")"),
    };
    return descs;
}

}  // namespace

// The first match wins: after "--level 1 --level 2" this returns {"1"}, whereas a repeated option
// with its own field keeps the last value. An option without arguments yields an empty list, so
// test it against nullptr and do not read at(0). The pointer leads into `extra` and may dangle
// once that list grows.
const std::vector<std::string>* Options::Extra(const std::string& name) const {
    for (const auto& [n, v] : extra) {
        if (n == name) {
            return &v;
        }
    }
    return nullptr;
}

engine::Result<Options> ParseOptions(int argc, char** argv) {
    Options o;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const OptionSpec* desc = nullptr;
        for (const auto& s : Descs()) {
            // Names must match in full, so "--seed=5" is an unknown option; the value has to be a
            // separate word.
            if (arg == s.name) {
                desc = &s;
                break;
            }
        }
        if (desc == nullptr) {
            return engine::Error{"unknown option '" + arg + "' (see --help)"};
        }
        // The sum is the index of the last word the option needs. For "pigmora --mode Survivor",
        // argc is 3 and 1 + 2 >= 3, so the error reads "--mode needs TYPE LAYOUT". With argCount 0
        // the test cannot succeed, as i is below argc.
        if (i + desc->argCount >= argc) {
            return engine::Error{arg + " needs " + desc->args};
        }
        // The words are taken whatever they look like: in "--script --headless" the second word
        // becomes the script's file name and headless stays false.
        std::vector<std::string> values(argv + i + 1, argv + i + 1 + desc->argCount);
        // Skips the values only; the loop's own step moves past the last of them to the next
        // option.
        i += desc->argCount;
        if (auto st = desc->apply(o, values); !st) {
            return st.GetError();
        }
    }
    return o;
}

std::string UsageText() {
    std::ostringstream out;
    out << "Usage: pigmora [OPTIONS]\n\nPigmora, a colour-block puzzle game.\n";
    std::string group;
    for (const auto& s : Descs()) {
        // Compares the text, not the pointers, because `group` is a std::string. It starts empty,
        // so the first row prints its heading too.
        if (group != s.group) {
            group = s.group;
            out << "\n" << group << ":\n";
        }
        std::string left =
            std::string("  ") + s.name + (s.args[0] ? std::string(" ") + s.args : "");
        // Pads the left part to 28 columns: "  --seed N" has 10 characters and gets 18 spaces. A
        // left part of 28 or more gets a single space; the size test also keeps the unsigned
        // subtraction from wrapping to a huge count.
        out << left << std::string(left.size() < 28 ? 28 - left.size() : 1, ' ') << s.help << "\n";
    }
    out << "\nScript actions:\n";
    // Lists what ScriptActions holds at the time of the call, so actions must be registered before
    // this runs to appear in the help.
    for (const auto& u : engine::ScriptActions::Usages()) {
        out << "  " << u << "\n";
    }
    return out.str();
}

}  // namespace pigmora
