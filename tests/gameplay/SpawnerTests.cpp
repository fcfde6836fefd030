// The spawner and the spawn cadence: colours, columns, starting-block places, powered chance,
// the level power-up and the speed-up.

#include <cmath>

#include "engine/io/Log.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Three colours are in rotation but four blocks are spawned, so the last one has to wrap round to
// RED. Every block hangs at y 7 and z -1 whatever the location. LEFT and RIGHT pin x to the two
// ends of the range that NORMAL may pick from, -3.75 to 4.25.
TEST_F(PlayFieldTest, InOrderColoursCycleAndLocationsFixTheColumn) {
    struct Case {
        const char* location;
        float x;  // world x of the hanging block; NAN: anywhere in the field
    };
    for (const Case& c : std::vector<Case>{
             {"LEFT", -3.75f}, {"RIGHT", 4.25f}, {"CENTER", 0.25f}, {"NORMAL", NAN}}) {
        SCOPED_TRACE(c.location);
        Load(std::string(R"({"validSpawnColors": ["RED", "YELLOW", "BLUE"], "spawnInOrder": true,
            "spawnLocation": ")") +
             c.location + R"(", "winLoseConditions": {}})");
        std::vector<CubeColor> colors;
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* o = controller->cubeSpawner->Spawn(controller);
            CubeScript* cube = GameControlScript::CubeOf(o);
            colors.push_back(cube->ColorType());
            EXPECT_EQ(cube->StateName(), std::string("hanging"));
            engine::Vector3 p = o->Position();
            EXPECT_FLOAT_EQ(p.y, 7.0f);
            EXPECT_FLOAT_EQ(p.z, -1.0f);
            // NAN compares unequal even to itself, so the case without a fixed column has to be
            // told apart with isnan and is checked against the field's bounds instead.
            if (std::isnan(c.x)) {
                EXPECT_GE(p.x, -3.75f);
                EXPECT_LE(p.x, 4.25f);
            } else {
                EXPECT_NEAR(p.x, c.x, 1e-5f);
            }
        }
        EXPECT_EQ(colors, (std::vector<CubeColor>{CubeColor::RED, CubeColor::YELLOW,
                                                  CubeColor::BLUE, CubeColor::RED}));
        engine_.reset();
    }
}

// Cells are one unit apart: from (0, 0) to (8, 12) the local position moves from (-4.05, -6.175)
// to (3.95, 5.825). The parent adds (0.3, 0.175), which puts the first block at world (-3.75, -6).
// A starting block counts as landed and stopped from the outset, and it carries the guid of its
// entry in the level's conditions.
TEST_F(PlayFieldTest, StartingBlocksStandOnTheGrid) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "GREY"}, {8, 12, "WHITE"}})));
    ASSERT_EQ(controller->Blocks().size(), 2u);
    engine::GameObject* a = controller->Blocks()[0];
    engine::GameObject* b = controller->Blocks()[1];
    EXPECT_NEAR(a->LocalPosition().x, -4.05f, 1e-5f);
    EXPECT_NEAR(a->LocalPosition().y, -6.175f, 1e-5f);
    EXPECT_NEAR(b->LocalPosition().x, 3.95f, 1e-5f);
    EXPECT_NEAR(b->LocalPosition().y, 5.825f, 1e-5f);
    EXPECT_FLOAT_EQ(b->LocalPosition().z, -1.0f);
    EXPECT_NEAR(a->Position().x, -3.75f, 1e-5f);
    EXPECT_NEAR(a->Position().y, -6.0f, 1e-5f);
    CubeScript* cube = GameControlScript::CubeOf(a);
    EXPECT_EQ(cube->ColorType(), CubeColor::GREY);
    EXPECT_TRUE(cube->IsInitialBlock());
    EXPECT_TRUE(cube->IsStopped());
    EXPECT_TRUE(cube->HasEverLanded());
    EXPECT_FALSE(cube->CanStartMatchChain());
    EXPECT_EQ(cube->Guid(), Globals::currentLevel->WinLoseConditions()->startingBlocks[0].guid);
}

TEST_F(PlayFieldTest, PoweredChanceAndTheLevelPowerUpApplyToFallingBlocksOnly) {
    Load(R"({"validSpawnColors": ["RED"], "winLoseConditions": {
        "startingBlocks": [{"x": 0, "y": 0, "color": "RED"}]}})");
    auto countPowered = [&](int n) {
        int powered = 0;
        for (int i = 0; i < n; ++i) {
            powered +=
                GameControlScript::CubeOf(controller->cubeSpawner->Spawn(controller))->IsPowered();
        }
        return powered;
    };
    EXPECT_EQ(countPowered(50), 0);
    // A power-up of another kind must leave the powered chance at 0.
    MyEventSystem::TriggerLevelPowerUp(PowerUps::ID::BONUS_TIME_30);
    EXPECT_EQ(controller->cubeSpawner->poweredChance, 0);
    MyEventSystem::TriggerLevelPowerUp(PowerUps::ID::POWERED_25);
    // At one in four, 400 spawns give 100 powered blocks on average with a standard deviation of
    // about 8.7. The accepted 61 to 139 reaches more than four deviations to either side, so a
    // random run practically never falls outside it.
    int quarter = countPowered(400);
    EXPECT_GT(quarter, 60);
    EXPECT_LT(quarter, 140);
    MyEventSystem::TriggerLevelPowerUp(PowerUps::ID::POWERED_100);
    EXPECT_EQ(countPowered(50), 50);
    // The first registered block is the level's starting block, which stays unpowered even after
    // every spawned block has become powered.
    EXPECT_FALSE(GameControlScript::CubeOf(controller->Blocks()[0])->IsPowered());
}

TEST_F(PlayFieldTest, TheFirstBlockComesAfterOneIntervalAndNoneWhilePaused) {
    Load(R"({"validSpawnColors": ["RED"], "spawnFrequency": 0.5, "winLoseConditions": {}})");
    Seconds(2);
    EXPECT_TRUE(controller->Blocks().empty());  // time stands still before "LevelStart"
    Start();
    // With an interval of 0.5 s the field is still empty at 0.48 s, has one block at 0.58 s and
    // two at 1.08 s.
    Seconds(0.48);
    EXPECT_TRUE(controller->Blocks().empty());
    Seconds(0.1);
    EXPECT_EQ(controller->Blocks().size(), 1u);
    Seconds(0.5);
    EXPECT_EQ(controller->Blocks().size(), 2u);
    // A hanging block starts to fall after half its fade-in.
    CubeScript* first = Block(0);
    EXPECT_EQ(first->StateName(), std::string("hanging"));
    Seconds(1.0);
    EXPECT_EQ(first->StateName(), std::string("falling"));
    EXPECT_LT(first->Owner()->Position().y, 7.0f);
}

// Each pass sets the time since the last spawn to the full interval, so a single FixedUpdate
// spawns at once and no real waiting is needed. Only passes in which the registry grew are counted
// towards the 181.
TEST_F(PlayFieldTest, TheSpeedUpStopsJustBelowAFifthOfASecond) {
    Load(R"({"validSpawnColors": ["RED"], "increaseBlockSpawnFrequencyOverTime": true,
        "winLoseConditions": {}})");
    Start();
    int spawns = 0;
    while (spawns < 181) {
        size_t before = controller->Blocks().size();
        controller->sinceSpawn = controller->spawnFrequency;
        controller->FixedUpdate();
        spawns += controller->Blocks().size() > before;
    }
    EXPECT_NEAR(controller->spawnFrequency, 0.19f, 0.005f);
    EXPECT_LT(controller->spawnFrequency, 0.2f);
    // Once the interval is below 0.2 a further spawn must leave it exactly as it was, hence the
    // comparison without a tolerance.
    float settled = controller->spawnFrequency;
    controller->sinceSpawn = settled;
    controller->FixedUpdate();
    EXPECT_EQ(controller->spawnFrequency, settled);
}

TEST_F(PlayFieldTest, NoColourMeansNoBlockNotACrash) {
    Load(R"({"validSpawnColors": ["RED"], "winLoseConditions": {}})");
    controller->cubeSpawner->SetColors(std::make_shared<ColorArray>());
    engine::LogCapture log;
    EXPECT_EQ(controller->cubeSpawner->Spawn(controller), nullptr);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 1u);
    // A shorter list in rotation starts over instead of running past its end.
    controller->cubeSpawner->SetColors(std::make_shared<ColorArray>(ColorArray{CubeColor::BLUE}));
    controller->cubeSpawner->SetSpawnInOrder(true);
    // Position 4 lies past the end of the one-colour list, as it would after a longer list was
    // replaced in the middle of its rotation.
    controller->cubeSpawner->spawnColorPointer = 4;
    EXPECT_EQ(GameControlScript::CubeOf(controller->cubeSpawner->Spawn(controller))->ColorType(),
              CubeColor::BLUE);
}

}  // namespace
}  // namespace pigmora::test
