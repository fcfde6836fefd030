// The asset registry and the start-up loading: what the boot scene registers from a bundle
// folder, in how many steps, and what stops it; look-ups that find nothing; the popup factory.

#include <zip.h>

#include <algorithm>
#include <fstream>

#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UILayout.h"
#include "game/assets/AssetBundleBootstrap.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

using State = AssetBundleBootstrap::LoadingSceneState;

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes of images and sounds unchanged. A file that cannot be opened
    // gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A bundle file of `sprites` images and `sounds` sounds, made from built assets.
void WriteBundle(const std::string& path, const std::string& name, int sprites, int sounds) {
    // The images share one picture and the sounds one recording; only the names differ, such as
    // alpha_image0 and alpha_sound2. That is enough because the registry goes by name.
    std::string png = ReadAll(std::string(PIGMORA_BUILT_BUNDLES) + "/SplashLogo.png");
    auto cube = engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/cube");
    auto wavBytes = (*cube)->LoadBytes("DM-CGS-01");
    std::string wav(wavBytes->begin(), wavBytes->end());
    nlohmann::json manifest = {{"name", name}, {"format", 1}, {"assets", nlohmann::json::array()}};
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < sprites; ++i) {
        std::string n = name + "_image" + std::to_string(i);
        manifest["assets"].push_back({{"name", n}, {"type", "sprite"}, {"file", n + ".png"}});
        files.emplace_back(n + ".png", png);
    }
    for (int i = 0; i < sounds; ++i) {
        std::string n = name + "_sound" + std::to_string(i);
        manifest["assets"].push_back({{"name", n}, {"type", "sound"}, {"file", n + ".wav"}});
        files.emplace_back(n + ".wav", wav);
    }
    // The manifest is turned into text only after both loops, when its asset list is complete.
    files.emplace_back("manifest.json", manifest.dump());
    int err = 0;
    // Truncating makes a new archive even if the path exists. A failed ASSERT here leaves only
    // this function; the calling test goes on.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [file, bytes] : files) {
        // With 0 as the last argument libzip neither copies nor frees the bytes, and it reads them
        // only in zip_close. The strings in the file list must therefore stay alive and unchanged
        // until then.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_file_add(z, file.c_str(), src, ZIP_FL_OVERWRITE);
    }
    ASSERT_EQ(zip_close(z), 0);
}

class Registry : public VisualsTest {
  protected:
    // A boot scene over a bundle folder of the test's own; the next scene is "Next".
    void SetUp() override {
        VisualsTest::SetUp();
        // The failure flag is static and would carry over from a start that ended on the error
        // screen, so it is cleared before and after each test.
        GameBootstrap::ClearFailed();
    }
    void TearDown() override {
        GameBootstrap::ClearFailed();
        VisualsTest::TearDown();
    }
    // `expected`: the bundles the game ships, asked for whether they are in the folder or not;
    // `required`: those it cannot start without. `screen`: the boot scene's layout too.
    void Boot(const std::filesystem::path& folder, std::vector<std::string> expected = {},
              std::vector<std::string> required = {}, bool screen = false) {
        engine::BundleFolder::Set(folder.string());
        if (screen) {
            engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
        }
        // The scene function runs again whenever the scene is loaded, which can be after Boot has
        // returned, so it captures the lists by value.
        engine::SceneManager::RegisterScene(
            0, "Boot", [expected, required, screen](engine::Scene&) {
                if (screen) {
                    engine::ui::UILayout::BuildScene("Boot");
                }
                engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
                auto& registry = o->AddComponent<GameAssetManager>();
                registry.expectedAssetBundleNames = expected;
                registry.requiredAssetBundleNames = required;
                registry.UseStreamingFolder();
                engine::SceneManager::DontDestroyOnLoad(o);
                engine::GameObject::Create("Bootstrap")->AddComponent<GameBootstrap>().nextScene =
                    "Next";
            });
        engine::SceneManager::RegisterScene(1, "Next", [](engine::Scene&) {});
        engine_->LoadSceneNow(0);
    }
    const AssetBundleBootstrap* Bootstrap() {
        // Null means that there is no bootstrap object, as after the change to the next scene, or
        // that its loader does not exist yet. The pointer belongs to the boot scene, so it is
        // fetched anew after frames have run and not kept.
        GameBootstrap* b = GameBootstrap::Find();
        return b != nullptr ? b->Bootstrap() : nullptr;
    }
    std::filesystem::path Folder() {
        auto f = data_ / "bundles";
        std::filesystem::create_directories(f);
        return f;
    }
};

TEST_F(Registry, BundlesAndDiscreteImagesLoadInOrderThenTheNextScene) {
    auto folder = Folder();
    WriteBundle((folder / "alpha").string(), "alpha", 7, 3);  // 10 assets
    WriteBundle((folder / "beta").string(), "beta", 0, 0);
    WriteBundle((folder / "gamma").string(), "gamma", 5, 0);
    std::filesystem::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/SplashLogo.png",
                               folder / "One.png");
    std::filesystem::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/SplashLogo.png",
                               folder / "Two.png");
    Boot(folder);
    Frames(1);
    ASSERT_NE(Bootstrap(), nullptr);
    EXPECT_EQ(Bootstrap()->State(), State::LOADING_ASSETBUNDLES);
    EXPECT_EQ(Bootstrap()->TotalItemsToLoad(), 3);
    int frames = 0;
    // The frame limit keeps a stuck load from hanging the test. The count below then tells a slow
    // load from a right one.
    while (Bootstrap()->State() == State::LOADING_ASSETBUNDLES && frames < 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 3);  // one bundle a frame
    EXPECT_EQ(Bootstrap()->State(), State::LOADING_ASSETS);
    EXPECT_EQ(Bootstrap()->TotalItemsToLoad(), 17);    // 10 + 0 + 5 assets and 2 images
    // The count starts again for the asset step. The frame that reads the last bundle also
    // registers the first 16 of the 17 items, so one more frame finishes the last one and moves
    // on.
    EXPECT_EQ(Bootstrap()->CurrentItemsLoaded(), 16);  // the first frame's share
    Frames(1);
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    GameAssetManager* registry = GameAssetManager::GetInstance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->AssetBundles().size(), 3u);
    // The table counts the three sounds as well: 7 + 3 from alpha, 5 from gamma and the two single
    // images make 17.
    EXPECT_EQ(registry->SpriteAssets().size(), 17u);
    EXPECT_NE(registry->FindSprite("One.png"), nullptr);
    EXPECT_NE(registry->FindSprite("gamma_image4"), nullptr);
    // A sound registers as no image.
    EXPECT_TRUE(registry->SpriteAssets().count("alpha_sound0"));
    EXPECT_EQ(registry->FindSprite("alpha_sound0"), nullptr);
}

// A bundle whose names are all taken is passed over in the asset step without a frame of its
// own: the step takes as many frames with such a copy in the folder as without it.
TEST_F(Registry, ABundleOfTakenNamesAddsNoFramesToTheAssetStep) {
    std::vector<int> framesInStep;
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        TearDown();
        SetUp();
        auto folder = Folder();
        // Twenty assets are more than the 16 that one frame registers, so the step lasts over a
        // frame's end and can be seen from outside.
        WriteBundle((folder / "alpha").string(), "alpha", 20, 0);
        if (copy) {
            // The copy has another file name but the same asset names inside, so all of its assets
            // are taken by the time its turn comes.
            std::filesystem::copy_file(folder / "alpha", folder / "beta");
        }
        Boot(folder);
        int frames = 0, inStep = 0;
        while (engine::SceneManager::ActiveScene().Name() == "Boot" && frames++ < 40) {
            // The state is read before the frame runs, and the result of the test adds 0 or 1. The
            // null check covers moments in which the loader does not exist.
            inStep += Bootstrap() != nullptr && Bootstrap()->State() == State::LOADING_ASSETS;
            Frames(1);
        }
        EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
        EXPECT_EQ(GameAssetManager::GetInstance()->SpriteAssets().size(), 20u);
        framesInStep.push_back(inStep);
    }
    // Without this check the comparison below would also pass if the step had never been seen in
    // either run.
    EXPECT_GT(framesInStep[0], 0);
    EXPECT_EQ(framesInStep[1], framesInStep[0]);
}

TEST_F(Registry, WhatCannotBeReadIsLoggedCountedAndLeftOut) {
    auto folder = Folder();
    WriteBundle((folder / "alpha").string(), "alpha", 2, 0);
    // Names without an extension are taken for bundles and .png files for single images, so there
    // is a bad file of each kind beside good ones. None of the bundles is required here, which is
    // why the start may go on.
    std::ofstream(folder / "broken") << "not a bundle at all";
    WriteBundle((folder / "gamma").string(), "gamma", 2, 0);
    std::filesystem::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/SplashLogo.png",
                               folder / "Good.png");
    std::ofstream(folder / "Bad.png") << "no picture";
    engine::LogCapture log;
    Boot(folder);
    Frames(30);
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    EXPECT_TRUE(log.Contains("Couldn't load bundle broken : ", engine::LogLevel::ERROR));
    EXPECT_TRUE(log.Contains("Bad.png", engine::LogLevel::ERROR));
    GameAssetManager* registry = GameAssetManager::GetInstance();
    EXPECT_EQ(registry->AssetBundles().size(), 2u);
    EXPECT_NE(registry->FindSprite("Good.png"), nullptr);
    EXPECT_NE(registry->FindSprite("gamma_image1"), nullptr);
    EXPECT_FALSE(GameBootstrap::Failed());
}

TEST_F(Registry, AnExpectedBundleMissingFromTheFolderIsLoggedByNameAndTheStartGoesOn) {
    auto folder = Folder();
    WriteBundle((folder / "alpha").string(), "alpha", 2, 0);
    engine::LogCapture log;
    Boot(folder, {"alpha", "music"});
    Frames(1);
    ASSERT_NE(Bootstrap(), nullptr);
    // The total joins the folder's bundles with the expected ones: alpha is in both and counts
    // once, and music counts although it has no file. Being expected only earns an error in the
    // log; being required would stop the start.
    EXPECT_EQ(Bootstrap()->TotalItemsToLoad(), 2);
    Frames(10);
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    EXPECT_TRUE(log.Contains("Couldn't load bundle music : ", engine::LogLevel::ERROR));
    EXPECT_EQ(GameAssetManager::GetInstance()->AssetBundles().size(), 1u);
    EXPECT_FALSE(GameBootstrap::Failed());
}

// The loading screen's bar fills as the items load, never going back, as drawn: the white share
// of the bar's row matches its fill, and the last frame of the boot shows it full.
TEST_F(Registry, TheBarFillsAsTheItemsLoad) {
    auto folder = Folder();
    // The 70 assets take several frames at 16 a frame, so the bar is seen at values between empty
    // and full.
    WriteBundle((folder / "alpha").string(), "alpha", 40, 0);
    WriteBundle((folder / "beta").string(), "beta", 30, 0);
    // The bar is 800 x 36 at the screen's bottom centre, its middle 190 pixels up.
    const std::string path = (data_ / "boot.png").string();
    auto drawnShare = [&path] {
        auto shot = engine::Texture::LoadFromFile(path);
        int white = 0;
        // The bar is centred on a 1080 wide screen, so it runs from (1080 - 800) / 2 = 140 up to
        // 940. Picture rows count from the top while the bar's height is given from the bottom,
        // hence the subtraction. A picture that cannot be read gives a share of 0.
        for (int x = 140; shot && x < 940; ++x) {
            white += (*shot)->GetPixel(x, (*shot)->Height() - 1 - 190).r > 0.9f ? 1 : 0;
        }
        return white / 800.0f;
    };
    Boot(folder, {}, {}, true);
    std::vector<float> fills;
    int partlyDrawn = 0;
    for (int i = 0; i < 40 && engine::SceneManager::ActiveScene().Name() == "Boot"; ++i) {
        // The request comes before the frame it is meant for. Each picture overwrites the one
        // before, so after the loop the file holds the last frame run in it.
        engine::RenderModule::Get().RequestCapture(path, nullptr);  // this frame, as drawn
        Frames(1);
        // Once the next scene is active the bar is gone and no value is recorded for that frame.
        if (auto* fill = Find("Canvas/Bar/Fill")) {
            const float f = fill->GetComponent<engine::UIImage>()->fillAmount;
            fills.push_back(f);
            // The counter rises only for fills between the two limits, and the picture is compared
            // only for the first of them. The check after the loop makes sure that such a frame
            // occurred.
            if (f > 0.2f && f < 0.8f && partlyDrawn++ == 0) {
                EXPECT_NEAR(drawnShare(), f, 0.02f);
            }
        }
    }
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    EXPECT_GT(partlyDrawn, 0);
    // Equal neighbours are allowed: the bar may stand still for a frame but not go back.
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_GT(drawnShare(), 0.99f);  // the boot's last frame, drawn before the next scene
}

// The error screen names what is missing, in type small enough for its box however long the
// list, and keeps the bar where the loading stopped.
TEST_F(Registry, TheErrorScreenNamesWhatIsMissingInItsBox) {
    std::vector<std::string> required = {"cube"};
    for (int i = 0; i < 24; ++i) {
        required.push_back("a_bundle_with_a_long_name_" + std::to_string(i));
    }
    // The first case is the shortest message and the second has 25 names, cube and 24 long ones.
    // The folder is empty in both, so each required bundle is missing.
    for (const auto& missing : {std::vector<std::string>{"cube"}, required}) {
        SCOPED_TRACE(missing.size());
        TearDown();
        SetUp();
        Boot(Folder(), {}, missing, true);
        for (int i = 0;
             i < 60 && (Bootstrap() == nullptr || Bootstrap()->State() != State::LOADING_ERROR);
             ++i) {
            Frames(1);  // one bundle a frame
        }
        // One more frame lets the screen show the state that was just reached.
        Frames(1);
        ASSERT_NE(Bootstrap(), nullptr);
        ASSERT_EQ(Bootstrap()->State(), State::LOADING_ERROR);
        engine::GameObject* panel = Find("Canvas/ErrorPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->ActiveInHierarchy());
        auto* text = Find("Canvas/ErrorPanel/Text")->GetComponent<engine::UIText>();
        EXPECT_EQ(text->text, "Cannot start: " + Bootstrap()->Problem() + ".");
        // The last name in the list is looked for, so a message cut short would be noticed. The
        // next check compares the height the text needs with that of its box.
        EXPECT_NE(text->text.find(missing.back()), std::string::npos);
        EXPECT_LE(text->PreferredSize().y, text->size.y);
        EXPECT_LT(Find("Canvas/Bar/Fill")->GetComponent<engine::UIImage>()->fillAmount, 1.0f);
    }
}

TEST_F(Registry, AMissingRequiredBundleStopsOnTheErrorScreen) {
    auto folder = Folder();
    WriteBundle((folder / "alpha").string(), "alpha", 2, 0);
    engine::LogCapture log;
    engine::BundleFolder::Set(folder.string());
    engine::SceneManager::RegisterScene(0, "Boot", [](engine::Scene&) {
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        auto& registry = o->AddComponent<GameAssetManager>();
        registry.UseStreamingFolder();
        // Only cube is missing, so the problem must name that bundle and not alpha, which loads
        // normally.
        registry.requiredAssetBundleNames = {"alpha", "cube"};
        engine::SceneManager::DontDestroyOnLoad(o);
        engine::GameObject::Create("Bootstrap")->AddComponent<GameBootstrap>().nextScene = "Next";
    });
    engine::SceneManager::RegisterScene(1, "Next", [](engine::Scene&) {});
    engine_->LoadSceneNow(0);
    Frames(10);
    ASSERT_NE(Bootstrap(), nullptr);
    EXPECT_EQ(Bootstrap()->State(), State::LOADING_ERROR);
    EXPECT_EQ(Bootstrap()->Problem(), "the asset bundle cube is missing");
    EXPECT_TRUE(GameBootstrap::Failed());
    EXPECT_TRUE(log.Contains("cannot start: the asset bundle cube", engine::LogLevel::ERROR));
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Boot");

    // The bundle turns up and Retry reads the folder anew: on into the game.
    std::filesystem::copy_file(std::string(PIGMORA_BUILT_BUNDLES) + "/cube", folder / "cube");
    // The file has to be in place before Retry, which reads the folder again. The ten frames after
    // it cover the whole second start: the failure is cleared and both bundles are registered.
    GameBootstrap::Retry();
    Frames(10);
    EXPECT_FALSE(GameBootstrap::Failed());
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
    EXPECT_EQ(GameAssetManager::GetInstance()->AssetBundles().size(), 2u);
}

TEST_F(Registry, ADiscreteImageIsReadOnlyInsideItsFile) {
    auto file = data_ / "pack.bin";
    std::string png = ReadAll(std::string(PIGMORA_BUILT_BUNDLES) + "/SplashLogo.png");
    // The four bytes in front put the picture at offset 4 and make the file size + 4 bytes long.
    std::ofstream(file, std::ios::binary) << "HEAD" << png;
    const auto size = static_cast<int64_t>(png.size());
    struct Case {
        int64_t offset, size;
        bool ok;
    };
    for (Case c :
         {Case{4, size, true}, Case{4, size + 1, false}, Case{-1, 10, false}, Case{0, 0, false},
          Case{size + 5, 1, false}, Case{INT64_MAX, 2, false}, Case{4, INT64_MAX, false}}) {
        auto bytes = GameAssetManager::ReadFilePart(file.string(), c.offset, c.size);
        EXPECT_EQ(static_cast<bool>(bytes), c.ok) << c.offset << " " << c.size;
        if (bytes && c.ok) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), png);
        }
    }
    EXPECT_FALSE(GameAssetManager::ReadFilePart((data_ / "none").string(), 0, 4));
}

TEST_F(Registry, ImagesAreDecodedWhenFirstDrawnNotAtRegistration) {
    GameAssetManager& registry = LoadBundles();
    auto sprite = registry.GetAssetBundleForName("ui")->LoadSprite("Panel");
    ASSERT_TRUE(sprite);
    const auto& texture = (*sprite)->GetTexture();
    EXPECT_FALSE(texture->IsDecoded());
    EXPECT_GT(texture->Width(), 0);  // the size is known from the file's header
    // The counter covers the textures of the whole process, so only the difference matters.
    // Surface is the call that decodes, and the size has to be read before it to show that it
    // needs no decoding.
    const uint64_t before = engine::Texture::DecodedCount();
    EXPECT_NE(texture->Surface(), nullptr);
    EXPECT_TRUE(texture->IsDecoded());
    EXPECT_EQ(engine::Texture::DecodedCount(), before + 1);
}

TEST_F(Registry, AnEmptyFolderGoesStraightOn) {
    Boot(Folder());
    // With no bundle expected or required, an empty folder counts as loaded and not as a failure.
    Frames(3);
    EXPECT_EQ(engine::SceneManager::ActiveScene().Name(), "Next");
}

TEST_F(Registry, TheFirstRegistrationOfANameIsKept) {
    GameAssetManager& registry = LoadBundles();
    auto other = engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/ui");
    engine::LogCapture log;
    auto first = registry.GetAssetBundleForName("cube");
    // A different bundle is offered under the taken name, so an overwrite would show as another
    // pointer in the next check.
    registry.AddAssetBundle("cube", *other);
    EXPECT_EQ(registry.GetAssetBundleForName("cube"), first);
    int heard = 0;
    registry.AddNewSpriteListener([&] { ++heard; });
    registry.AddSpriteAsset("Logo", CubeAssets::blueCubeSprite);
    registry.AddSpriteAsset("Logo", CubeAssets::redCubeSprite);
    EXPECT_EQ(registry.FindSprite("Logo"), CubeAssets::blueCubeSprite);
    // Listeners hear only of the image that was really added; the refused second one is silent.
    // The log capture began after the bundles were loaded, so the two warnings are those of the
    // refused bundle and the refused image.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::WARNING), 2u);
    EXPECT_TRUE(log.Contains("Asset bundle cube is registered already"));
    EXPECT_TRUE(log.Contains("Image Logo is registered already"));
}

TEST_F(Registry, LookUpsOfWhatIsNotThereAnswerNone) {
    // No registry at all.
    EXPECT_FALSE(AssetLoadHelper::IsBundleReady("cube"));
    EXPECT_EQ(AssetLoadHelper::LoadSpriteFromBundle("cube", "Blue_block"), nullptr);
    engine::LogCapture log;
    EXPECT_EQ(AssetLoadHelper::LoadAndInstantiateUIPopup("templates", "GenericPopup", "X"),
              nullptr);
    EXPECT_TRUE(log.Contains("the bundle templates is not loaded", engine::LogLevel::ERROR));

    LoadBundles();
    EXPECT_NE(AssetLoadHelper::LoadSpriteFromBundle("cube", "Blue_block"), nullptr);
    EXPECT_EQ(AssetLoadHelper::LoadSpriteFromBundle("cube", "Nothing"), nullptr);
    EXPECT_EQ(AssetLoadHelper::LoadSpriteFromBundle("elsewhere", "Blue_block"), nullptr);
    EXPECT_NE(AssetLoadHelper::LoadAudioClipFromBundle("cube", "DM-CGS-48"), nullptr);
    EXPECT_EQ(AssetLoadHelper::LoadTemplateFromBundle("templates", "Nothing"), nullptr);
    log.Clear();
    // The popup factory gives nothing for a missing template or one that is no popup.
    EXPECT_EQ(AssetLoadHelper::LoadAndInstantiateUIPopup("templates", "Nothing", "A"), nullptr);
    // GoldIcon is a template that exists, so this reaches the check of its kind, whereas the line
    // above stops at the look-up.
    EXPECT_EQ(AssetLoadHelper::LoadAndInstantiateUIPopup("templates", "GoldIcon", "B"), nullptr);
    EXPECT_TRUE(log.Contains("no template 'Nothing'", engine::LogLevel::ERROR));
    EXPECT_TRUE(log.Contains("is not a popup", engine::LogLevel::ERROR));
    engine::ui::Popup* p =
        AssetLoadHelper::LoadAndInstantiateUIPopup("templates", "ConfirmHomePopup", "ConfirmHome");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PopupName(), "ConfirmHome");
    EXPECT_FALSE(p->IsShowing());  // the caller shows it
}

// Every asset the game names by name is in the built content.
TEST_F(Registry, TheContentHoldsEveryNamedAsset) {
    // The capture starts before the bundles are loaded, so that errors logged while the asset
    // tables are filled are counted too.
    engine::LogCapture log;
    LoadBundles();
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);  // every table slot was found
    for (SpritePtr s :
         {CubeAssets::requiredForWinSprite, CubeAssets::greyPowerSprite,
          CubeAssets::whiteCubeSprite, SuckerAssets::emptySucker, SuckerAssets::blackSucker}) {
        EXPECT_NE(s, nullptr);
    }
    EXPECT_NE(CubeAssets::implodePowerUpSound.clip, nullptr);
    const char* popups[] = {"UnlockPopup",        "AnnouncementPopup", "ChallengeProgressPopup",
                            "GenericPopup",       "UpdateUnsupported", "NewLevels",
                            "ServicesLoginPopup", "ConfirmHomePopup"};
    for (const char* name : popups) {
        // The popups are really built, not just looked up, because the factory also gives null for
        // a template that is no popup.
        engine::ui::Popup* p = AssetLoadHelper::LoadAndInstantiateUIPopup("templates", name, name);
        EXPECT_NE(p, nullptr) << name;
    }
    for (const char* name : {"GoldIcon", "PowerupDisplay", "UICube"}) {
        EXPECT_NE(AssetLoadHelper::LoadTemplateFromBundle("templates", name), nullptr) << name;
    }
    for (const char* name : {"Stars_0", "Stars_1", "Stars_2", "Stars_3"}) {
        EXPECT_NE(AssetLoadHelper::LoadSpriteFromBundle("ui", name), nullptr) << name;
    }
    for (const char* name : {"MenuLoop", "GameLoop"}) {
        EXPECT_NE(AssetLoadHelper::LoadAudioClipFromBundle("music", name), nullptr) << name;
    }
    engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
    // Capturing must be on before the sound is played. The event is then the newest in the list
    // and names the clip that was chosen.
    engine::EventLog::SetCapture(true);
    EXPECT_TRUE(engine::ui::SoundManager::Play("Menus", "MECHANICS_Cog_Spin_01_mono"));
    EXPECT_EQ(engine::EventLog::Captured().back()["clip"], "MECHANICS_Cog_Spin_01_mono");
    // The errors are counted a second time to take in the popups, look-ups and the sound since the
    // first check.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);
}

}  // namespace
}  // namespace pigmora::test
