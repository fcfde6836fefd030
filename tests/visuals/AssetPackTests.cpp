// Asset packs as the game follows them: every state of a pack's controller, on Wi-Fi, on mobile
// data with the player's consent given, refused and asked again, offline, and with a pack that
// turns out broken; and the start-up loading in asset-pack mode.

#include <fstream>

#include "game/assets/AssetBundleBootstrap.h"
#include "game/assets/AssetPacks.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

using PackStatus = AssetPackController::AssetPackInfoStatus;
namespace fs = std::filesystem;

class Packs : public VisualsTest {
  protected:
    void SetUp() override {
        VisualsTest::SetUp();
        ServicesManager::Reset();
        GameBootstrap::ClearFailed();
        // A case that starts over in one test (TearDown, SetUp) gets fresh packs.
        folder = data_ / "packs";
        // The packs are copied anew each time because tests delete or spoil them. The old folder
        // goes first, as copy_file does not replace an existing file by default.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : {"cube", "ui", "templates", "music"}) {
            fs::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/" + name, folder / name);
        }
    }
    void TearDown() override {
        GameBootstrap::ClearFailed();
        // The engine is destroyed before the services are reset, so none of its objects is left
        // running while they go away.
        engine_.reset();
        ServicesManager::Reset();
        VisualsTest::TearDown();
    }
    // The services with asset delivery from the test's folder on the given network; the
    // mobile-data question is answered by the test (`dialogs` counts the questions).
    void StartServices(const std::string& network) {
        sdk::SdkConfig config;
        config.dataFolder = data_ / "data";
        config.assetPacks = folder.string();
        // Only "cellular" and "offline" are told apart; another word, such as "wifi", leaves both
        // flags false and so means an unrestricted connection.
        config.onMobileData = network == "cellular";
        config.offline = network == "offline";
        config.packDeliveries = {{"cube", sdk::AssetPackDelivery::INSTALL_TIME},
                                 {"ui", sdk::AssetPackDelivery::INSTALL_TIME},
                                 {"templates", sdk::AssetPackDelivery::INSTALL_TIME},
                                 {"music", sdk::AssetPackDelivery::ON_DEMAND}};
        auto sdk = sdk::CreateLocalSdk(config);
        // The cast is to a reference, so a different kind of delivery would throw here instead of
        // leaving the question unanswered. The dialog is set before Install because the services
        // object is moved away there. It captures the fixture, which must outlive the engine.
        dynamic_cast<sdk::LocalAssetDelivery&>(*sdk->assetDelivery)
            .SetCellularDialog([this](std::function<void(sdk::CellularDataAnswer)> answer) {
                ++dialogs;
                pendingAnswer = std::move(answer);
            });
        engine_->GetModule<ServicesModule>().Install(std::move(sdk));
    }
    // A registry in asset-pack mode with its list controller.
    GameAssetManager& Registry() {
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        // The name lists are filled before the list controller is added, so they are complete
        // whenever it first reads them.
        auto& registry = o->AddComponent<GameAssetManager>();
        registry.usingAssetPacks = true;
        registry.installtimeAssetPackNameList = {"cube", "ui", "templates"};
        registry.ondemandAssetPackNameList = {"music"};
        registry.requiredAssetBundleNames = {"cube", "ui", "templates"};
        o->AddComponent<AssetPackListController>();
        // The object must survive scene loads: the start-up test creates it before the boot scene
        // and still looks packs up in it after the next scene has come.
        engine::SceneManager::DontDestroyOnLoad(o);
        return registry;
    }
    static AssetPackController& Music() {
        // The result of Find is used without a check, so Registry must have been called first.
        // That holds for RunUntil as well, which asks for the status before its first frame.
        return *AssetPackListController::GetInstance()->Find("music");
    }
    void Answer(sdk::CellularDataAnswer answer) {
        ASSERT_TRUE(pendingAnswer);
        // The callback is taken out and the member cleared before the call. A new question raised
        // during the answer can then be stored without being wiped, and answering twice fails the
        // check above.
        auto a = std::move(pendingAnswer);
        pendingAnswer = nullptr;
        a(answer);
    }
    // Frames until the music pack is in `status` (at most `limit`); the statuses seen on the way.
    std::vector<PackStatus> RunUntil(PackStatus status, int limit = 120) {
        // The status is noted after each frame and repeats are merged, so the list shows the
        // changes and not their length. The status before the first frame is not in it, and a pack
        // that is already there gives an empty list. Running out of frames is no failure here, so
        // callers check the status themselves.
        std::vector<PackStatus> seen;
        for (int i = 0; i < limit && Music().GetStatus() != status; ++i) {
            Frames(1);
            if (seen.empty() || seen.back() != Music().GetStatus()) {
                seen.push_back(Music().GetStatus());
            }
        }
        return seen;
    }

    fs::path folder;
    int dialogs = 0;
    std::function<void(sdk::CellularDataAnswer)> pendingAnswer;
};

TEST_F(Packs, OnWifiAnAskedForPackDownloadsAndIsReadyOnceItsAssetsAreRegistered) {
    StartServices("wifi");
    GameAssetManager& registry = Registry();
    Frames(1);
    EXPECT_EQ(RunUntil(PackStatus::PACKSTATUS_NEEDS_DOWNLOAD).back(),
              PackStatus::PACKSTATUS_NEEDS_DOWNLOAD);
    engine::LogCapture log;
    // Asking for the bundle is what starts the download: the call gives null now and the status
    // changes at once, without a frame. FindAssetBundle, used in the loop below, only looks and
    // starts nothing.
    EXPECT_EQ(registry.GetAssetBundleForName("music"), nullptr);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_DOWNLOADING);
    // Until the pack is ready its bundle is not handed out.
    while (Music().GetStatus() == PackStatus::PACKSTATUS_DOWNLOADING) {
        EXPECT_EQ(registry.FindAssetBundle("music"), nullptr);
        Frames(1);
    }
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_READY);
    EXPECT_TRUE(log.Contains("Finished load of MenuLoop"));
    EXPECT_TRUE(log.Contains("Finished load of GameLoop"));
    // Sounds are entered by name in the same table as the images, so this also answers for a sound
    // and shows that the pack's assets were registered.
    EXPECT_TRUE(registry.HasSpriteAsset("MenuLoop"));
    EXPECT_NE(registry.GetAssetBundleForName("music"), nullptr);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(Packs, OnMobileDataTheDownloadWaitsForConsentRefusedThenGivenOnRetry) {
    StartServices("cellular");
    GameAssetManager& registry = Registry();
    RunUntil(PackStatus::PACKSTATUS_NEEDS_DOWNLOAD);
    engine::LogCapture log;
    registry.GetAssetBundleForName("music");
    RunUntil(PackStatus::PACKSTATUS_NEEDS_PERMISSION);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_NEEDS_PERMISSION);
    EXPECT_TRUE(log.Contains("Download status WaitingForWifi"));
    EXPECT_EQ(dialogs, 1);
    // A refusal leaves the pack waiting for permission instead of in error. The ten frames give a
    // question that came back by itself time to appear in the count.
    Answer(sdk::CellularDataAnswer::DECLINED);
    Frames(10);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_NEEDS_PERMISSION);
    EXPECT_EQ(registry.FindAssetBundle("music"), nullptr);
    EXPECT_EQ(dialogs, 1);  // not asked again by itself

    registry.GetAssetBundleForName("music");
    EXPECT_TRUE(log.Contains("Cellular data request retry"));
    EXPECT_EQ(dialogs, 2);
    registry.GetAssetBundleForName("music");  // a question is open: not asked twice
    EXPECT_EQ(dialogs, 2);
    Answer(sdk::CellularDataAnswer::ACCEPTED);
    auto seen = RunUntil(PackStatus::PACKSTATUS_READY);
    // Front is the first status after the consent: the download starts straight away, without
    // another request and without passing through an earlier state.
    EXPECT_EQ(seen.front(), PackStatus::PACKSTATUS_DOWNLOADING);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_READY);
    EXPECT_NE(registry.FindAssetBundle("music"), nullptr);
}

TEST_F(Packs, AConsentGivenForADownloadThatThenFailsEndsInError) {
    StartServices("cellular");
    GameAssetManager& registry = Registry();
    RunUntil(PackStatus::PACKSTATUS_NEEDS_DOWNLOAD);
    registry.GetAssetBundleForName("music");
    RunUntil(PackStatus::PACKSTATUS_NEEDS_PERMISSION);
    // The file is removed while the question is open, after the pack was already found to need a
    // download. This reaches the failure behind the consent, which a file missing from the
    // beginning would not.
    fs::remove(folder / "music");  // gone by the time the player agrees
    Answer(sdk::CellularDataAnswer::ACCEPTED);
    RunUntil(PackStatus::PACKSTATUS_ERROR);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_ERROR);
}

TEST_F(Packs, AFailedDownloadIsAnErrorAndTheNextRequestTriesAgain) {
    struct Case {
        const char* what;
        const char* network;
        const char* code;
    };
    for (Case c : {Case{"offline", "offline", "NetworkError"},
                   Case{"a broken pack", "wifi", "BundleUnavailable"}}) {
        SCOPED_TRACE(c.what);
        // The test framework has already run SetUp once, so each case first closes the environment
        // that is open and then starts a new one. The last one is closed by the framework.
        TearDown();
        SetUp();
        if (std::string(c.network) == "wifi") {
            fs::remove(folder / "music");
            std::ofstream(folder / "music") << "not a bundle";
        }
        StartServices(c.network);
        GameAssetManager& registry = Registry();
        RunUntil(PackStatus::PACKSTATUS_NEEDS_DOWNLOAD);
        engine::LogCapture log;
        registry.GetAssetBundleForName("music");
        RunUntil(PackStatus::PACKSTATUS_ERROR);
        EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_ERROR);
        EXPECT_TRUE(log.Contains(std::string("Couldn't download pack music : ") + c.code,
                                 engine::LogLevel::ERROR));
        // The pack is mended; the next request gets it.
        fs::remove(folder / "music");
        // In the offline case the pack was never broken and this only renews it; there the network
        // alone is to blame, so the second attempt must fail again.
        fs::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/music", folder / "music");
        if (std::string(c.network) == "offline") {
            registry.GetAssetBundleForName("music");
            // The status is ERROR before and after this attempt and proves nothing, so the log is
            // counted instead: one message from the first download and one from this.
            RunUntil(PackStatus::PACKSTATUS_ERROR, 5);
            EXPECT_EQ(log.Count("Couldn't download pack music"), 2u);  // tried again
            continue;
        }
        registry.GetAssetBundleForName("music");
        RunUntil(PackStatus::PACKSTATUS_READY);
        EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_READY);
    }
}

TEST_F(Packs, TheStartInPackModeLoadsTheInstallTimePacksAndLeavesOnDemandOnesForLater) {
    StartServices("wifi");
    // The registry is made here and not in the boot scene, so the bootstrap has to find and use
    // the one that exists.
    Registry();
    engine::SceneManager::RegisterScene(0, "Boot", [](engine::Scene&) {
        auto& b = engine::GameObject::Create("Bootstrap")->AddComponent<GameBootstrap>();
        b.nextScene = "Next";
        b.usingAssetPacks = true;
    });
    engine::SceneManager::RegisterScene(1, "Next", [](engine::Scene&) {});
    engine_->LoadSceneNow(0);
    for (int i = 0; i < 200 && engine::SceneManager::ActiveScene().Name() != "Next"; ++i) {
        Frames(1);
    }
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    GameAssetManager* registry = GameAssetManager::GetInstance();
    EXPECT_NE(registry->FindAssetBundle("cube"), nullptr);
    EXPECT_NE(registry->FindAssetBundle("templates"), nullptr);
    EXPECT_EQ(registry->FindAssetBundle("music"), nullptr);
    EXPECT_TRUE(registry->HasSpriteAsset("Blue_block"));
    // Nobody has asked for the music pack, so within these frames its controller learns that a
    // download is needed and stops there.
    Frames(2);
    EXPECT_EQ(Music().GetStatus(), PackStatus::PACKSTATUS_NEEDS_DOWNLOAD);
}

}  // namespace
}  // namespace pigmora::test
