/*
 * Loads the player's achievements and lists them page by page. Open leads either to this view or
 * to the sign-in popup. OnViewShown sends the request, and its answer goes to Show, which cuts the
 * list into pages, writes the summary and calls SetUpPanel to build the rows. SetUpPanel reads
 * only the stored pages and curIndex, so it can redraw without asking the services again.
 */
#include "game/ui/AchievementsView.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/UIEvents.h"
#include "engine/ui/UIElement.h"
#include "game/core/ObjectHelpers.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/ui/LoginPopup.h"

namespace pigmora {
namespace {

// Heights are measured from the panel's centre. With ten rows to a page they run from 540 down to
// 540 - 9 * 118 = -522, so a change to either number or to PER_PAGE moves the last row.
constexpr float ROW_HEIGHT = 118.0f;
constexpr float FIRST_ROW_Y = 540.0f;

// A child that is absent or carries no UIText is skipped, so a row template may leave any of these
// texts out.
void SetText(engine::GameObject* row, const char* child, const std::string& text) {
    if (engine::GameObject* o = row->FindChild(child)) {
        if (auto* t = o->GetComponent<engine::UIText>()) {
            t->text = text;
        }
    }
}

void Place(engine::GameObject* row, size_t n) {
    if (engine::ui::UIElement* e = engine::ui::UIElement::Of(row)) {
        // Both anchors sit on the parent's centre, which makes anchoredPosition an offset from
        // there. ApplyLayout comes last so that it works from the new values.
        e->anchorMin = {0.5f, 0.5f};
        e->anchorMax = {0.5f, 0.5f};
        e->anchoredPosition = {0.0f, FIRST_ROW_Y - ROW_HEIGHT * static_cast<float>(n)};
        e->ApplyLayout();
    }
}

}  // namespace

void AchievementsView::Open() {
    if (PlayGamesConfiguration::Authenticated()) {
        engine::UIEvents::Send(SHOW_EVENT);
        return;
    }
    AnalyticsLogger::SetScreen("MainMenu", "LogIn-Achievements");
    LoginPopup::Show();
}

std::string AchievementsView::StateText(const sdk::AchievementState& a) {
    // Unlocked is tested first, so an unlocked achievement shows no step count. Otherwise the
    // steps are held within the total: 60 of 50 reads "50 / 50".
    if (a.unlocked) {
        return "Unlocked";
    }
    if (a.definition.totalSteps > 0) {
        return std::to_string(std::clamp(a.currentSteps, 0, a.definition.totalSteps)) + " / " +
               std::to_string(a.definition.totalSteps);
    }
    return "Locked";
}

void AchievementsView::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "Achievements");
    sdk::GameServices* services = ServicesManager::GameServicesService();
    if (services == nullptr) {
        // Going through Show with an empty list also removes pages and rows left from an earlier
        // visit, besides writing the message.
        Show(sdk::ServiceStatus::NOT_SIGNED_IN, {});
        return;
    }
    if (engine::UIText* summary = summaryText.Get()) {
        summary->text = "Asking the game services...";
    }
    // The request number is raised while the callback is being built, before the call itself, so
    // even an immediate answer matches. If the view is shown twice before an answer comes, the
    // first callback holds 1 while request is 2, and its list is dropped. The handle covers a view
    // that has gone by then.
    services->LoadAchievements(
        [self = engine::Handle<AchievementsView>(this), asked = ++request](
            sdk::ServiceStatus status, const std::vector<sdk::AchievementState>& list) {
            if (AchievementsView* view = self.Get(); view != nullptr && view->request == asked) {
                view->Show(status, list);
            }
        });
}

void AchievementsView::Show(sdk::ServiceStatus status,
                            const std::vector<sdk::AchievementState>& achievements) {
    std::vector<std::vector<sdk::AchievementState>> pages;
    // 23 achievements give pages of 10, 10 and 3; the min stops the last range at the end of the
    // list. An empty list gives no pages.
    for (size_t i = 0; i < achievements.size(); i += PER_PAGE) {
        pages.emplace_back(achievements.begin() + static_cast<std::ptrdiff_t>(i),
                           achievements.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(i + PER_PAGE, achievements.size())));
    }
    pageList = std::move(pages);
    // Keeps the player on the same page if it still exists: index 4 with three pages becomes 2.
    // The inner max keeps the upper bound at 0 when there are no pages. The new pages must be
    // stored first, because PageCount is read here.
    curIndex = std::clamp(curIndex, 0, std::max(0, PageCount() - 1));
    if (engine::UIText* summary = summaryText.Get()) {
        // The status decides only the summary line; the rows follow the list that came with it.
        if (status != sdk::ServiceStatus::SUCCESS) {
            summary->text = std::string("The game services did not answer (") +
                            sdk::ServiceStatusName(status) + ")";
        } else {
            const auto unlocked = std::count_if(achievements.begin(), achievements.end(),
                                                [](const auto& a) { return a.unlocked; });
            summary->text = std::to_string(unlocked) + " of " +
                            std::to_string(achievements.size()) + " unlocked";
        }
    }
    SetUpPanel();
}

void AchievementsView::SetUpPanel() {
    engine::GameObject* panel = rowPanel.Get();
    // The old rows go before any early return, so an empty result does not leave the previous page
    // standing.
    ObjectHelpers::ClearAllChildrenFromObject(panel);
    const int count = PageCount();
    SetArrows(leftArrow.Get(), rightArrow.Get(), curIndex, count);
    if (engine::UIText* header = headerText.Get()) {
        header->text = count > 0
                           ? "Page " + std::to_string(curIndex + 1) + " of " + std::to_string(count)
                           : std::string();
    }
    // This must stay ahead of the page lookup, since index 0 is not valid when there are no pages.
    if (count == 0 || panel == nullptr || achievementRow == nullptr) {
        return;
    }
    const auto& page = (*pageList)[static_cast<size_t>(curIndex)];
    for (size_t n = 0; n < page.size(); ++n) {
        const sdk::AchievementState& a = page[n];
        engine::GameObject* row = engine::Instantiate(*achievementRow, panel);
        if (row == nullptr) {
            // Gives up on the remaining rows; those already built stay.
            return;
        }
        row->SetName(a.definition.id);
        Place(row, n);
        SetText(row, "Name", a.definition.name);
        SetText(row, "Description", a.definition.description);
        SetText(row, "State", StateText(a));
        if (engine::GameObject* trophy = row->FindChild("Trophy")) {
            trophy->SetActive(a.unlocked);
        }
        if (engine::GameObject* lock = row->FindChild("Lock")) {
            lock->SetActive(!a.unlocked);
        }
        if (engine::GameObject* bar = row->FindChild("Progress")) {
            // Achievements without steps show no bar. The same flag keeps the fill code, and its
            // division by totalSteps, from running with a total of zero.
            const bool stepped = a.definition.totalSteps > 0;
            bar->SetActive(stepped);
            if (engine::GameObject* fill = bar->FindChild("Fill"); fill != nullptr && stepped) {
                // The fill spans the part of the bar the steps reached.
                const float done = a.unlocked
                                       ? 1.0f
                                       : std::clamp(static_cast<float>(a.currentSteps) /
                                                        static_cast<float>(a.definition.totalSteps),
                                                    0.0f, 1.0f);
                fill->SetActive(done > 0.0f);
                if (engine::ui::UIElement* e = engine::ui::UIElement::Of(fill)) {
                    e->anchorMin = {0.0f, 0.0f};
                    // The right anchor carries the share reached: 12 of 50 steps puts it at 0.24
                    // of the bar's width. An unlocked achievement takes the full width whatever
                    // its step count.
                    e->anchorMax = {done, 1.0f};
                    e->ApplyLayout();
                }
            }
        }
    }
}

}  // namespace pigmora
