// The game's entry point: options, the engine, the game's scenes, and the frame loop.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/CoreActions.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/Platform.h"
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

int Run(pigmora::Options options) {
    if (!options.dataDir.empty()) {
        engine::DataFolder::SetPath(options.dataDir);
    }
    if (auto st = engine::DataFolder::Ensure(); !st) {
        std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
        return 1;
    }
    // What writes killed half-way left behind, for every file of the folder.
    engine::RemoveStaleTemporaries(engine::DataFolder::Path());
    uint32_t seed = options.seed.value_or(
        options.headless
            ? 0u
            : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    engine::Engine engine({.waitForWorkers = options.headless, .seed = seed});
    StartClock(options, engine);
    if (options.headless || options.seed) {
        engine::Guid::Seed(seed);
    }
    // The game's own random sources (the ad network's) follow the same seed.
    options.seed = seed;
    if (!options.logEvents.empty() && !engine::EventLog::Open(options.logEvents)) {
        std::fprintf(stderr, "pigmora: couldn't open the event log '%s'\n",
                     options.logEvents.c_str());
        return 1;
    }
    const int logSink = pigmora::LogToEventLog();

    auto scripted = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(scripted);
    pigmora::RegisterCoreActions(scripted);
    if (auto st = pigmora::InstallPlatform(options); !st) {
        std::fprintf(stderr, "pigmora: %s\n", st.GetError().message.c_str());
        return 1;
    }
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
    while (!engine.QuitRequested()) {
        if (options.seconds >= 0 && engine.unscaledTime >= options.seconds - 1e-9) {
            break;
        }
        engine.RunFrame(pigmora::BeginPlatformFrame(options));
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

}  // namespace

int main(int argc, char** argv) {
    auto options = pigmora::ParseOptions(argc, argv);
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
    return Run(std::move(*options));
}
