#include "game/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Time.h"
#include "engine/ui/UIQuery.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"

namespace pigmora {
namespace {

// A shot leaves the sucker at about 45 units a second (its push over one physics step).
constexpr float SHOT_SPEED = 45.0f;
constexpr float GRAVITY = 9.81f;
// Two unit blocks meet when their centres are closer than this across the line of fire.
constexpr float LINE_HALF_HEIGHT = 0.8f;
// The sucker's cone: half angle in degrees, and how far it is worth pulling.
constexpr float CONE_DEGREES = 14.0f;
constexpr float CONE_REACH = 7.5f;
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

BotPlayer::BotPlayer(uint64_t seed) : random(seed ^ 0x9e3779b97f4a7c15ULL) {}

bool BotPlayer::InCone(const SuckerSight& s, const BlockSight& b) const {
    const engine::Vector2 d{b.position.x - s.position.x, b.position.y - s.position.y};
    const float along = d.x * s.direction.x + d.y * s.direction.y;
    if (along <= 0.0f || along > CONE_REACH) {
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
        value += 3;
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
        const float t = along / SHOT_SPEED;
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
        value += 10;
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

void BotPlayer::DecideSuckers(const FieldView& v) {
    intents.assign(v.suckers.size(), Intent{});
    // Blocks already taken by another sucker's pull this frame.
    std::vector<const BlockSight*> claimed;
    for (size_t i = 0; i < v.suckers.size(); ++i) {
        const SuckerSight& s = v.suckers[i];
        if (s.holding) {
            if (ShotValue(v, s) >= SHOOT_AT) {
                intents[i] = {true, true};
            }
            continue;
        }
        int best = HOLD_AT - 1;
        const BlockSight* target = nullptr;
        for (const BlockSight& b : v.blocks) {
            if (b.settled || !InCone(s, b) ||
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

bool BotPlayer::TapUi(engine::InputFrame& frame, double realtime) {
    if (realtime - lastTap < TAP_SPACING) {
        return false;
    }
    engine::Vector2 centre{};
    if (engine::ui::UIQuery::CheckClickable("StartView/Panel/PlayButton", centre)) {
        lastTap = realtime;
        frame.mouseDown[0] = frame.mouseHeld[0] = true;
        frame.mousePresent = true;
        frame.mousePosition = {centre.x, centre.y, 0.0f};
        return true;
    }
    return false;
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
        // Pulls wait while a shot is on its way out, so the shot is not held back.
        if (!intents[i].press || (wantsShot && !intents[i].shoot)) {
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
