#pragma once
// What the three result screens share: the score, the level-end gold (paid by the level where
// it ended; shown here however often a result screen is shown), and sharing a screenshot of the
// screen through the share sheet. The screenshot is written into the data folder, handed to the
// sheet, and deleted only once the sheet has taken it and the game has the focus again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "game/progress/GameState.h"

namespace pigmora {

class BaseLevelComplete : public engine::Component {
  public:
    static constexpr const char* SHARE_SUBJECT = "I challenge you to beat my score in Pigmora";
    static constexpr const char* SHARE_TEXT =
        "I challenge you to beat my score in Pigmora. Get Pigmora from the link below. "
        "\nCheers\n\n";
    static constexpr const char* SHARE_CHOOSER_TITLE = "Share your score";
    static constexpr const char* SHARE_CONTENT_TYPE = "LevelCompleteShare";
    static constexpr const char* SCREENSHOT_PREFIX = "Pigmora_screenshot_";

    engine::Handle<engine::UIText> scoreText;
    engine::Handle<engine::UIText> goldText;
    // The application has input focus (the share sheet of a phone takes it away).
    bool isFocus = true;
    std::string shareSubject;
    std::string shareMessage;
    bool isProcessing = false;
    std::string screenshotName;
    // The game's store page, appended to the share text (a setting of the layout).
    std::string storePageLink;

    void Update() override;
    // A screen hidden or destroyed mid-share drops its routine: it tidies up here.
    void OnDisable() override;

    // Sets the screen up for a result: paused, the score, the gold it earned.
    void BaseInitScreen(const GameState::LevelStats& levelStats);
    void OnShareButtonClick();
    void ShareScreenshot();
    engine::Routine ShareScreenshotRoutine();

    // The gold shown by the last BaseInitScreen.
    int32_t shownGold = 0;

  private:
    void DeleteScreenshot();

    std::filesystem::path screenshotPath;
    // The sheet has the file (or refused it).
    bool shareTaken = false;
    // The routine waits for the sheet's answer; if it stops waiting, the answer deletes the
    // file itself.
    bool waitingForSheet = false;
};

}  // namespace pigmora
