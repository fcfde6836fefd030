/*
 * Shows one leaderboard at a time and sends players who are not signed in to the login popup. Open
 * sends the event that brings up the view; OnViewShown and the button methods all end in Pick,
 * which stores the choice, resets the screen and asks the game services for scores. The answer
 * comes back through a callback to Show, which writes the player's line and builds the rows. Show
 * formats scores with the stored type, so an answer has to belong to the current pick.
 */
#include "game/ui/LeaderboardsView.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/UIElement.h"
#include "game/core/ObjectHelpers.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/ui/LeaderboardLevelComplete.h"
#include "game/ui/LoginPopup.h"

namespace pigmora {
namespace {

// Row n is placed at y = 300 - 92n: 300, 208, 116 and so on, down to -528 for the tenth.
constexpr float ROW_HEIGHT = 92.0f;
constexpr float FIRST_ROW_Y = 300.0f;

void SetText(engine::GameObject* row, const char* child, const std::string& text) {
    if (engine::GameObject* o = row->FindChild(child)) {
        if (auto* t = o->GetComponent<engine::UIText>()) {
            t->text = text;
        }
    }
}

std::string LayoutTitle(LevelInterface::SuckerLayout layout) {
    switch (layout) {
        case LevelInterface::SuckerLayout::EIGHT:
            return "8 suckers";
        case LevelInterface::SuckerLayout::SIX:
            return "6 suckers";
        case LevelInterface::SuckerLayout::FOUR:
            return "4 suckers";
        case LevelInterface::SuckerLayout::THREE_L:
            return "3 suckers, left";
        case LevelInterface::SuckerLayout::THREE_R:
            return "3 suckers, right";
        case LevelInterface::SuckerLayout::TWO:
            return "2 suckers";
    }
    return "";
}

}  // namespace

void LeaderboardsView::Open() {
    if (PlayGamesConfiguration::Authenticated()) {
        AnalyticsLogger::SetScreen("MainMenu", "Leaderboard");
        engine::UIEvents::Send(SHOW_EVENT);
        return;
    }
    AnalyticsLogger::SetScreen("MainMenu", "LogIn-Leaderboard");
    LoginPopup::Show();
}

std::string LeaderboardsView::FormatScore(LevelInterface::Type type, int64_t value) {
    if (type == LevelInterface::Type::TimeAttack) {
        return std::to_string(value);
    }
    const int64_t seconds = value / 1000;
    int64_t ms = value % 1000;
    std::string frac = std::to_string(ms < 0 ? -ms : ms);
    // Pads the milliseconds to three digits: 5007 splits into 5 and "7", which becomes "5.007 s".
    // The remainder is below 1000 and has one to three digits, so the pad count cannot go
    // negative.
    frac.insert(0, 3 - frac.size(), '0');
    return std::to_string(seconds) + "." + frac + " s";
}

void LeaderboardsView::OnViewShown() {
    // Picks the stored choice again, so coming back to the view keeps the board but asks for its
    // scores anew.
    Pick(type, layout);
}

void LeaderboardsView::MarkPicked() {
    // A picked button is shown at full strength, the others dimmed.
    auto mark = [](engine::GameObject* group, int picked) {
        if (group == nullptr) {
            return;
        }
        for (size_t i = 0; i < group->ChildCount(); ++i) {
            if (auto* button = group->GetChild(i)->GetComponent<engine::ui::Button>()) {
                if (auto* image = button->Owner()->GetComponent<engine::UIImage>()) {
                    image->color.a = static_cast<int>(i) == picked ? 1.0f : 0.45f;
                }
            }
        }
    };
    // The mode's index is its enum value less one, the layout's is the enum value itself, so the
    // buttons must stand in the order of the enums.
    mark(modeButtons.Get(), static_cast<int>(type) - 1);
    mark(layoutButtons.Get(), static_cast<int>(layout));
}

void LeaderboardsView::Pick(LevelInterface::Type pickedType,
                            LevelInterface::SuckerLayout pickedLayout) {
    // Stored before anything is drawn, since the marks, the title and later Show read these
    // fields.
    type = pickedType;
    layout = pickedLayout;
    MarkPicked();
    if (engine::UIText* title = boardTitle.Get()) {
        title->text = std::string(SpecialModeTitle(type)) + ", " + LayoutTitle(layout);
    }
    if (engine::UIText* best = playerBest.Get()) {
        best->text = "Asking the game services...";
    }
    // The old rows go at once, so the previous board's results do not stand under the new title
    // during the wait.
    ObjectHelpers::ClearAllChildrenFromObject(rowPanel.Get());
    auto board = LeaderboardLevelComplete::LeaderboardFor(type, layout);
    sdk::GameServices* services = ServicesManager::GameServicesService();
    if (!board || services == nullptr) {
        Show(sdk::ServiceStatus::NOT_SIGNED_IN, {});
        return;
    }
    services->LoadLeaderboardScores(
        *board, TOP_COUNT,
        [self = engine::Handle<LeaderboardsView>(this), asked = ++request](
            sdk::ServiceStatus status, const sdk::LeaderboardScores& scores) {
            // Say Survivor was request 1 and Time Attack is request 2: the late answer to 1 no
            // longer matches and is dropped, where otherwise 73500 milliseconds would be shown as
            // points. An answer for a view that is gone is dropped too.
            if (LeaderboardsView* view = self.Get(); view != nullptr && view->request == asked) {
                view->Show(status, scores);
            }
        });
}

void LeaderboardsView::Show(sdk::ServiceStatus status, const sdk::LeaderboardScores& scores) {
    engine::GameObject* panel = rowPanel.Get();
    ObjectHelpers::ClearAllChildrenFromObject(panel);
    if (engine::UIText* best = playerBest.Get()) {
        // The status is tested first, as an empty list after a failure says nothing about the
        // board itself.
        if (status != sdk::ServiceStatus::SUCCESS) {
            best->text = std::string("The game services did not answer (") +
                         sdk::ServiceStatusName(status) + ")";
        } else if (scores.player) {
            best->text = "Your best: " + FormatScore(type, scores.player->score) + ", rank " +
                         std::to_string(scores.player->rank);
        } else if (scores.top.empty()) {
            best->text = "Nobody has a result on this board yet";
        } else {
            best->text = "No result of yours on this board yet";
        }
    }
    // The player's line is already written by now, so it appears even when no rows can be built.
    if (panel == nullptr || leaderboardRow == nullptr || status != sdk::ServiceStatus::SUCCESS) {
        return;
    }
    for (size_t n = 0; n < scores.top.size(); ++n) {
        const sdk::LeaderboardEntry& e = scores.top[n];
        engine::GameObject* row = engine::Instantiate(*leaderboardRow, panel);
        if (row == nullptr) {
            return;
        }
        row->SetName("Rank" + std::to_string(e.rank));
        if (engine::ui::UIElement* el = engine::ui::UIElement::Of(row)) {
            el->anchorMin = {0.5f, 0.5f};
            el->anchorMax = {0.5f, 0.5f};
            el->anchoredPosition = {0.0f, FIRST_ROW_Y - ROW_HEIGHT * static_cast<float>(n)};
            el->ApplyLayout();
        }
        SetText(row, "Rank", std::to_string(e.rank));
        SetText(row, "Name", e.playerName.empty() ? std::string("(no name)") : e.playerName);
        SetText(row, "Score", FormatScore(type, e.score));
        if (engine::GameObject* mine = row->FindChild("Mine")) {
            mine->SetActive(e.isLocalPlayer);
        }
    }
}

}  // namespace pigmora
