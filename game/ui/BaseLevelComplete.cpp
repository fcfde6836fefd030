#include "game/ui/BaseLevelComplete.h"

#include <limits>
#include <system_error>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Input.h"
#include "engine/scene/Random.h"
#include "engine/scene/Time.h"
#include "game/core/MusicSwitch.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

void Remove(const std::filesystem::path& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::remove(path, ec)) {
        engine::Debug::Log("Score screenshot deleted: " + path.string());
    } else if (ec) {
        engine::Debug::LogWarning("Couldn't delete the score screenshot " + path.string() + ": " +
                                  ec.message());
    }
}

}  // namespace

void BaseLevelComplete::Update() {
    isFocus = engine::Input::HasFocus();
}

void BaseLevelComplete::BaseInitScreen(const GameState::LevelStats& levelStats) {
    MusicSwitch::SetState(MusicState::MENU);
    const std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    AnalyticsLogger::LogLevelComplete(
        level ? level->GetLevelStringId() : std::string(), levelStats.stars, levelStats.highScore,
        levelStats.timeUsed, levelStats.timeRemaining, SuckerLayoutName(levelStats.suckerLayout));
    engine::Time::SetTimeScale(0.0f);
    if (engine::UIText* score = scoreText.Get()) {
        score->text = std::to_string(levelStats.highScore);
    }
    // The level paid its gold where it ended; a screen shown again shows the same amount.
    shownGold = Globals::lastLevelGold;
    if (engine::UIText* gold = goldText.Get()) {
        gold->text = std::to_string(shownGold);
    }
}

void BaseLevelComplete::OnShareButtonClick() {
    screenshotName = std::string(SCREENSHOT_PREFIX) +
                     std::to_string(engine::Random::Range(0, std::numeric_limits<int32_t>::max())) +
                     ".png";
    shareSubject = SHARE_SUBJECT;
    shareMessage = std::string(SHARE_TEXT) + storePageLink;
    ShareScreenshot();
}

void BaseLevelComplete::ShareScreenshot() {
    if (isProcessing) {
        return;
    }
    const std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    AnalyticsLogger::LogShareEvent(SHARE_CONTENT_TYPE,
                                   level ? level->GetDisplayString() : std::string());
    StartCoroutine(ShareScreenshotRoutine());
}

engine::Routine BaseLevelComplete::ShareScreenshotRoutine() {
    isProcessing = true;
    shareTaken = false;
    // The screen is fully drawn at the end of the frame.
    co_await engine::WaitForEndOfFrame{};
    screenshotPath = engine::DataFolder::File(screenshotName);
    auto captured = std::make_shared<bool>(false);
    engine::RenderModule::Get().RequestCapture(
        screenshotPath.string(),
        [captured](const engine::Status& status) { *captured = static_cast<bool>(status); });
    // Real time: the game is paused on this screen.
    co_await engine::WaitForSecondsRealtime{0.5f};
    if (!*captured) {
        engine::Debug::LogError("Couldn't capture the screen to share the score");
        DeleteScreenshot();
        isProcessing = false;
        co_return;
    }
    engine::Debug::Log("Score screenshot saved: " + screenshotPath.string());
    sdk::Sdk* services = ServicesManager::Sdk();
    sdk::ShareSheet* sheet = services != nullptr ? services->share.get() : nullptr;
    if (sheet != nullptr) {
        sdk::ShareRequest request;
        request.file = screenshotPath;
        request.mimeType = "image/png";
        request.subject = shareSubject;
        request.text = shareMessage;
        request.chooserTitle = SHARE_CHOOSER_TITLE;
        waitingForSheet = true;
        engine::Handle<BaseLevelComplete> self(this);
        std::filesystem::path path = screenshotPath;
        sheet->Share(std::move(request), [self, path](const sdk::ShareResult&) {
            BaseLevelComplete* screen = self.Get();
            if (screen != nullptr && screen->waitingForSheet) {
                screen->shareTaken = true;
            } else {
                // The screen stopped waiting (it was hidden, or the scene changed): the file
                // goes now that the sheet has it.
                Remove(path);
            }
        });
        // The sheet copies the file in the background: it goes only once the sheet has it
        // and the player is back in the game.
        co_await engine::WaitUntil{[this] { return shareTaken && isFocus; }};
        waitingForSheet = false;
    }
    DeleteScreenshot();
    isProcessing = false;
}

void BaseLevelComplete::DeleteScreenshot() {
    Remove(screenshotPath);
    screenshotPath.clear();
}

void BaseLevelComplete::OnDisable() {
    if (!isProcessing) {
        return;
    }
    // A screenshot the sheet may still be reading is left to the sheet's answer.
    if (waitingForSheet && !shareTaken) {
        screenshotPath.clear();
    } else {
        DeleteScreenshot();
    }
    waitingForSheet = false;
    isProcessing = false;
}

}  // namespace pigmora
