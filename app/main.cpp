// The game's entry point: options, the engine, the game's scenes, and the frame loop.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/CoreActions.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/Platform.h"
#include "app/Replay.h"
#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/Script.h"
#include "engine/scene/Time.h"
#include "game/assets/AssetBundleBootstrap.h"
#include "sdk/Sdk.h"

namespace {

constexpr const char* VERSION = "0.1.0";
// A bundle the game cannot start without is missing (headless; the window shows the error).
constexpr int EXIT_BOOT_FAILED = 3;

// Seconds of the run so far, for the clock; written by the frame loop, read by any thread.
std::atomic<int64_t> runMicroseconds{0};

// With --today or --now the local clock starts at the given time and runs on with the run's
// own (unscaled, in headless runs simulated) time, so a headless run sees the same dates on
// every machine and every day. The time zone is the machine's, fixed at that moment so that a
// change of summer time does not move the day under the run.
void StartClock(const pigmora::Options& options, engine::Engine& engine) {
    if (!options.startTime) {
        return;
    }
    const engine::civil::DateTime& t = *options.startTime;
    const int64_t localSeconds =
        engine::civil::DaysFromCivil(t.date) * 86400 + (t.hour * 60LL + t.minute) * 60 + t.second;
    std::tm tm{};
    tm.tm_year = t.date.year - 1900;
    tm.tm_mon = t.date.month - 1;
    tm.tm_mday = t.date.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    const std::time_t asLocal = std::mktime(&tm);
    int offset = 0;
    if (asLocal != static_cast<std::time_t>(-1)) {
        offset = static_cast<int>(localSeconds - static_cast<int64_t>(asLocal));
    }
    engine::Clock::SetUtcOffset(offset);
    const auto start = engine::Clock::TimePoint(std::chrono::seconds(localSeconds - offset));
    engine::Clock::SetSource([start] {
        return start + std::chrono::duration_cast<engine::Clock::TimePoint::duration>(
                           std::chrono::microseconds(runMicroseconds.load()));
    });
    engine.AddFrameBeginHook(
        [&engine] { runMicroseconds.store(static_cast<int64_t>(engine.unscaledTime * 1e6)); });
}

// The machine's local time now, to the second, as --now takes it.
engine::civil::DateTime LocalNow() {
    const engine::LocalDateTime now = engine::Clock::LocalNow();
    return {{now.year, now.month, now.day}, now.hour, now.minute, now.second};
}

std::string Format(const engine::civil::DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.date.year, t.date.month,
                  t.date.day, t.hour, t.minute, t.second);
    return text;
}

int Run(pigmora::Options options, const std::vector<std::string>& args, pigmora::Replay* replay) {
    if (!options.dataDir.empty()) {
        engine::DataFolder::SetPath(options.dataDir);
    }
    if (auto st = engine::DataFolder::Ensure(); !st) {
        std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
        return 1;
    }
    if (replay != nullptr) {
        if (auto st = replay->RestoreFiles(engine::DataFolder::Path()); !st) {
            std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
            return 1;
        }
    }
    // What writes killed half-way left behind, for every file of the folder.
    engine::RemoveStaleTemporaries(engine::DataFolder::Path());
    // The progress a recorded run starts from, before the game's start writes a byte of it.
    const nlohmann::json startFiles =
        options.Extra("--record") != nullptr
            ? pigmora::ReplayRecorder::SnapshotFiles(engine::DataFolder::Path())
            : nlohmann::json::object();
    uint32_t seed = options.seed.value_or(
        options.headless
            ? 0u
            : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A recorded or replayed run is deterministic as a headless one is, in the window too: the
    // services' completions are applied at the frames their time falls in (the window may wait
    // a moment for work in flight), GUIDs follow the seed, and the clock runs from the start
    // time the recording keeps.
    const bool recording = options.Extra("--record") != nullptr;
    const bool repeatable = options.headless || recording || replay != nullptr;
    std::vector<std::string> recordedArgs = args;
    if (recording) {
        if (!options.startTime) {
            options.startTime = LocalNow();
            recordedArgs.insert(recordedArgs.end(), {"--now", Format(*options.startTime)});
        }
        if (options.Extra("--ad-defaults") == nullptr) {
            const std::string shown = options.headless ? "headless" : "window";
            options.extra.emplace_back("--ad-defaults", std::vector<std::string>{shown});
            recordedArgs.insert(recordedArgs.end(), {"--ad-defaults", shown});
        }
    }
    engine::Engine engine({.waitForWorkers = repeatable, .seed = seed});
    StartClock(options, engine);
    if (repeatable || options.seed) {
        engine::Guid::Seed(seed);
    }
    // The game's own random sources (the ad network's) follow the same seed.
    options.seed = seed;
    auto scripted = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(scripted);
    pigmora::RegisterCoreActions(scripted);
    if (auto st = pigmora::InstallPlatform(options); !st) {
        std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
        return 1;
    }
    // Opened once the window and the audio device are set up: what the platform says of them
    // (no audio device, say) goes to standard error only, so a run logs the same events
    // headless and in the window.
    if (!options.logEvents.empty() && !engine::EventLog::Open(options.logEvents)) {
        std::fprintf(stderr, "pigmora: couldn't open the event log '%s'\n",
                     options.logEvents.c_str());
        return 1;
    }
    const int logSink = pigmora::LogToEventLog();
    if (auto st = pigmora::RegisterGame(options); !st) {
        std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
        return 2;
    }

    std::optional<engine::Script> script;
    if (!options.script.empty()) {
        auto loaded = engine::Script::Load(options.script);
        if (!loaded) {
            std::fprintf(stderr, "pigmora: %s\n", loaded.GetError().message.c_str());
            return 2;
        }
        script = std::move(loaded.Value());
    }
    engine::Status scriptFailure;
    engine::Status outputFailure;
    if (script) {
        engine.AddFrameBeginHook([&] {
            if (!scriptFailure) {
                return;
            }
            if (auto st = script->RunDue(engine::Time::UnscaledTimeDouble()); !st) {
                scriptFailure = st;
                engine::Debug::LogError(st.GetError().message);
                engine.RequestQuit();
            }
        });
    }

    std::unique_ptr<pigmora::ReplayRecorder> recorder;
    if (const auto* record = options.Extra("--record")) {
        auto started = pigmora::ReplayRecorder::Start(record->at(0), seed, recordedArgs, startFiles,
                                                      engine, script ? &*script : nullptr);
        if (!started) {
            std::fprintf(stderr, "pigmora: %s\n", started.GetError().message.c_str());
            return 1;
        }
        recorder = std::move(*started);
        pigmora::NoteReplayForCrashes(record->at(0), engine::DataFolder::Path() / "crashes.jsonl");
    }
    if (replay != nullptr) {
        replay->Install(engine);
    }
    // An event log that cannot be written ends the run at once: its output is what was asked
    // for.
    engine.AddFrameBeginHook([&] {
        if (engine::EventLog::Failed() && outputFailure) {
            outputFailure =
                engine::MakeError("couldn't write the event log '" + options.logEvents + "'");
            engine.RequestQuit();
        }
    });

    engine.LoadSceneNow(0);
    bool bootFailed = false;
    uint64_t framesRun = 0;
    while (!engine.QuitRequested()) {
        if (options.seconds >= 0 && engine.unscaledTime >= options.seconds - 1e-9) {
            break;
        }
        if (replay != nullptr && replay->Finished(framesRun)) {
            break;
        }
        double dt = pigmora::BeginPlatformFrame(options);
        if (replay != nullptr && framesRun < replay->frames.size()) {
            dt = replay->frames[framesRun].dt;  // the recorded run's own frame times
        } else if (replay != nullptr && replay->live) {
            // A bot's play was simulated at the headless frame time; in the window too it runs
            // at that time per frame (paced to it), or the play shown would be another.
            dt = options.frameTime;
        }
        if (recorder) {
            recorder->SetFrameTime(dt);
        }
        engine.RunFrame(dt);
        ++framesRun;
        // Headless there is no one to press Retry: a start that cannot go on ends the run, once
        // the error screen has been drawn for a frame (a screenshot shows it).
        if (options.headless && pigmora::GameBootstrap::Failed()) {
            if (bootFailed) {
                break;
            }
            bootFailed = true;
        }
    }
    if (auto st = pigmora::ShutdownPlatform(options); !st && outputFailure) {
        outputFailure = st;
    }
    engine::Debug::RemoveSink(logSink);
    if (!engine::EventLog::Close() && outputFailure) {
        outputFailure =
            engine::MakeError("couldn't write the event log '" + options.logEvents + "'");
    }
    if (!outputFailure) {
        std::fprintf(stderr, "pigmora: %s\n", outputFailure.GetError().message.c_str());
        return 1;
    }
    if (bootFailed) {
        return EXIT_BOOT_FAILED;
    }
    return scriptFailure ? 0 : 1;
}

// A replay runs with the options it recorded, its seed, then the options of this command line
// (outputs and display); without --data-dir it gets a folder of its own with the recorded saves.
std::vector<std::string> ReplayArgs(const pigmora::Replay& replay, std::vector<std::string> args) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--replay") {
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    std::vector<std::string> all = replay.args;
    all.push_back("--seed");
    all.push_back(std::to_string(replay.seed));
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end()) {
        auto folder = std::filesystem::temp_directory_path() /
                      ("pigmora-replay-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        all.push_back("--data-dir");
        all.push_back(folder.string());
    }
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<pigmora::Replay> replay;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--replay") {
            auto loaded = pigmora::Replay::Load(args[i + 1]);
            if (!loaded) {
                std::fprintf(stderr, "pigmora: %s\n", loaded.GetError().message.c_str());
                return 2;
            }
            replay = std::move(*loaded);
            args = ReplayArgs(*replay, args);
            break;
        }
    }
    std::vector<char*> argvList{argv[0]};
    for (std::string& a : args) {
        argvList.push_back(a.data());
    }
    auto options = pigmora::ParseOptions(static_cast<int>(argvList.size()), argvList.data());
    if (!options) {
        std::fprintf(stderr, "pigmora: %s\n", options.GetError().message.c_str());
        return 2;
    }
    if (options->help) {
        auto input = std::make_shared<engine::ScriptedInput>();
        pigmora::RegisterCoreActions(input);
        // Only their usage is shown: the run registers them again with its own services.
        sdk::Sdk services;
        sdk::RegisterScriptActions(services);
        std::fputs(pigmora::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("pigmora %s\n", VERSION);
        return 0;
    }
    return Run(std::move(*options), args, replay ? &*replay : nullptr);
}
