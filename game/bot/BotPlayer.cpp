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
// The share of a shot's flight over which a falling block's motion is reckoned.
constexpr float RECKONED_FLIGHT = 0.5f;
constexpr float GRAVITY = 9.81f;
// Two unit blocks meet when their centres are closer than this across the line of fire.
constexpr float LINE_HALF_HEIGHT = 0.8f;
// The sucker's cone: half angle in degrees, and how far it is worth pulling.
constexpr float CONE_DEGREES = 14.0f;
// tan(CONE_DEGREES): the cone test without a trigonometric call per block and sucker.
constexpr float CONE_SLOPE = 0.2493280f;
constexpr float HOLD_REACH = 6.0f;
constexpr float STEER_REACH = 7.5f;
// Worth acting on.
constexpr int SHOOT_AT = 4;
// A block in hand can be put down where it helps, so nearly any block close by is worth
// catching; only one about to complete a group, or a grey or black one, is left to fall. Where
// the level asks only for plain matches, a block that joins a pair where it falls is left too.
constexpr int HOLD_AT = -3;
constexpr int HOLD_PLAIN_AT = -1;
constexpr int PLACE_AT = 12;
// A powered block that is part of a powered mixed colour the level counts: worth holding, and
// worth making, as the one way to that colour where it does not spawn.
constexpr int POWERED_PART_HOLD = 14;
constexpr int POWERED_PART_MADE = 6;
// How far ahead a sucker reckons whether a moving block will come within its reach.
constexpr float CATCH_AHEAD = 0.1f;
// A field this tall is in danger: every block fewer counts.
constexpr int TALL = FieldView::LOSE_ROW - 3;
constexpr double TAP_SPACING = 0.25;
// The blocks are looked at every other frame: a decision holds for that long, and between looks
// only the suckers are read, whose change (a catch, a shot) is looked at at once.
constexpr int LOOK_EVERY = 2;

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

// Falling freely, well above where it will land: a pull now moves it to another column rather
// than shoving a block that slides on the stack, which only keeps it from settling.
bool Falling(const FieldView& v, const BlockSight& b) {
    const int column = FieldView::ColumnOf(b.position.x);
    const float top = FieldView::ROW0_Y + static_cast<float>(v.height[column]);
    return b.velocity.y < -1.0f && b.position.y - top > 1.2f;
}

// The level asks for what only blocks in hand make: powered blocks, mixed colours, effects.
bool Ammunition(const FieldView& v) {
    if (v.NeedsEffects()) {
        return true;
    }
    for (int c = 1; c <= 7; ++c) {
        const bool mixed = c != 1 && c != 2 && c != 4;
        if (v.needs.powered[c] > 0 || (mixed && v.needs.matches[c] > 0)) {
            return true;
        }
    }
    return false;
}

// A primary or mixed colour that is part of a mixed colour the level counts powered ones of:
// powered, it makes that colour powered in a mix.
bool PoweredPart(const FieldView& v, CubeColor color) {
    const int bits = Bits(color);
    for (int m = 1; m <= 7; ++m) {
        if ((m & (m - 1)) != 0 && bits != 0 && (bits & m) == bits && m != bits &&
            v.needs.powered[m] > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A press pulls every moving block in the cone: one that slides on the stack, not the one
// meant, would only be kept from settling.
bool BotPlayer::Disturbs(const FieldView& v, const SuckerSight& s, const BlockSight* meant) const {
    for (const BlockSight* moving : v.moving) {
        const BlockSight& b = *moving;
        if (&b != meant && !Falling(v, b) && InCone(s, b, HOLD_REACH)) {
            return true;
        }
    }
    return false;
}

BotPlayer::BotPlayer(uint64_t seed, bool fieldUntouched)
    : random(seed ^ 0x9e3779b97f4a7c15ULL), fieldUntouched(fieldUntouched) {}

bool BotPlayer::InCone(const SuckerSight& s, const BlockSight& b, float reach) const {
    const engine::Vector2 d{b.position.x - s.position.x, b.position.y - s.position.y};
    const float along = d.x * s.direction.x + d.y * s.direction.y;
    if (along <= 0.0f || along > reach) {
        return false;
    }
    const float across = std::fabs(d.x * s.direction.y - d.y * s.direction.x);
    return across < along * CONE_SLOPE;
}

// A pressed sucker takes in any moving block that comes this close, from whatever side: a
// block falling down its wall passes within reach for a few frames only.
bool BotPlayer::ComingIn(const SuckerSight& s, const BlockSight& b) {
    constexpr float CATCH = 1.15f;
    for (int step = 0; step <= 2; ++step) {
        const float t = CATCH_AHEAD * 0.5f * static_cast<float>(step);
        const float dx = b.position.x + b.velocity.x * t - s.position.x;
        const float dy = b.position.y + b.velocity.y * t - 0.5f * GRAVITY * t * t - s.position.y;
        if (dx * dx + dy * dy < CATCH * CATCH) {
            return true;
        }
    }
    return false;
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
        // A step towards a powered mixed colour the level counts.
        if (PoweredPart(v, result)) {
            value += POWERED_PART_MADE;
        }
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

// The column a shot from `s` comes down in when nothing moving crosses its line first: the one
// before the first column stacked up into the line of fire, or the far wall's; -1 when the first
// column already stands in front of the muzzle.
int BotPlayer::ShotColumn(const FieldView& v, const SuckerSight& s) {
    const int step = s.direction.x > 0 ? 1 : -1;
    const int first = step > 0 ? 0 : FieldView::COLUMNS - 1;
    // The lowest row whose blocks reach into the flying block's height.
    const int lowRow = static_cast<int>(std::ceil(s.position.y - FieldView::ROW0_Y - 0.95f));
    int last = -1;
    for (int c = first; c >= 0 && c < FieldView::COLUMNS; c += step) {
        if (v.height[c] > lowRow) {
            return last;
        }
        last = c;
    }
    return last;
}

// What putting a block down in `column` is worth; a powered block that completes a group there
// is cleared with its effect at once.
int BotPlayer::PlaceValue(const FieldView& v, int column, CubeColor color, bool powered) const {
    if (column < 0) {
        return -100;
    }
    int value = LandingValue(v, column, color);
    if (powered && GroupOnTop(v, column, color) >= 3) {
        value += v.needs.powered[static_cast<int>(color)] > 0 ? 30 : 8;
        value += v.NeedsEffects() ? 12 : 0;
    }
    return value;
}

int BotPlayer::ShotValue(const FieldView& v, const SuckerSight& s, bool& placement) const {
    placement = false;
    // The first block across the line of fire when the shot reaches it. Half the flight time
    // is reckoned: reckoning all of it missed falling blocks more often than it met them, and
    // none at all is too early for a block falling fast.
    const BlockSight* first = nullptr;
    float nearest = 1e9f;
    for (const BlockSight& b : v.blocks) {
        const float along = (b.position.x - s.position.x) * s.direction.x +
                            (b.position.y - s.position.y) * s.direction.y;
        if (along <= 0.3f) {
            continue;
        }
        const float t = RECKONED_FLIGHT * std::max(0.0f, along - SHOT_START) / SHOT_SPEED;
        const float y =
            b.settled ? b.position.y : b.position.y + b.velocity.y * t - 0.5f * GRAVITY * t * t;
        if (std::fabs(y - s.position.y) < LINE_HALF_HEIGHT && along < nearest) {
            nearest = along;
            first = &b;
        }
    }
    const int column = ShotColumn(v, s);
    if (first == nullptr || first->settled) {
        placement = true;
        return PlaceValue(v, column, s.heldColor, s.heldPowered);
    }
    auto mix = MixOf(s.heldColor, s.heldPowered, first->color, first->powered);
    if (!mix) {
        return 0;
    }
    // A block that absorbs the other flies on and comes down where the shot would have.
    int value = MixValue(v, mix->color, mix->powered, mix->merged);
    // A powered part in hand is spent on nothing less than what it is kept for.
    if (s.heldPowered && PoweredPart(v, s.heldColor) && v.needs.powered[Bits(mix->color)] == 0 &&
        !PoweredPart(v, mix->color)) {
        value -= 2 * POWERED_PART_MADE;
    }
    if (mix->merged) {
        value += std::max(0, PlaceValue(v, column, mix->color, mix->powered)) / 2;
    }
    return value;
}

int BotPlayer::HoldValue(const FieldView& v, const SuckerSight& s, const BlockSight& b) const {
    const int c = static_cast<int>(b.color);
    // Held, it can be put down where this sucker shoots; left alone it lands where it heads.
    int value = std::max(0, PlaceValue(v, ShotColumn(v, s), b.color, b.powered) -
                                LandingValue(v, LandingColumn(v, b), b.color)) /
                2;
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
            (v.needs.matches[m] > 0 || v.needs.powered[m] > 0)) {
            value += 7;
            break;
        }
    }
    // A powered part makes the mix powered: the only way to a powered mixed colour that does
    // not spawn.
    if (b.powered && PoweredPart(v, b.color)) {
        value += POWERED_PART_HOLD;
    }
    if (v.TallestColumn() >= TALL) {
        value += 6;
    }
    // Where it would land if left alone: a block about to complete a group stays free.
    const int column = FieldView::ColumnOf(b.position.x);
    const int group = GroupOnTop(v, column, b.color);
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
int BotPlayer::GroupOnTop(const FieldView& v, int column, CubeColor color) const {
    int& cached = groupCache[column][static_cast<size_t>(color) % 10];
    if (cached == UNKNOWN) {
        cached = v.GroupIfLanded(column, v.height[column], color);
    }
    return cached;
}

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
    const int group = GroupOnTop(v, column, color);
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

void BotPlayer::DecideSuckers(const FieldView& v) {
    for (auto& column : landingCache) {
        column.fill(UNKNOWN);
    }
    for (auto& column : groupCache) {
        column.fill(UNKNOWN);
    }
    intents.assign(v.suckers.size(), Intent{});
    // Blocks already taken by a sucker's pull this frame: two suckers pulling one block from
    // both walls only shake it about.
    claimed.clear();
    for (size_t i = 0; i < v.suckers.size(); ++i) {
        const SuckerSight& s = v.suckers[i];
        if (!s.holding) {
            continue;
        }
        bool placement = false;
        const int value = ShotValue(v, s, placement);
        // A block in hand waits for a place that completes a group, less choosy the longer the
        // sucker is kept from catching.
        const double held = now - heldSince[i];
        const int placeAt = held < 6.0 ? PLACE_AT : held < 12.0 ? SHOOT_AT : 0;
        if (value >= (placement ? placeAt : SHOOT_AT)) {
            intents[i] = {true, true};
        }
    }
    // A falling block that a pull sends straight to a better column is steered there; only then
    // do the idle suckers left over catch blocks, which takes longer.
    for (size_t i = 0; i < v.suckers.size(); ++i) {
        if (!v.suckers[i].holding) {
            Steer(v, i, claimed);
        }
    }
    for (size_t i = 0; i < v.suckers.size(); ++i) {
        if (!v.suckers[i].holding && !intents[i].press) {
            Hold(v, i, claimed);
        }
    }
}

bool BotPlayer::Hold(const FieldView& v, size_t i, std::vector<const BlockSight*>& claimed) {
    const SuckerSight& s = v.suckers[i];
    int best = (Ammunition(v) ? HOLD_AT : HOLD_PLAIN_AT) - 1;
    const BlockSight* target = nullptr;
    for (const BlockSight* moving : v.moving) {
        const BlockSight& b = *moving;
        if (!(InCone(s, b, HOLD_REACH) || ComingIn(s, b)) ||
            std::find(claimed.begin(), claimed.end(), &b) != claimed.end()) {
            continue;
        }
        const int value = HoldValue(v, s, b);
        if (value > best) {
            best = value;
            target = &b;
        }
    }
    if (target != nullptr && !Disturbs(v, s, target)) {
        claimed.push_back(target);
        intents[i] = {true, false};
        return true;
    }
    return false;
}

void BotPlayer::Steer(const FieldView& v, size_t i, std::vector<const BlockSight*>& claimed) {
    // A pull moves a falling block towards this sucker's wall; worth it when a column on that
    // side is a better place for it than where it is heading.
    const SuckerSight& s = v.suckers[i];
    for (const BlockSight* moving : v.moving) {
        const BlockSight& b = *moving;
        if (!InCone(s, b, STEER_REACH) || !Falling(v, b) ||
            std::find(claimed.begin(), claimed.end(), &b) != claimed.end()) {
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
        if (bestColumn != heading && !Disturbs(v, s, &b)) {
            claimed.push_back(&b);
            intents[i] = {true, false};
            break;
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
        fingers.assign(fingers.size(), -1);
        return;
    }
    if (fieldUntouched) {
        return;
    }
    // A new level starts with a full look and its suckers' state afresh, whatever the last
    // level left.
    if (lookedAt.Get() != controller) {
        lookedAt = controller;
        wasHolding.clear();
        framesSinceLook = LOOK_EVERY;
    }
    if (++framesSinceLook < LOOK_EVERY && wasHolding.size() == controller->Suckers().size()) {
        view.ReadSuckers(*controller);
        bool changed = false;
        for (size_t i = 0; i < view.suckers.size(); ++i) {
            changed =
                changed || view.suckers[i].emptied || view.suckers[i].holding != wasHolding[i];
        }
        if (!changed) {
            // Between looks the fingers that pull stay down; a shot is a single press.
            for (size_t i = 0; i < intents.size(); ++i) {
                if (intents[i].press && !intents[i].shoot) {
                    Touch(frame, i, view.suckers[i].screen);
                } else {
                    intents[i] = Intent{};
                    fingers[i] = -1;
                }
            }
            return;
        }
    }
    framesSinceLook = 0;
    view.Read(*controller);
    if (wasHolding.size() != view.suckers.size()) {
        wasHolding.assign(view.suckers.size(), false);
        armed.assign(view.suckers.size(), false);
        heldSince.assign(view.suckers.size(), realtime);
        fingers.assign(view.suckers.size(), -1);
    }
    // A caught block can be shot only once every finger has been off the screen for a frame,
    // and a sucker that has shot waits for the same before it pulls again: such a frame is
    // given as soon as one is needed.
    bool releaseNeeded = false;
    for (size_t i = 0; i < view.suckers.size(); ++i) {
        const SuckerSight& s = view.suckers[i];
        if (s.holding && !wasHolding[i]) {
            ++captures;
            armed[i] = false;
            heldSince[i] = realtime;
        }
        wasHolding[i] = s.holding;
        releaseNeeded = releaseNeeded || s.emptied || (s.holding && !armed[i]);
    }
    if (releaseNeeded) {
        fingers.assign(fingers.size(), -1);
        for (size_t i = 0; i < armed.size(); ++i) {
            armed[i] = view.suckers[i].holding;
        }
        // The suckers are free again in the next frame: it is looked at in full.
        intents.assign(intents.size(), Intent{});
        framesSinceLook = LOOK_EVERY;
        return;
    }
    now = realtime;
    DecideSuckers(view);
    for (size_t i = 0; i < intents.size(); ++i) {
        if (!intents[i].press) {
            fingers[i] = -1;
            continue;
        }
        Touch(frame, i, view.suckers[i].screen);
        shots += intents[i].shoot ? 1 : 0;
    }
}

}  // namespace pigmora
