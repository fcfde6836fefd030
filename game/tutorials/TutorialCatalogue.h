#pragma once
// The seventeen in-level tutorials. Each fixes its hole, its text and the field situation in
// which it shows; they share five rules. Every rule looks only at blocks in the field (a block
// held in a sucker is not in the field), and a rule that needs a sucker the layout does not
// have answers false (logged once), since a level file may list any tutorial on any layout.

#include <cstddef>

#include "game/core/CubeColor.h"
#include "game/tutorials/TutorialEntry.h"

namespace pigmora {

// Shows while a block is level with the side suckers (3.8 < y < 4.2).
class BandTutorial : public TutorialEntry {
  public:
    static constexpr float BAND_LOW = 3.8f;
    static constexpr float BAND_HIGH = 4.2f;
    static bool InBand(float y) { return y > BAND_LOW && y < BAND_HIGH; }
    bool ShouldTrigger(const TutorialField& field) override;

  protected:
    using TutorialEntry::TutorialEntry;
    // The sucker the rule needs, if the layout has it; a missing one is logged once.
    bool HasSucker(const TutorialField& field, size_t index);

  private:
    bool reportedMissing = false;
};

// Shows while a block that is not yellow is high in the field (6.0 < y < 6.9).
class HighBandTutorial : public BandTutorial {
  public:
    static constexpr float HIGH_LOW = 6.0f;
    static constexpr float HIGH_HIGH = 6.9f;
    bool ShouldTrigger(const TutorialField& field) override;

  protected:
    using BandTutorial::BandTutorial;
};

// Teaches grabbing with one sucker: shows while a block (of one colour, or any) is level with
// it; not needed once that sucker holds a block.
class GrabTutorial : public BandTutorial {
  public:
    bool ShouldTrigger(const TutorialField& field) override;

  protected:
    GrabTutorial(TutorialFactory::Tutorial id, engine::Vector3 highlight, std::string text,
                 size_t sucker, bool anyColor, CubeColor color);

  private:
    size_t sucker;
    bool anyColor;
    CubeColor color;
};

// Teaches mixing with the right sucker (index 3) holding a block: shows when a block of the
// target colour is level with it; not needed once a free block of the result colour exists.
class ShootTutorial : public BandTutorial {
  public:
    static constexpr size_t SUCKER = 3;
    bool ShouldTrigger(const TutorialField& field) override;

  protected:
    ShootTutorial(TutorialFactory::Tutorial id, std::string text, CubeColor target,
                  CubeColor result);

  private:
    CubeColor target;
    CubeColor result;
};

// Teaches the first shot with the left sucker (index 2) holding a block; not needed once a
// powered block exists.
class FirstShotTutorial : public BandTutorial {
  public:
    static constexpr size_t SUCKER = 2;
    bool ShouldTrigger(const TutorialField& field) override;

  protected:
    using BandTutorial::BandTutorial;
};

class BlackBlocksTutorial final : public BandTutorial {
  public:
    BlackBlocksTutorial();
};
class GreenGrabBlueTutorial final : public GrabTutorial {
  public:
    GreenGrabBlueTutorial();
};
class GreenShootYellowTutorial final : public ShootTutorial {
  public:
    GreenShootYellowTutorial();
};
class GreyBlocksTutorial final : public BandTutorial {
  public:
    GreyBlocksTutorial();
};
class InitialGrabTutorial final : public GrabTutorial {
  public:
    InitialGrabTutorial();
};
class InitialPowerupTutorial final : public FirstShotTutorial {
  public:
    InitialPowerupTutorial();
};
class InitialSuckTutorial final : public BandTutorial {
  public:
    InitialSuckTutorial();
};
class OrangeGrabRedTutorial final : public GrabTutorial {
  public:
    OrangeGrabRedTutorial();
};
class OrangeShootYellowTutorial final : public ShootTutorial {
  public:
    OrangeShootYellowTutorial();
};
class PurpleGrabBlueTutorial final : public GrabTutorial {
  public:
    PurpleGrabBlueTutorial();
};
class PurpleShootRedTutorial final : public ShootTutorial {
  public:
    PurpleShootRedTutorial();
};
class RequiredBlocksTutorial final : public BandTutorial {
  public:
    RequiredBlocksTutorial();
};
class SecondLevelTutorial final : public HighBandTutorial {
  public:
    SecondLevelTutorial();
};
class WhiteGrabRedTutorial final : public GrabTutorial {
  public:
    WhiteGrabRedTutorial();
};
class WhiteMatchAnyTutorial final : public BandTutorial {
  public:
    WhiteMatchAnyTutorial();
};
class WhitePoweredTutorial final : public BandTutorial {
  public:
    WhitePoweredTutorial();
};
class WhiteShootGreenTutorial final : public ShootTutorial {
  public:
    WhiteShootGreenTutorial();
};

}  // namespace pigmora
