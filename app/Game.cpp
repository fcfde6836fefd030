#include "app/Game.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Script.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIScriptActions.h"
#include "game/assets/AssetBundleBootstrap.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/AssetPacks.h"
#include "game/assets/GameAssetManager.h"
#include "game/bot/BotPlayer.h"
#include "game/catalogue/GameStart.h"
#include "game/core/Constants.h"
#include "game/gameplay/PlayField.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/progress/Globals.h"
#include "game/services/AdManager.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/services/VersionChecker.h"
#include "game/ui/CellularConsentPopup.h"
#include "game/ui/MainMenuStartup.h"
#include "game/ui/MenuScreens.h"
#include "game/ui/MusicScript.h"
#include "game/ui/OptionsManager.h"
#include "game/ui/ServiceHooks.h"
#include "game/ui/UIRegistration.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

// What the boot, splash and menu scenes show when their layout files cannot be used: enough
// to go on into the game.
constexpr const char* BOOT_FALLBACK = R"({"elements": [{"name": "Canvas", "kind": "canvas",
  "children": [{"name": "Status", "kind": "text", "text": "Loading...", "size": [900, 120]}]}]})";
constexpr const char* SPLASH_FALLBACK =
    R"({"onStart": [{"wait": 1.0}, {"loadScene": "MainMenu"}]})";
constexpr const char* MENU_FALLBACK = R"({"events": {"StoryLevelStart": [{"loadScene": "Level"}],
  "LeaderboardLevelStart": [{"loadScene": "Level"}], "LoadLevel": [{"loadScene": "Level"}]},
  "elements": [{"name": "Canvas", "kind": "canvas", "components": ["LevelLauncher"], "children": [
    {"name": "MainMenu", "kind": "view", "shown": true, "anchor": "stretch", "children": [
      {"name": "BigPlayButton", "kind": "button", "size": [600, 200], "color": "#3fa34d",
       "onClick": [{"call": "LevelLauncher.PlayStory"}], "label": {"text": "Play", "fontSize": 90}}]}]}]})";

// The level named by --level, --mode or --level-file becomes the current level, after the
// game's own start (as the menu runs it). Answers whether one was named.
engine::Result<bool> StartNamedLevel(const Options& options) {
    const auto* number = options.Extra("--level");
    const auto* mode = options.Extra("--mode");
    const auto* file = options.Extra("--level-file");
    if ((number != nullptr) + (mode != nullptr) + (file != nullptr) > 1) {
        return engine::Error{"choose one of --level, --mode and --level-file"};
    }
    if (number == nullptr && mode == nullptr && file == nullptr) {
        return false;
    }
    GameStart::RunMenuStart();
    if (number != nullptr) {
        long long n = 0;
        if (!engine::ParseInt(number->at(0), n) || n < 0 || n > INT32_MAX) {
            return engine::Error{"--level needs a story level number (0, 1, ...), not '" +
                                 number->at(0) + "'"};
        }
        if (auto st = GameStart::StartStoryLevel(static_cast<int32_t>(n)); !st) {
            return engine::Error{"--level: " + st.GetError().message};
        }
        return true;
    }
    if (mode != nullptr) {
        if (auto st = GameStart::StartSpecialMode(mode->at(0), mode->at(1)); !st) {
            return engine::Error{"--mode: " + st.GetError().message};
        }
        return true;
    }
    auto level = LevelJson::Load(file->at(0));
    if (!level) {
        return level.GetError();
    }
    (*level)->InitializeForGame();
    if ((*level)->LevelType() == LevelInterface::Type::Story) {
        Globals::curLevelNum = (*level)->LevelId();
    }
    Globals::currentLevel = *level;
    // A designer's try-out: reported and logged, never stored in the progress nor paid.
    Globals::tryOutLevel = true;
    return true;
}

// The scene settings of the asset registry: which bundles the game cannot start without, and in
// asset-pack mode how each pack is delivered. The music comes on demand, so the menu is silent
// until it arrives.
constexpr const char* REQUIRED_BUNDLES[] = {"cube", "ui", "templates"};
constexpr const char* INSTALL_TIME_PACKS[] = {"cube", "ui", "templates"};
constexpr const char* ON_DEMAND_PACKS[] = {"music"};
constexpr const char* DISCRETE_PACK = "discrete";
constexpr const char* DISCRETE_IMAGES[] = {"SplashLogo.png"};

// The placement an ad unit id serves, as remote configuration names them now.
std::string PlacementOfAdUnit(std::string_view adUnitId) {
    const std::pair<const char*, AdPlacement> keys[] = {
        {"androidInterstitialAdId", AdPlacement::INTERSTITIAL},
        {"androidRewardVideoId", AdPlacement::REWARD},
        {"androidChallengeSlotVideoId", AdPlacement::SLOT_REWARD},
    };
    for (const auto& [key, placement] : keys) {
        if (ServicesManager::GetString(key) == adUnitId) {
            return std::string(AdPlacementName(placement));
        }
    }
    return {};
}

// The SDK stand-ins, owned by the engine for as long as it runs: remote configuration from
// --remote-config, cloud storage from --bucket, the rest local and set by --services and --ads.
engine::Status InstallServices(const Options& options) {
    sdk::SdkConfig config;
    const auto* services = options.Extra("--services");
    if (services != nullptr && options.Extra("--services-offline") != nullptr) {
        return engine::MakeError("choose one of --services and --services-offline");
    }
    if (options.Extra("--services-offline") != nullptr) {
        config.services = sdk::ServicesSettings::Off();
    } else if (services != nullptr) {
        auto settings = sdk::ServicesSettings::Load(services->at(0));
        if (!settings) {
            return settings.GetError();
        }
        config.services = std::move(*settings);
    }
    if (const auto* source = options.Extra("--remote-config")) {
        config.remoteConfig = source->at(0);
    }
    if (const auto* bucket = options.Extra("--bucket")) {
        config.bucket = bucket->at(0);
    }
    if (const auto* version = options.Extra("--app-version")) {
        if (!VersionChecker::ParseVersion(version->at(0))) {
            return engine::MakeError("--app-version needs a dotted version such as 1.1, not '" +
                                     version->at(0) + "'");
        }
        VersionChecker::appVersion = version->at(0);
    }

    // No ad covers a scripted run unless it asks for one.
    sdk::SimulatedPlacement base;
    const auto* adDefaults = options.Extra("--ad-defaults");
    const bool windowAds =
        adDefaults != nullptr ? adDefaults->at(0) == "window" : !options.headless;
    base.fillRate = windowAds ? 1.0 : 0.0;
    base.loadDelaySeconds = 1.0;
    base.showSeconds = 5.0;
    std::map<std::string, sdk::SimulatedPlacement> placements;
    if (const auto* ads = options.Extra("--ads")) {
        auto loaded = sdk::LoadAdPlacements(ads->at(0), base);
        if (!loaded) {
            return loaded.GetError();
        }
        placements = std::move(*loaded);
    } else {
        placements = {{"interstitial", base}, {"reward", base}, {"slotReward", base}};
    }
    config.ads.placements = std::move(placements);
    config.ads.placementOf = &PlacementOfAdUnit;
    config.ads.fillRate = base.fillRate;
    // main() has chosen the run's seed by now.
    const uint32_t seed = options.seed.value_or(0);
    config.ads.seed = seed;
    AdManager::Seed(seed ^ 0x5eed0adu);

    config.achievements = PlayGamesConfiguration::AchievementDefinitions();
    if (const auto* packs = options.Extra("--asset-packs")) {
        config.assetPacks = packs->at(0);
        for (const char* name : INSTALL_TIME_PACKS) {
            config.packDeliveries[name] = sdk::AssetPackDelivery::INSTALL_TIME;
        }
        for (const char* name : ON_DEMAND_PACKS) {
            config.packDeliveries[name] = sdk::AssetPackDelivery::ON_DEMAND;
        }
        config.discretePack = DISCRETE_PACK;
    }
    if (const auto* network = options.Extra("--network")) {
        config.onMobileData = network->at(0) == "cellular";
        config.offline = network->at(0) == "offline";
    }
    if (const auto* speed = options.Extra("--pack-speed")) {
        (void)engine::ParseFloat(speed->at(0), config.packBytesPerSecond);
    }
    config.leaderboards = PlayGamesConfiguration::LeaderboardDefinitions();
    auto localSdk = sdk::CreateLocalSdk(config);
    if (auto* delivery = dynamic_cast<sdk::LocalAssetDelivery*>(localSdk->assetDelivery.get())) {
        delivery->SetCellularDialog(&CellularConsentPopup::Show);
    }
    auto& module = engine::Engine::Get().GetModule<ServicesModule>();
    module.Install(std::move(localSdk));
    sdk::RegisterScriptActions(*module.Get());
    return {};
}

void SetUpRegistry(GameAssetManager& registry, bool usingAssetPacks) {
    registry.requiredAssetBundleNames.assign(std::begin(REQUIRED_BUNDLES),
                                             std::end(REQUIRED_BUNDLES));
    registry.usingAssetPacks = usingAssetPacks;
    if (!usingAssetPacks) {
        registry.expectedAssetBundleNames.assign(std::begin(INSTALL_TIME_PACKS),
                                                 std::end(INSTALL_TIME_PACKS));
        registry.expectedAssetBundleNames.insert(registry.expectedAssetBundleNames.end(),
                                                 std::begin(ON_DEMAND_PACKS),
                                                 std::end(ON_DEMAND_PACKS));
        registry.UseStreamingFolder();
        return;
    }
    registry.installtimeAssetPackNameList.assign(std::begin(INSTALL_TIME_PACKS),
                                                 std::end(INSTALL_TIME_PACKS));
    registry.ondemandAssetPackNameList.assign(std::begin(ON_DEMAND_PACKS),
                                              std::end(ON_DEMAND_PACKS));
    registry.discreteAssetPackName = DISCRETE_PACK;
    registry.discreteAssetNameList.assign(std::begin(DISCRETE_IMAGES), std::end(DISCRETE_IMAGES));
}

// A run that goes straight to a level keeps the menu's start-up alive across scenes, so that
// fetched configuration is activated and its data files arrive; the menu, once entered, runs
// its own.
constexpr const char* STARTUP_OBJECT = "GameStartup";

}  // namespace

engine::Status RegisterGame(const Options& options) {
    if (auto st = InstallServices(options); !st) {
        return st;
    }
    ServiceHooks::Install();
    auto named = StartNamedLevel(options);
    if (!named) {
        return named.GetError();
    }
    const bool startInLevel = *named;
    Constants::Init();
    PlayField::RegisterTemplates();

    auto input = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(input);
    if (options.Extra("--bot") != nullptr) {
        engine::Input::AddSource(std::make_shared<BotPlayer>(options.seed.value_or(1)));
    }
    PlayField::RegisterScriptActions(input);
    engine::ui::RegisterScriptActions(input);
    if (const auto* dir = options.Extra("--layout-dir")) {
        engine::ui::LayoutFolder::Set(dir->at(0));
    }
    AssetLoadHelper::InstallUIProviders();
    RegisterUIComponents();
    FpsDisplay::ApplyStoredChoices();
    MenuScreens::Install();

    // Boot (the bundles are loaded) → splash → menu; with a level named, boot goes straight to
    // the level.
    const bool usingAssetPacks = options.Extra("--asset-packs") != nullptr;
    engine::SceneManager::RegisterScene(
        Constants::SPLASH_SCENE_ID, "Boot", [startInLevel, usingAssetPacks](engine::Scene&) {
            if (startInLevel) {
                engine::GameObject* startup = engine::GameObject::Create(STARTUP_OBJECT);
                startup->AddComponent<MainMenuStartup>(false);
                engine::SceneManager::DontDestroyOnLoad(startup);
            }
            if (engine::GameObject::Find("FpsDisplay") == nullptr) {
                FpsDisplay::Create();
            }
            engine::ui::UILayout::BuildScene("Boot", BOOT_FALLBACK);
            // The registry lives for the whole run; the boot scene fills it.
            if (GameAssetManager::GetInstance() == nullptr) {
                engine::GameObject* registry = engine::GameObject::Create("GameAssetManager");
                SetUpRegistry(registry->AddComponent<GameAssetManager>(), usingAssetPacks);
                if (usingAssetPacks) {
                    registry->AddComponent<AssetPackListController>();
                }
                engine::SceneManager::DontDestroyOnLoad(registry);
            }
            auto& bootstrap =
                engine::GameObject::Create("Bootstrap")->AddComponent<GameBootstrap>();
            bootstrap.nextScene = startInLevel ? "Level" : "SplashScreen";
            bootstrap.usingAssetPacks = usingAssetPacks;
        });
    engine::SceneManager::RegisterScene(Constants::MENU_SCENE_ID, "MainMenu", [](engine::Scene&) {
        if (engine::GameObject* startup = engine::GameObject::Find(STARTUP_OBJECT)) {
            engine::Destroy(startup);
        }
        engine::GameObject::Create("MainMenu")->AddComponent<MainMenuStartup>();
        MusicScript::CreateMusicObject();
        engine::ui::UILayout::BuildScene("MainMenu", MENU_FALLBACK);
    });
    // The bot's level starts from the run's seed alone, as the simulator starts each of its
    // plays: whatever the boot and the menu's start drew and however long they took, a bot play
    // saved by the simulator plays again exactly here.
    const bool bot = options.Extra("--bot") != nullptr;
    const uint32_t botSeed = options.seed.value_or(1);
    engine::SceneManager::RegisterScene(Constants::LEVEL_SCENE_ID, "Level",
                                        [bot, botSeed](engine::Scene& scene) {
                                            if (bot) {
                                                engine::Random::InitState(botSeed);
                                                engine::Engine::Get().RestartGameClock();
                                            }
                                            MusicScript::CreateMusicObject();
                                            PlayField::BuildLevelScene(scene);
                                        });
    engine::SceneManager::RegisterScene(
        Constants::LOADING_SCENE_ID, "SplashScreen",
        [](engine::Scene&) { engine::ui::UILayout::BuildScene("SplashScreen", SPLASH_FALLBACK); });
    return {};
}

}  // namespace pigmora
