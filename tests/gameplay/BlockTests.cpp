// Blocks: the colour mixing table, the snap grid, timed clears and the teardown of a cleared
// block.

#include <sstream>

#include "engine/io/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/assets/CubeAssets.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/SoundSource.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Drives single blocks through their own calls and reads the outcome from their state, the last
// sound played and the particle count. The colour rules are kept as text: MIXING is indexed by the
// places of the shot and the hit colour in ORDER, Read turns an entry into an Expected, and the
// mixing test walks through all 49 pairs, with UsedCounter listening for counted clears. The other
// tests load a small level or an empty one, and those about falling, timed clears, teardown and
// sparkles let time run with Frames or Seconds between their checks.
struct UsedCounter {
    int count = 0;
    void OnUsed(engine::GameObject*) { ++count; }
};

// The mixing table as the rules state it: shot colour down, hit colour across.
const char* const MIXING[7][7] = {
    {"powered BLUE; hit cleared", "PURPLE; hit cleared", "PURPLE / BLUE", "GREEN; hit cleared",
     "GREEN / BLUE", "WHITE; hit cleared", "WHITE / BLUE"},
    {"PURPLE; hit cleared", "powered RED; hit cleared", "PURPLE / RED", "ORANGE; hit cleared",
     "WHITE; hit cleared", "ORANGE / RED", "WHITE / RED"},
    {"PURPLE / BLUE", "PURPLE / RED", "powered PURPLE; hit cleared", "WHITE; hit cleared",
     "WHITE / BLUE", "WHITE / RED", "WHITE / PURPLE"},
    {"GREEN; hit cleared", "ORANGE; hit cleared", "WHITE; hit cleared",
     "powered YELLOW; hit cleared", "GREEN / YELLOW", "ORANGE / YELLOW", "WHITE / YELLOW"},
    {"GREEN / BLUE", "WHITE; hit cleared", "WHITE / BLUE", "GREEN / YELLOW",
     "powered GREEN; hit cleared", "WHITE / YELLOW", "WHITE / GREEN"},
    {"WHITE; hit cleared", "ORANGE / RED", "WHITE / RED", "ORANGE / YELLOW", "WHITE / YELLOW",
     "powered ORANGE; hit cleared", "WHITE / ORANGE"},
    {"WHITE / BLUE", "WHITE / RED", "WHITE / PURPLE", "WHITE / YELLOW", "WHITE / GREEN",
     "WHITE / ORANGE", "powered WHITE; hit cleared"},
};
// Names both the rows and the columns of MIXING, so the two must change together. MIXING[0][1] is
// BLUE shot into RED: the shot turns PURPLE and the hit block is cleared.
const CubeColor ORDER[7] = {CubeColor::BLUE,   CubeColor::RED,   CubeColor::PURPLE,
                            CubeColor::YELLOW, CubeColor::GREEN, CubeColor::ORANGE,
                            CubeColor::WHITE};

struct Expected {
    bool powered = false;
    CubeColor shot{};
    bool hitCleared = false;
    // Filled in only when the hit block stays; for a cleared one the test does not compare it.
    CubeColor hit{};
    std::string sound;
};

// Entries come in three forms. "powered BLUE; hit cleared" gives a powered blue shot and the
// power-up sound, "PURPLE; hit cleared" a plain purple shot and the collide sound. "PURPLE / BLUE"
// leaves both blocks, shot purple and hit blue, with the awkward sound.
Expected Read(const std::string& entry) {
    Expected e;
    std::istringstream in(entry);
    std::string word;
    in >> word;
    if (word == "powered") {
        e.powered = true;
        in >> word;
    }
    // Words are split at blanks, so the semicolon stays on the colour: "GREEN;" both tells that
    // the hit is cleared and has to lose its last character before the lookup.
    if (word.back() == ';') {
        e.shot = *ColorFromEnumName(word.substr(0, word.size() - 1));
        e.hitCleared = true;
        e.sound = e.powered ? "powerupCreatedSound" : "cubesCollideSound";
    } else {
        e.shot = *ColorFromEnumName(word);
        in >> word >> word;  // "/" and the hit's colour
        e.hit = *ColorFromEnumName(word);
        e.sound = "awkwardCollisionSound";
    }
    return e;
}

TEST_F(PlayFieldTest, ShotsMixColoursByTheTable) {
    Load(LevelJsonWith("[]"));
    UsedCounter used;
    MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&UsedCounter::OnUsed>(&used));
    auto* sound = controller->Owner()->GetComponent<SoundSource>();
    for (int s = 0; s < 7; ++s) {
        for (int o = 0; o < 7; ++o) {
            const Expected e = Read(MIXING[s][o]);
            // The blocks stand four units apart and no frame runs inside the loops, so the direct
            // DoCollision call is the only contact between them.
            CubeScript* shot = FallingBlock(ORDER[s], {-2.75f, 2});
            CubeScript* hit = FallingBlock(ORDER[o], {1.25f, 2});
            shot->SetShot();
            shot->DoCollision(*hit);
            std::string what = std::string(ColorEnumName(ORDER[s])) + " into " +
                               std::string(ColorEnumName(ORDER[o]));
            EXPECT_FALSE(shot->shot) << what;
            EXPECT_EQ(shot->ColorType(), e.shot) << what;
            EXPECT_EQ(shot->IsPowered(), e.powered) << what;
            EXPECT_EQ(hit->used, e.hitCleared) << what;
            if (!e.hitCleared) {
                EXPECT_EQ(hit->ColorType(), e.hit) << what;
            }
            EXPECT_EQ(sound->lastPlayed, e.sound) << what;
            // Both blocks go before the next pair is put in the same places. The argument false
            // clears them without raising OnUsed, which the count after the loops relies on.
            shot->SetUsed(false);
            // A hit block that the mix has already cleared must not be cleared again: a second
            // SetUsed logs a warning.
            if (!hit->used) {
                hit->SetUsed(false);
            }
        }
    }
    // Gives events raised only in a later frame the chance to be counted too.
    Frames(3);
    EXPECT_EQ(used.count, 0);  // absorbed blocks are cleared uncounted
}

TEST_F(PlayFieldTest, ShotsIntoGreyBlackStoppedOrClearedBlocksChangeNothing) {
    Load(LevelJsonWith(BlocksJson({{4, 0, "BLUE"}})));
    auto* sound = controller->Owner()->GetComponent<SoundSource>();
    for (CubeColor odd : {CubeColor::GREY, CubeColor::BLACK}) {
        // Each odd colour takes both parts: grey runs into blue, then blue runs into grey.
        for (bool oddIsShot : {true, false}) {
            CubeScript* a = FallingBlock(oddIsShot ? odd : CubeColor::BLUE, {-2.75f, 2});
            CubeScript* b = FallingBlock(oddIsShot ? CubeColor::BLUE : odd, {1.25f, 2});
            a->DoCollision(*b);
            EXPECT_EQ(a->ColorType(), oddIsShot ? odd : CubeColor::BLUE);
            EXPECT_EQ(b->ColorType(), oddIsShot ? CubeColor::BLUE : odd);
            EXPECT_FALSE(b->used);
            EXPECT_EQ(sound->lastPlayed, "awkwardCollisionSound");
        }
    }
    // A resting block only ends the shot.
    CubeScript* resting = BlockAt(4, 0);
    // Two moving blue blocks would merge into a powered one, as the table says, so the checks
    // below hold only if this one is at rest.
    ASSERT_TRUE(resting->IsStopped());
    CubeScript* shot = FallingBlock(CubeColor::BLUE, {-2.75f, 2});
    shot->SetShot();
    // The loop above left a sound name here; without clearing it, silence could not be told from
    // the old sound.
    sound->lastPlayed.clear();
    shot->DoCollision(*resting);
    EXPECT_FALSE(shot->shot);
    EXPECT_FALSE(shot->IsPowered());
    EXPECT_FALSE(resting->used);
    EXPECT_EQ(sound->lastPlayed, "");

    // A contact with a cleared block is no mix: the block flies on, still shot.
    CubeScript* dead = FallingBlock(CubeColor::RED, {1.25f, 4});
    dead->SetUsed(false);
    // The resting block has ended the shot, so it is started again.
    shot->SetShot();
    engine::Collision2D contact;
    contact.gameObject = dead->Owner();
    // Goes in through the physics callback rather than DoCollision, with a contact made by hand
    // that names only the other object.
    shot->OnCollisionEnter2D(contact);
    EXPECT_TRUE(shot->shot);
    EXPECT_EQ(shot->ColorType(), CubeColor::BLUE);
}

TEST_F(PlayFieldTest, AbsorbingAPoweredBlockKeepsThePower) {
    Load(LevelJsonWith("[]"));
    CubeScript* shot = FallingBlock(CubeColor::RED, {-2.75f, 2});
    CubeScript* hit = FallingBlock(CubeColor::YELLOW, {1.25f, 2});
    hit->SetPowered();
    // Red into yellow gives orange and clears the hit block. Neither colour rule brings power
    // here, so it can only come from the absorbed block.
    shot->DoCollision(*hit);
    EXPECT_EQ(shot->ColorType(), CubeColor::ORANGE);
    EXPECT_TRUE(shot->IsPowered());
    EXPECT_TRUE(shot->Renderer()->showsPowerMark);
}

TEST_F(PlayFieldTest, BlocksSnapToColumnCentres) {
    Load(LevelJsonWith("[]"));
    // Column centres lie at a whole number plus 0.25, so the borders are at .75: 1.74 goes back to
    // 1.25 and 1.76 on to 2.25. The same holds left of zero, where -0.26 is 0.49 from -0.75 but
    // 0.51 from 0.25.
    const std::vector<std::pair<float, float>> cases = {
        {1.74f, 1.25f}, {1.76f, 2.25f}, {-3.75f, -3.75f}, {-3.9f, -3.75f},
        {4.25f, 4.25f}, {0.0f, 0.25f},  {-0.26f, -0.75f}, {-4.3f, -4.75f},
    };
    CubeScript* cube = FallingBlock(CubeColor::BLUE, {0, 0});
    for (auto [x, snapped] : cases) {
        cube->Owner()->SetPosition({x, 1.5f, -1});
        cube->SnapToPosition();
        EXPECT_FLOAT_EQ(cube->Owner()->Position().x, snapped) << x;
        // Snapping moves a block sideways only; its height stays as it was.
        EXPECT_FLOAT_EQ(cube->Owner()->Position().y, 1.5f) << x;
    }
}

TEST_F(PlayFieldTest, SupportIsInheritedDownAColumn) {
    Load(LevelJsonWith("[]"));
    Start();
    CubeScript* lower = FallingBlock(CubeColor::BLUE, {0.25f, -3});
    CubeScript* upper = FallingBlock(CubeColor::RED, {0.25f, -2});
    Frames(2);
    EXPECT_FALSE(lower->IsBlockedBelow());
    EXPECT_FALSE(upper->IsBlockedBelow());  // it rests on a falling block at most
    Seconds(2);
    EXPECT_TRUE(lower->IsBlockedBelow());
    EXPECT_TRUE(upper->IsBlockedBelow());
    EXPECT_TRUE(lower->IsStopped());
    EXPECT_TRUE(upper->IsStopped());
    EXPECT_TRUE(upper->HasEverLanded());
    EXPECT_FLOAT_EQ(upper->Owner()->Position().x, 0.25f);
    // The height of the bottom row. It comes out of the physics, so a small tolerance is allowed.
    EXPECT_NEAR(lower->Owner()->Position().y, -6.0f, 0.01f);
}

TEST_F(PlayFieldTest, ATimedClearTakesTheEarlierTimeAndAHoldCancelsIt) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"}, {2, 0, "RED"}, {4, 0, "YELLOW"}})));
    Start();
    struct Case {
        CubeScript* cube;
        float first, second;
    };
    CubeScript* a = BlockAt(0, 0);
    CubeScript* b = BlockAt(2, 0);
    // Both orders are tried: 2.0 then 0.5 for one block, 0.5 then 2.0 for the other. Either way
    // the block must still be there after 0.45 seconds and be cleared by 0.55.
    a->SetDying(2.0f);
    a->SetDying(0.5f);
    b->SetDying(0.5f);
    b->SetDying(2.0f);
    Seconds(0.45);
    EXPECT_FALSE(a->used);
    EXPECT_FALSE(b->used);
    Seconds(0.1);
    EXPECT_TRUE(a->used);
    EXPECT_TRUE(b->used);

    CubeScript* held = BlockAt(4, 0);
    held->SetDying(0.1f);
    held->SetHeld();
    EXPECT_FALSE(held->waitingToDie);
    EXPECT_FALSE(held->Owner()->ActiveSelf());
    // Holding has switched the object off, which alone might stop a timer. Switched on again for
    // five times the original delay, the block shows that the clear was cancelled and not just
    // paused.
    held->Owner()->SetActive(true);
    Seconds(0.5);
    EXPECT_FALSE(held->used);
}

TEST_F(PlayFieldTest, AClearedBlockIsTornDownOnceAndGoneASecondLater) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"}, {0, 1, "RED"}})));
    Start();
    CubeScript* cube = BlockAt(0, 0);
    // The handle turns false once the object is destroyed, so the end of the test can ask about it
    // without touching the raw cube pointer, which is no longer valid by then.
    engine::Handle<engine::GameObject> object(cube->Owner());
    engine::LogCapture log;
    cube->SetUsed(true);
    cube->SetUsed(true);
    EXPECT_EQ(log.Count("Redundant setUsed()"), 1u);
    Frames(1);
    // The field forgets the block within a frame, while its object lives on, hidden, to let the
    // halo fade.
    EXPECT_EQ(controller->Blocks().size(), 1u);
    EXPECT_FALSE(cube->Renderer()->visible);
    EXPECT_TRUE(cube->delayedDestroy);
    float halo = cube->Renderer()->haloColor.a;
    Frames(10);
    // The halo loses 0.03 a frame, 0.3 over ten frames. A teardown started twice would show here
    // or in the log counts below.
    EXPECT_NEAR(cube->Renderer()->haloColor.a, halo - 0.3f, 1e-4f);  // fading, nothing more
    EXPECT_EQ(cube->Owner()->GetComponent<engine::Rigidbody2D>(), nullptr);
    // The one warning is that of the second SetUsed call.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::WARNING), 1u);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);
    // The block above has lost its support and falls into the gap.
    Seconds(1.0);
    EXPECT_FALSE(object);
    // The red block from the row above is now the lowest in its column and has come down to the
    // floor.
    EXPECT_NEAR(BlockAt(0, 0)->Owner()->Position().y, -6.0f, 0.02f);
}

TEST_F(PlayFieldTest, PoweredBlocksSparkleEveryFewFramesUnlessTheFrequencyIsBad) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"}, {2, 0, "RED"}})));
    Start();
    Frames(1);  // the blocks have started (and read their frequency)
    auto* particles = controller->Owner()->GetComponent<ParticleEmitter>();
    CubeScript* good = BlockAt(0, 0);
    CubeScript* bad = BlockAt(2, 0);
    good->Empower();
    bad->Empower();
    // Written after the start, because starting reads the frequency and would replace the value.
    bad->particleFrequency = 0;
    int before = particles->emitted;
    Frames(10);
    // Ten frames at every second one make five; a sparkle from the block with frequency zero would
    // push the count above that.
    EXPECT_EQ(particles->emitted - before, 5);  // every 2nd frame, the good block only
    // Now both blocks have a bad frequency, one negative and one zero, so the count must stand
    // still.
    bad->particleFrequency = -3;
    good->particleFrequency = 0;
    before = particles->emitted;
    Frames(10);
    EXPECT_EQ(particles->emitted, before);
}

// A landed block pauses its frame work; one that a shot powers (a same-colour hit, or a mix
// with a powered block) must wake it, or it never sparkles.
TEST_F(PlayFieldTest, ABlockPoweredByAShotWakesAndSparkles) {
    struct Case {
        const char* name;
        CubeColor hit;
        bool hitPowered;
    };
    // The two ways to gain power: blue with blue makes a powered block by the table, while blue
    // with red makes plain purple, which is powered only because the red block was.
    for (const Case& c : {Case{"same colour", CubeColor::BLUE, false},
                          Case{"mixed with a powered block", CubeColor::RED, true}}) {
        SCOPED_TRACE(c.name);
        Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"}})));
        Start();
        Frames(2);  // landed and set up: its frame work is paused
        auto* particles = controller->Owner()->GetComponent<ParticleEmitter>();
        // The landed block plays the part of the shot, as it is the one whose frame work is
        // paused.
        CubeScript* shot = BlockAt(0, 0);
        ASSERT_NE(shot, nullptr);
        // With a frequency of zero the wait below would run no frames at all.
        ASSERT_GT(shot->particleFrequency, 0);
        CubeScript* hit = FallingBlock(c.hit, {2.25f, 3.0f});
        if (c.hitPowered) {
            hit->Empower();
        }
        shot->DoCollision(*hit);
        EXPECT_TRUE(shot->IsPowered());
        Frames(1);
        const int before = particles->emitted;
        Frames(4 * shot->particleFrequency);
        // Four periods have passed; asking for three sparkles leaves room for where in its period
        // the block was when counting began.
        EXPECT_GE(particles->emitted - before, 3) << "a powered block sparkles";
    }
}

}  // namespace
}  // namespace pigmora::test
