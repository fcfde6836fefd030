#pragma once
// A player for headless plays and balance reports. It looks at the field each frame (FieldView)
// and presses suckers with touches at their screen points, through the same input path as a
// finger, so whatever it does a player could do.
//
// It looks at the blocks every other frame and at the suckers every frame; a sucker that has
// just caught or shot gets a full look at once. How it decides, at each look:
// - A sucker holding a block shoots it when the first block in its line of fire (its fall
//   reckoned over half the shot's flight) is moving and merging the two is worth it: a colour
//   the level asks for, a powered block, a WHITE block, or one block fewer on a tall field.
//   Shooting needs one frame with no finger down first, which the bot leaves when it is about
//   to shoot.
// - An idle sucker pulls while a moving block in its cone, or one about to come within its
//   reach, is worth holding: an ingredient of a colour or powered block the level asks for (a
//   powered part of a powered mixed colour most of all), or any block on a tall field; never a
//   block about to land beside its own colour.
// - A tutorial that stops the game is dismissed by a tap inside its hole; the start screen's
//   play button is tapped when it shows.
// Its own random source, seeded apart from the game's, breaks ties, so a seed gives one play.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/scene/Input.h"
#include "game/bot/FieldView.h"

namespace pigmora {

class GameControlScript;

class BotPlayer : public engine::IInputSource {
  public:
    // `fieldUntouched`: only what a level needs to run at all (the start screen's Play, a
    // tutorial's hole); the field plays by itself, the baseline the bot is measured against.
    explicit BotPlayer(uint64_t seed = 1, bool fieldUntouched = false);

    void Poll(engine::InputFrame& frame, double realtime) override;

    // What the bot did, for reports.
    int Captures() const { return captures; }
    int Shots() const { return shots; }

  private:
    struct Intent {
        bool press = false;
        bool shoot = false;
    };

    void DecideSuckers(const FieldView& view);
    // An idle sucker's pull to catch a block, or to move a falling one; true when it presses.
    bool Hold(const FieldView& view, size_t sucker, std::vector<const BlockSight*>& claimed);
    void Steer(const FieldView& view, size_t sucker, std::vector<const BlockSight*>& claimed);
    static int ShotColumn(const FieldView& view, const SuckerSight& sucker);
    int PlaceValue(const FieldView& view, int column, CubeColor color, bool powered) const;
    // `placement`: nothing moving is hit, the shot only puts the block down somewhere.
    int ShotValue(const FieldView& view, const SuckerSight& sucker, bool& placement) const;
    int HoldValue(const FieldView& view, const SuckerSight& sucker, const BlockSight& block) const;
    int MixValue(const FieldView& view, CubeColor result, bool powered, bool merged) const;
    bool Disturbs(const FieldView& view, const SuckerSight& sucker, const BlockSight* meant) const;
    bool InCone(const SuckerSight& sucker, const BlockSight& block, float reach) const;
    static bool ComingIn(const SuckerSight& sucker, const BlockSight& block);
    int LandingValue(const FieldView& view, int column, CubeColor color) const;
    int ComputeLandingValue(const FieldView& view, int column, CubeColor color) const;
    int LandingColumn(const FieldView& view, const BlockSight& block) const;
    void Touch(engine::InputFrame& frame, size_t sucker, engine::Vector2 at);
    bool TapUi(engine::InputFrame& frame, double realtime);
    // Where the next tap on the UI goes: a tutorial's hole or button, else a Play button.
    static std::optional<engine::Vector2> NextUiTap();

    std::mt19937_64 random;
    // Landing values of this frame by column and colour, worked out when first asked for.
    static constexpr int UNKNOWN = INT32_MIN;
    mutable std::array<std::array<int, 10>, FieldView::COLUMNS> landingCache{};
    // The group a block of each colour would join on top of each column, likewise.
    mutable std::array<std::array<int, 10>, FieldView::COLUMNS> groupCache{};
    // Size of the group a block of `color` joins when it comes down on top of `column`.
    int GroupOnTop(const FieldView& view, int column, CubeColor color) const;
    FieldView view;
    std::vector<Intent> intents;
    // Blocks already taken by a sucker's pull this frame; kept to reuse its storage.
    std::vector<const BlockSight*> claimed;
    std::vector<bool> wasHolding;
    std::vector<int> fingers;  // per sucker, -1 when lifted
    // Per sucker: its caught block may be shot (every finger was lifted since the catch).
    std::vector<bool> armed;
    std::vector<double> heldSince;  // per sucker: when it caught what it holds
    double now = 0.0;
    double lastTap = -1.0;
    bool tapUpPending = false;
    bool fieldUntouched = false;
    engine::Vector3 tapAt{};
    int nextFinger = 100;
    int framesSinceLook = 0;
    engine::Handle<GameControlScript> lookedAt;  // the level's controller of the last look
    int captures = 0;
    int shots = 0;
};

}  // namespace pigmora
