#include "tools/pigmora-sim/SimPlay.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/UISystem.h"
#include "game/bot/BotPlayer.h"
#include "game/catalogue/GameStart.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/WinLoseChecker.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFormat.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ServicesManager.h"
#include "game/ui/GameStatics.h"
#include "game/ui/UIRegistration.h"
#include "sdk/Sdk.h"

namespace pigmora::sim {
namespace {

constexpr double FRAME = 1.0 / 60.0;

SimSetup processSetup;

class InputWatcher : public engine::IInputSource {
  public:
    explicit InputWatcher(std::function<void(const engine::InputFrame&)> watch)
        : watch_(std::move(watch)) {}
    void Poll(engine::InputFrame& frame, double) override { watch_(frame); }

  private:
    std::function<void(const engine::InputFrame&)> watch_;
};

// The remote configuration a designer wants simulated, fetched and activated as the game does
// at its menu, before the level is chosen.
void ApplyRemoteConfig(engine::Engine& engine) {
    if (processSetup.remoteConfig.empty()) {
        return;
    }
    sdk::SdkConfig config;
    config.remoteConfig = processSetup.remoteConfig.string();
    config.remoteConfigCacheSeconds = 0;
    config.leaderboards = PlayGamesConfiguration::LeaderboardDefinitions();
    engine.GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
    ServicesManager::CheckInit();
    for (int i = 0; i < 600 && !ServicesManager::RemoteConfig().Synced(); ++i) {
        engine.RunFrame(FRAME);
    }
    ServicesManager::ActivateConfig();
}

// The designer's level-data file, read once per worker; every play decodes its own levels from
// these bytes, so no play sees objects an earlier one changed.
std::string levelDataBytes;

// The designer's levels in place of the built-in story, when the run names a file.
std::string ApplyLevelData(const SimSetup& setup) {
    if (setup.levelData.empty()) {
        return {};
    }
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(levelDataBytes.data()),
                                   levelDataBytes.size());
    auto groups = DataFileFormat<LevelFactory::GroupList>::Read(bytes);
    if (!groups) {
        return setup.levelData.string() + ": " + groups.GetError().message;
    }
    if (auto st = LevelFactory::SetLevelGroups(std::move(*groups)); !st) {
        return setup.levelData.string() + ": " + st.GetError().message;
    }
    return {};
}

}  // namespace

std::string PrepareProcess(const SimSetup& setup) {
    processSetup = setup;
    // A play frees and takes again large blocks and much of its heap as blocks come and go:
    // kept in the heap during the play, rather than unmapped or trimmed away and taken back
    // page by page through zeroing page faults. Between plays a worker gives the pages back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    RegisterUIComponents();
    std::filesystem::create_directories(setup.dataFolder);
    engine::DataFolder::SetPath(setup.dataFolder);
    // Every play starts by throwing the folder away, so its saves need not survive a power cut.
    engine::SetNonDurableFolder(setup.dataFolder);
    engine::Debug::SetPrintLevel(engine::LogLevel::ERROR);
    if (!setup.levelData.empty()) {
        auto text = engine::ReadFile(setup.levelData);
        if (!text) {
            return setup.levelData.string() + ": " + text.GetError().message;
        }
        levelDataBytes = std::move(*text);
    }
    return ApplyLevelData(setup);
}

std::filesystem::path ScratchFolder(const std::filesystem::path& fallback) {
    namespace fs = std::filesystem;
    const fs::path shared = "/dev/shm";
    constexpr std::string_view PREFIX = "pigmora-sim-";
    std::error_code ec;
    if (!fs::is_directory(shared, ec) || ::access(shared.c_str(), W_OK | X_OK) != 0) {
        return fallback;
    }
    // A run that was killed never removed its folder; memory there is held until removed.
    for (const auto& entry : fs::directory_iterator(shared, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(PREFIX)) {
            continue;
        }
        const std::string digits = name.substr(PREFIX.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9) {
            continue;
        }
        const long pid = std::stol(digits);
        std::error_code kindError;
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
            entry.is_directory(kindError) && !entry.is_symlink(kindError)) {
            std::error_code removeError;
            fs::remove_all(entry.path(), removeError);
        }
    }
    const fs::path mine = shared / (std::string(PREFIX) + std::to_string(::getpid()));
    fs::create_directories(mine, ec);
    if (ec || !fs::is_directory(fs::symlink_status(mine, ec))) {
        return fallback;
    }
    return mine;
}

PlayResult Play(const PlayRequest& request) {
    PlayResult result;
    // Every play starts as a new player on a new process would, whatever the worker played
    // before it (its saves included); only the levels of the run come back.
    ResetGameStatics();
    std::error_code ec;
    std::filesystem::remove_all(processSetup.dataFolder, ec);
    std::filesystem::create_directories(processSetup.dataFolder, ec);
    if (std::string error = ApplyLevelData(processSetup); !error.empty()) {
        result.error = error;
        return result;
    }
    Globals::Load();
    auto engine = std::make_unique<engine::Engine>(
        engine::EngineConfig{.waitForWorkers = true, .seed = static_cast<uint32_t>(request.seed)});
    ApplyRemoteConfig(*engine);
    // The game's start draws the day's challenges before any level; left to the level's first
    // points, the draw would take numbers from the level's random stream.
    if (const GameState* gameState = Globals::GameState();
        gameState != nullptr && gameState->dailyChallengeManager) {
        gameState->dailyChallengeManager->Initialize();
    }
    engine::Status started =
        request.storyLevel >= 0 ? GameStart::StartStoryLevel(request.storyLevel)
                                : GameStart::StartSpecialMode(request.modeType, request.modeLayout);
    if (!started) {
        result.error = started.GetError().message;
        return result;
    }
    if (request.storyLevel >= 0) {
        if (auto group = LevelFactory::FindLevelGroup(request.storyLevel)) {
            result.group = group->GroupName();
        }
    }

    std::optional<nlohmann::json> stats;
    bool storyWon = false;
    auto listen = [&](const engine::UIEvent& e) {
        nlohmann::json j = nlohmann::json::parse(e.message, nullptr, false);
        if (!j.is_discarded() && !stats) {
            storyWon = e.name == WinLoseChecker::STORY_WON_EVENT;
            stats = std::move(j);
        }
    };
    engine::UIEvents::AddListener(WinLoseChecker::STORY_WON_EVENT, listen);
    engine::UIEvents::AddListener(WinLoseChecker::STORY_LOST_EVENT, listen);
    engine::UIEvents::AddListener(WinLoseChecker::LEADERBOARD_EVENT, listen);

    engine::SceneManager::RegisterScene(Constants::LEVEL_SCENE_ID, "Level",
                                        &PlayField::BuildLevelScene);
    // The level starts as `pigmora --level N --bot` starts it after the game's boot: the UI
    // system, which outlives scenes there, runs before the level's components; the random
    // source and the game clock start afresh from the play's seed; the bot presses Play. A
    // replay of the play (--save-replays) then repeats it exactly, headless or in the window.
    engine::ui::UISystem::Ensure();
    engine::Random::InitState(static_cast<uint32_t>(request.seed));
    engine->RestartGameClock();
    engine->LoadSceneNow(Constants::LEVEL_SCENE_ID);
    auto bot = std::make_shared<BotPlayer>(static_cast<uint32_t>(request.seed), request.idle);
    engine::Input::AddSource(bot);
    if (request.inputObserver) {
        // After the bot, so it sees the frame as the game gets it.
        engine::Input::AddSource(std::make_shared<InputWatcher>(request.inputObserver));
    }

    const int maxFrames = static_cast<int>(request.maxSeconds / FRAME);
    for (int frame = 0; frame < maxFrames && !stats; ++frame) {
        engine->RunFrame(FRAME);
    }
    result.shots = bot->Shots();
    result.captures = bot->Captures();
    if (!stats) {
        result.cause = "timeout";
        GameControlScript* controller = PlayField::FindController();
        if (auto* checker =
                controller ? controller->Owner()->GetComponent<WinLoseChecker>() : nullptr) {
            result.score = checker->currentState.score;
            result.timeUsed = checker->countup;
        }
        return result;
    }
    result.ended = true;
    result.stars = stats->value("stars", 0);
    result.score = stats->value("highScore", int64_t{0});
    result.timeUsed = stats->value("timeUsed", 0.0);
    result.timeRemaining = stats->value("timeRemaining", 0.0);
    // A special-mode run always ends on its leaderboard; only a finish there has stars.
    result.won = storyWon || result.stars > 0;
    if (result.won) {
        result.cause = "win";
    } else {
        auto* controller = PlayField::FindController();
        auto* checker = controller ? controller->Owner()->GetComponent<WinLoseChecker>() : nullptr;
        const bool timed = checker && checker->levelRequirements &&
                           checker->levelRequirements->timeLimitSeconds >= 1;
        result.cause = timed && result.timeRemaining <= 0 ? "time" : "height";
    }
    return result;
}

}  // namespace pigmora::sim
