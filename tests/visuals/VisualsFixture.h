#pragma once
// The game's looks headless: new progress in memory, the bundles the content build makes
// registered in the asset registry, and the tables of sprites and sounds filled from them.

#include <filesystem>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/core/Constants.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {

class VisualsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        data_ = dataFolder_.Path();
        engine::BundleFolder::Set(PIGMORA_BUILT_BUNDLES);
        Constants::Init();
        AssetLoadHelper::InstallUIProviders();
        StartEngine();
    }

    // The built bundles, registered as the boot scene registers them, and the tables filled.
    GameAssetManager& LoadBundles() {
        GameAssetManager& registry =
            GameTest::LoadBundles({"cube", "ui", "music", "templates"}, false);
        CubeAssets::Initialize();
        SuckerAssets::Initialize();
        FieldArt::Initialize();
        return registry;
    }

    // The test's data folder.
    std::filesystem::path data_;
};

}  // namespace pigmora::test
