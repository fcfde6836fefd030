#include "game/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/tutorials/GameTutorial.h"
#include "game/tutorials/TutorialEntry.h"

namespace pigmora {
namespace {

// A shot leaves one unit in front of the sucker at about 44 units a second (its push over one
// physics step on a block of mass 1).
constexpr float SHOT_SPEED = 44.0f;
constexpr float SHOT_START = 1.0f;
constexpr float FRAME = 1.0f / 60.0f;
constexpr float GRAVITY = 9.81f;
// Two unit blocks meet when their centres are closer than this across the line of fire.
constexpr float LINE_HALF_HEIGHT = 0.8f;
// The sucker's cone: half angle in degrees, and how far it is worth pulling.
constexpr float CONE_DEGREES = 14.0f;
constexpr float HOLD_REACH = 7.5f;
constexpr float STEER_REACH = 7.5f;
// Worth acting on.
constexpr int SHOOT_AT = 4;
constexpr int HOLD_AT = 5;
// A field this tall is in danger: every block fewer counts.
constexpr int TALL = FieldView::LOSE_ROW - 3;
constexpr double TAP_SPACING = 0.25;

int Bits(CubeColor c) {
    const int v = static_cast<int>(c);
    return v >= 1 && v <= 7 ? v : 0;
}

// The colour a shot of `shot` makes of a moving `other`, as blocks collide: same colours power
// the shot, colours without a shared primary combine, others only trade (nothing merges).
struct Mix {
    CubeColor color;
    bool powered;
    bool merged;
};

std::optional<Mix> MixOf(CubeColor shot, bool shotPowered, CubeColor other, bool otherPowered) {
    const int s = Bits(shot);
    const int o = Bits(other);
    if (s == 0 || o == 0) {
        return std::nullopt;
    }
    if (s == o) {
        return Mix{shot, true, true};
    }
    if ((s & o) != 0) {
        return Mix{static_cast<CubeColor>(s | o), shotPowered, false};
    }
    return Mix{static_cast<CubeColor>(s | o), shotPowered || otherPowered, true};
}

}  // namespace

BotPlayer::BotPlayer(uint64_t seed, bool fieldUntouched)
    : random(seed ^ 0x9e3779b97f4a7c15ULL), fieldUntouched(fieldUntouched) {}

bool BotPlayer::InCone(const SuckerSight& s, const BlockSight& b, float reach) const {
    const engine::Vector2 d{b.position.x - s.position.x, b.position.y - s.position.y};
    const float along = d.x * s.direction.x + d.y * s.direction.y;
    if (along <= 0.0f || along > reach) {
        return false;
    }
    const float across = std::fabs(d.x * s.direction.y - d.y * s.direction.x);
    return std::atan2(across, along) * 180.0f / 3.14159265f < CONE_DEGREES;
}

int BotPlayer::MixValue(const FieldView& v, CubeColor result, bool powered, bool merged) const {
    const int c = static_cast<int>(result);
    int value = 0;
    if (v.needs.matches[c] > 0) {
        value += 8;
    }
    if (powered && v.needs.powered[c] > 0) {
        value += 12;
    }
    if (powered) {
        value += v.NeedsEffects() ? 10 : 3;
    }
    if (result == CubeColor::WHITE) {
        value += 2;
    }
    if (merged) {
        value += v.TallestColumn() >= TALL ? 5 : 1;
    }
    // A mixed colour the level neither asks for nor spawns rarely finds a partner.
    const bool asked = v.needs.matches[c] > 0 || v.needs.powered[c] > 0;
    const bool primary =
        result == CubeColor::BLUE || result == CubeColor::RED || result == CubeColor::YELLOW;
    if (!asked && !primary && result != CubeColor::WHITE && !powered) {
        value -= 4;
    }
    return value;
}

int BotPlayer::ShotValue(const FieldView& v, const SuckerSight& s) const {
    // The first block across the line of fire at the moment the shot reaches it.
    const BlockSight* first = nullptr;
    float nearest = 1e9f;
    for (const BlockSight& b : v.blocks) {
        const float along = (b.position.x - s.position.x) * s.direction.x +
                            (b.position.y - s.position.y) * s.direction.y;
        if (along <= 0.3f) {
            continue;
        }
        // The shot leaves a frame from now, or two when a finger must first be lifted.
        const float lead = (pressedLastFrame ? 2.0f : 1.0f) * FRAME;
        const float t = lead + std::max(0.0f, along - SHOT_START) / SHOT_SPEED;
        const float y =
            b.settled ? b.position.y : b.position.y + b.velocity.y * t - 0.5f * GRAVITY * t * t;
        if (std::fabs(y - s.position.y) < LINE_HALF_HEIGHT && along < nearest) {
            nearest = along;
            first = &b;
        }
    }
    if (first == nullptr || first->settled) {
        return 0;
    }
    auto mix = MixOf(s.heldColor, s.heldPowered, first->color, first->powered);
    if (!mix) {
        return 0;
    }
    return MixValue(v, mix->color, mix->powered, mix->merged);
}

int BotPlayer::HoldValue(const FieldView& v, const SuckerSight& s, const BlockSight& b) const {
    (void)s;
    const int c = static_cast<int>(b.color);
    int value = 0;
    if (v.needs.powered[c] > 0) {
        // Ammunition for a powered block: worth more than where it would land.
        value += 16;
    }
    // Effects are the only way to clear black blocks.
    if (v.NeedsEffects() && Bits(b.color) != 0) {
        value += 6;
    }
    // An ingredient of a mixed colour the level asks for.
    for (int m = 1; m <= 7; ++m) {
        if ((m & (m - 1)) != 0 && (Bits(b.color) & m) == Bits(b.color) && m != Bits(b.color) &&
            v.needs.matches[m] > 0) {
            value += 7;
            break;
        }
    }
    if (v.TallestColumn() >= TALL) {
        value += 6;
    }
    // Where it would land if left alone: a block about to complete a group stays free.
    const int column = FieldView::ColumnOf(b.position.x);
    const int group = v.GroupIfLanded(column, v.height[column], b.color);
    if (group >= 3) {
        value -= 8;
    } else if (group == 2) {
        value -= 3;
    }
    if (b.color == CubeColor::GREY || b.color == CubeColor::BLACK) {
        value += v.TallestColumn() >= TALL ? 2 : -10;
    }
    return value;
}

// Where a block of `color` is best put down: the group it would join, the marked blocks it
// would help clear, and how tall the column already is.
int BotPlayer::LandingValue(const FieldView& v, int column, CubeColor color) const {
    int& cached = landingCache[column][static_cast<size_t>(color) % 10];
    if (cached == UNKNOWN) {
        cached = ComputeLandingValue(v, column, color);
    }
    return cached;
}

int BotPlayer::ComputeLandingValue(const FieldView& v, int column, CubeColor color) const {
    const int row = v.height[column];
    if (row >= FieldView::LOSE_ROW - 1) {
        return -100;
    }
    int value = 0;
    const int group = v.GroupIfLanded(column, row, color);
    value += group >= 3 ? 12 + 2 * group : 4 * (group - 1);
    // Next to a marked block of its colour (or any, for WHITE).
    const std::pair<int, int> next[] = {{column - 1, row}, {column + 1, row}, {column, row - 1}};
    for (auto [c, r] : next) {
        if (c < 0 || c >= FieldView::COLUMNS || r < 0 || r >= FieldView::ROWS) {
            continue;
        }
        const FieldView::Cell& cell = v.grid[c][r];
        // A powered block the level wants cleared waits for partners of its colour.
        if (cell.filled && cell.powered && cell.color == color &&
            v.needs.powered[static_cast<int>(color)] > 0) {
            value += 8;
        }
        if (cell.filled && cell.required && (cell.color == color || color == CubeColor::WHITE)) {
            value += 6;
        }
        // Grey blocks clear beside a match, black ones only by effects.
        if (cell.filled && cell.color == CubeColor::GREY && group >= 3) {
            value += v.needs.matches[static_cast<int>(CubeColor::GREY)] > 0 ? 6 : 2;
        }
    }
    value -= row > TALL - 2 ? 3 * (row - TALL + 2) : 0;
    return value;
}

// The column a falling block will land in if left alone: its drift over the rest of its fall.
int BotPlayer::LandingColumn(const FieldView& v, const BlockSight& b) const {
    const int column = FieldView::ColumnOf(b.position.x);
    const float floorY = FieldView::ROW0_Y + static_cast<float>(v.height[column]);
    const float drop = std::max(0.0f, b.position.y - floorY);
    // Time to fall `drop` from the current vertical speed under gravity.
    const float vy = -b.velocity.y;
    const float t = (-vy + std::sqrt(vy * vy + 2.0f * GRAVITY * drop)) / GRAVITY;
    return FieldView::ColumnOf(b.position.x + b.velocity.x * std::min(t, 1.5f) * 0.6f);
}

// Whether a block worth hitting will cross this holding sucker's line of fire soon: then the
// fingers stay off the screen so that the shot can leave the moment it lines up.
bool BotPlayer::ShotSoon(const FieldView& v, const SuckerSight& s) const {
    constexpr float HORIZON = 0.35f;
    for (const BlockSight& b : v.blocks) {
        if (b.settled) {
            continue;
        }
        const float along = (b.position.x - s.position.x) * s.direction.x +
                            (b.position.y - s.position.y) * s.direction.y;
        if (along <= 0.3f) {
            continue;
        }
        auto mix = MixOf(s.heldColor, s.heldPowered, b.color, b.powered);
        if (!mix || MixValue(v, mix->color, mix->powered, mix->merged) < SHOOT_AT) {
            continue;
        }
        // Falling, its height sweeps [y(HORIZON), y(0)]; it lines up if that meets the line.
        const float now = b.position.y;
        const float later = now + b.velocity.y * HORIZON - 0.5f * GRAVITY * HORIZON * HORIZON;
        if (std::min(now, later) < s.position.y + LINE_HALF_HEIGHT &&
            std::max(now, later) > s.position.y - LINE_HALF_HEIGHT) {
            return true;
        }
    }
    return false;
}

void BotPlayer::DecideSuckers(const FieldView& v) {
    for (auto& column : landingCache) {
        column.fill(UNKNOWN);
    }
    intents.assign(v.suckers.size(), Intent{});
    holdFire = false;
    // Blocks already taken by another sucker's pull this frame.
    std::vector<const BlockSight*> claimed;
    for (size_t i = 0; i < v.suckers.size(); ++i) {
        const SuckerSight& s = v.suckers[i];
        if (s.holding) {
            if (ShotValue(v, s) >= SHOOT_AT) {
                intents[i] = {true, true};
            } else if (ShotSoon(v, s)) {
                holdFire = true;
            }
            continue;
        }
        int best = HOLD_AT - 1;
        const BlockSight* target = nullptr;
        for (const BlockSight& b : v.blocks) {
            if (b.settled || !InCone(s, b, HOLD_REACH) ||
                std::find(claimed.begin(), claimed.end(), &b) != claimed.end()) {
                continue;
            }
            const int value = HoldValue(v, s, b);
            if (value > best) {
                best = value;
                target = &b;
            }
        }
        if (target != nullptr) {
            claimed.push_back(target);
            intents[i] = {true, false};
            continue;
        }
        // Steering: a pull moves a falling block towards this sucker's wall; worth it when a
        // column on that side is a better place for it than where it is heading.
        for (const BlockSight& b : v.blocks) {
            if (b.settled || !InCone(s, b, STEER_REACH)) {
                continue;
            }
            const float gap = std::fabs(b.position.x - s.position.x);
            if (gap < 2.2f) {
                continue;  // close enough to be caught
            }
            const int heading = LandingColumn(v, b);
            const int step = s.direction.x > 0 ? -1 : 1;  // towards this wall
            int bestColumn = heading;
            int bestValue = LandingValue(v, heading, b.color) + 2;  // leaving it alone is cheap
            for (int c = heading + step; c >= 0 && c < FieldView::COLUMNS; c += step) {
                const int value = LandingValue(v, c, b.color) - std::abs(c - heading);
                if (value > bestValue) {
                    bestValue = value;
                    bestColumn = c;
                }
            }
            if (bestColumn != heading) {
                intents[i] = {true, false};
                break;
            }
        }
    }
}

void BotPlayer::Touch(engine::InputFrame& frame, size_t sucker, engine::Vector2 at) {
    engine::Touch t;
    // One finger per sucker for as long as it stays down; a lifted finger is simply gone.
    if (fingers[sucker] < 0) {
        fingers[sucker] = nextFinger++;
        t.phase = engine::TouchPhase::BEGAN;
    } else {
        t.phase = engine::TouchPhase::STATIONARY;
    }
    t.fingerId = fingers[sucker];
    t.position = at;
    frame.touches.push_back(t);
}

namespace {

// Where a player's tap would press the element at `path`: shown, interactable and not covered
// by anything in front of it.
std::optional<engine::Vector2> Pressable(const engine::GameObject* element) {
    if (element == nullptr || !engine::ui::UIQuery::IsVisible(element)) {
        return std::nullopt;
    }
    const auto* selectable = element->GetComponent<engine::ui::Selectable>();
    const auto* ui = engine::ui::UIElement::Of(element);
    if (selectable == nullptr || ui == nullptr || !selectable->Interactable()) {
        return std::nullopt;
    }
    const auto r = ui->GetScreenRect();
    const engine::Vector2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    for (const engine::GameObject* o = engine::ui::UISystem::HitTest(centre); o != nullptr;
         o = o->Parent()) {
        if (o == element) {
            return centre;
        }
    }
    return std::nullopt;
}

// The buttons that take a level from its start screen into play, most specific first: the
// power-up menu's Play covers the start screen's while it is open.
constexpr std::array<const char*, 2> PLAY_BUTTONS = {"PowerupView/Panel/PlayButton",
                                                     "StartView/Panel/PlayButton"};

// A view still sliding in or out: a player waits for it to settle, and what it offers (a
// tutorial's next step, say) appears only once it has.
bool ViewsMoving() {
    engine::ui::UILayout* layout = engine::ui::UILayout::Current();
    if (layout == nullptr) {
        return false;
    }
    for (const engine::ui::View* view : layout->Views()) {
        const auto state = view->GetState();
        if (state == engine::ui::View::State::SHOWING || state == engine::ui::View::State::HIDING) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<engine::Vector2> BotPlayer::NextUiTap() {
    // An in-level tutorial stops time until a press inside its hole, as a player gives it.
    if (const TutorialEntry* tutorial = TutorialEntry::Showing()) {
        return engine::Vector2{tutorial->highlightCenter.x, tutorial->highlightCenter.y};
    }
    if (ViewsMoving()) {
        return std::nullopt;
    }
    // A menu tutorial locks every other button and waits for its own to be pressed.
    if (GameTutorial::IsShowing()) {
        if (auto at = Pressable(GameTutorial::targetButton.Get())) {
            return at;
        }
    }
    for (const char* path : PLAY_BUTTONS) {
        if (auto at = Pressable(engine::ui::UIQuery::Find(path))) {
            return at;
        }
    }
    return std::nullopt;
}

bool BotPlayer::TapUi(engine::InputFrame& frame, double realtime) {
    // A tap is the button going down in one frame and up in the next, where it went down.
    if (tapUpPending) {
        tapUpPending = false;
        frame.mousePresent = true;
        frame.mouseUp[0] = true;
        frame.mousePosition = tapAt;
        return true;
    }
    if (realtime - lastTap < TAP_SPACING) {
        return false;
    }
    const std::optional<engine::Vector2> at = NextUiTap();
    if (!at) {
        return false;
    }
    lastTap = realtime;
    tapAt = {at->x, at->y, 0.0f};
    tapUpPending = true;
    frame.mouseDown[0] = frame.mouseHeld[0] = true;
    frame.mousePresent = true;
    frame.mousePosition = tapAt;
    return true;
}

void BotPlayer::Poll(engine::InputFrame& frame, double realtime) {
    GameControlScript* controller = PlayField::FindController();
    if (controller == nullptr) {
        return;
    }
    if (engine::Time::TimeScale() == 0.0f) {
        TapUi(frame, realtime);
        pressedLastFrame = false;
        fingers.assign(fingers.size(), -1);
        return;
    }
    if (fieldUntouched) {
        return;
    }
    view.Read(*controller);
    if (wasHolding.size() != view.suckers.size()) {
        wasHolding.assign(view.suckers.size(), false);
        fingers.assign(view.suckers.size(), -1);
    }
    for (size_t i = 0; i < view.suckers.size(); ++i) {
        if (view.suckers[i].holding && !wasHolding[i]) {
            ++captures;
        }
        wasHolding[i] = view.suckers[i].holding;
    }
    DecideSuckers(view);
    const bool wantsShot =
        std::any_of(intents.begin(), intents.end(), [](const Intent& i) { return i.shoot; });
    // A held block leaves only after a frame with no finger on the screen.
    if (wantsShot && pressedLastFrame) {
        pressedLastFrame = false;
        fingers.assign(fingers.size(), -1);
        return;
    }
    bool pressed = false;
    for (size_t i = 0; i < intents.size(); ++i) {
        // Pulls wait while a shot is on its way out or about to be, so it is not held back.
        if (!intents[i].press || ((wantsShot || holdFire) && !intents[i].shoot)) {
            fingers[i] = -1;
            continue;
        }
        Touch(frame, i, view.suckers[i].screen);
        pressed = true;
        shots += intents[i].shoot ? 1 : 0;
    }
    pressedLastFrame = pressed;
}

}  // namespace pigmora
