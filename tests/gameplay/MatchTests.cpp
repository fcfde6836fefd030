// The match pass: groups and their scores, one group per frame, the report of cleared blocks,
// and the lose height.

#include "engine/io/Log.h"
#include "game/gameplay/PointPopupController.h"
#include "game/gameplay/SoundSource.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Plays small levels on the real play field and checks which blocks clear, what they score and
// when events go out. A test loads a level, subscribes a listener that logs events in order, lets
// chosen blocks start a search, then runs frames by hand. A match takes two frames: the score
// changes in the first, the cleared blocks are reported in the next. The subscriptions point at a
// listener on the test's stack, so it has to outlive them until the event system is cleared.
struct Listener {
    std::vector<std::string> calls;
    std::vector<uint64_t> usedFrames;
    int loseHeight = 0;
    // Reads the colour from the block itself, so it relies on the block still existing when it is
    // reported, one frame after it was cleared.
    void OnUsed(engine::GameObject* o) {
        usedFrames.push_back(engine::Time::FrameCount());
        calls.push_back("used " + GetNameForColor(GameControlScript::CubeOf(o)->ColorType()));
    }
    void OnPoints(int p) { calls.push_back("points " + std::to_string(p)); }
    void OnScore(int s) { calls.push_back("score " + std::to_string(s)); }
    void OnLoseHeight() { ++loseHeight; }
    void Subscribe() {
        MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&Listener::OnUsed>(this));
        MyEventSystem::OnIncrementalPoints.Subscribe(
            IncrementalPointsAction::Of<&Listener::OnPoints>(this));
        MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&Listener::OnScore>(this));
        MyEventSystem::OnLoseHeight.Subscribe(LoseHeight::Of<&Listener::OnLoseHeight>(this));
    }
};

// Counts the score texts still showing. It looks only at direct children of the canvas and needs a
// loaded level, since the canvas is looked up by name.
int FloatingTexts() {
    engine::GameObject* canvas = engine::GameObject::Find("LevelCanvas");
    int n = 0;
    for (size_t i = 0; i < canvas->ChildCount(); ++i) {
        // A text whose time is up may still hang under the canvas while its destruction is
        // pending; it no longer counts.
        if (canvas->GetChild(i)->GetComponent<FloatingText>() != nullptr &&
            !canvas->GetChild(i)->IsDestroyPending()) {
            ++n;
        }
    }
    return n;
}

TEST_F(PlayFieldTest, GroupsAndTheirScores) {
    using Blocks = std::vector<std::tuple<int, int, const char*>>;
    struct Case {
        const char* what;
        Blocks blocks;
        // Cell of the one block allowed to start a search. Running the same layout from either end
        // shows that the group does not depend on where the search begins.
        std::pair<int, int> originator;
        // The square of the summed block values: three blues worth 1 each give 3 * 3 = 9, three
        // greens worth 2 each give 6 * 6 = 36.
        int score;    // points awarded
        int cleared;  // blocks cleared (matched and grey neighbours)
        // Extra level JSON placed right before another key, so a non-empty value must end with a
        // comma.
        const char* values = "";
    };
    const std::vector<Case> cases = {
        {"two in a row: no match", {{0, 0, "BLUE"}, {1, 0, "BLUE"}}, {0, 0}, 0, 0},
        {"an L of three", {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {0, 1, "BLUE"}}, {0, 1}, 9, 3},
        {"diagonals never join",
         {{0, 0, "BLUE"}, {1, 1, "BLUE"}, {2, 2, "BLUE"}, {3, 3, "BLUE"}},
         {1, 1},
         0,
         0},
        {"four score 16",
         {{0, 0, "RED"}, {1, 0, "RED"}, {2, 0, "RED"}, {3, 0, "RED"}},
         {3, 0},
         16,
         4},
        {"three green score 36",
         {{5, 0, "GREEN"}, {6, 0, "GREEN"}, {7, 0, "GREEN"}},
         {5, 0},
         36,
         3},
        {"white joins a blue pair and a red pair, from the left",
         {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "WHITE"}, {3, 0, "RED"}, {4, 0, "RED"}},
         {0, 0},
         49,
         5},
        {"... and from the right",
         {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "WHITE"}, {3, 0, "RED"}, {4, 0, "RED"}},
         {4, 0},
         49,
         5},
        {"blue, white, blue score 25",
         {{0, 0, "BLUE"}, {1, 0, "WHITE"}, {2, 0, "BLUE"}},
         {0, 0},
         25,
         3},
        {"two whites and a grey, from a white",
         {{0, 0, "WHITE"}, {1, 0, "WHITE"}, {2, 0, "GREY"}},
         {0, 0},
         100,
         3},
        {"a grey originator never groups",
         {{0, 0, "GREY"}, {1, 0, "GREY"}, {2, 0, "GREY"}},
         {0, 0},
         0,
         0},
        {"grey neighbours go with the group, black ones stay",
         {{0, 0, "BLUE"},
          {1, 0, "BLUE"},
          {2, 0, "BLUE"},
          {0, 1, "GREY"},
          {3, 0, "GREY"},
          {1, 1, "BLACK"},
          {4, 0, "GREY"}},
         {0, 0},
         9,
         5},
        // The walk keeps its own stack: a group as large as the field never deepens the call
        // stack.
        {"the whole field in one colour is one group",
         [] {
             // 9 columns by 20 rows make 180 blocks worth 1 each, hence 180 * 180 = 32400 points,
             // still below the level's target of 1000000.
             Blocks all;
             for (int y = 0; y < 20; ++y) {
                 for (int x = 0; x < 9; ++x) {
                     all.emplace_back(x, y, "BLUE");
                 }
             }
             return all;
         }(),
         {4, 10},
         180 * 180,
         180},
        {"a group worth nothing clears and scores nothing",
         {{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "BLUE"}},
         {0, 0},
         0,
         3,
         R"("cubeColorToValueMap": {"BLUE": 0},)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(LevelJsonWith(BlocksJson(c.blocks), c.values));
        Listener l;
        // Subscribed after Load, so nothing raised by the set-up frame gets into the log.
        l.Subscribe();
        CubeScript* origin = BlockAt(c.originator.first, c.originator.second);
        ASSERT_NE(origin, nullptr);
        origin->SetCanStartMatchChain(true);
        // The first frame finds and scores the group, the second reports its blocks.
        Frames(2);  // time stands still: blocks stay where they were placed
        EXPECT_EQ(controller->playerScore, c.score);
        int cleared = 0;
        for (auto [x, y, color] : c.blocks) {
            (void)color;
            // An empty cell means a cleared block: with time stopped, nothing can fall away from
            // its cell or into another.
            if (BlockAt(x, y) == nullptr) {
                ++cleared;
            }
        }
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(static_cast<int>(l.usedFrames.size()), c.cleared);  // greys count as cleared
        EXPECT_EQ(FloatingTexts(), c.score > 0 ? 1 : 0);
        // Only here is the originator sure to be still on the field; after a match the pointer may
        // no longer be valid.
        if (c.cleared == 0) {
            EXPECT_FALSE(origin->CanStartMatchChain());  // not searched again until it moves
        }
        // The old engine goes before the next Load builds another, and the subscriptions go before
        // the listener leaves scope.
        engine_.reset();
        MyEventSystem::ClearAll();
    }
}

// A field at rest is not searched frame after frame, yet a block that may start a search again
// is seen in the next frame, however long the field has rested.
TEST_F(PlayFieldTest, ARestingFieldIsSearchedAgainOnceABlockMayStartAGroup) {
    // Resting frames come on top of the one Load runs; 0 flags the block straight after set-up.
    for (int restingFrames : {0, 1, 30}) {
        SCOPED_TRACE(restingFrames);
        Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"}, {1, 0, "BLUE"}, {2, 0, "BLUE"}}), ""));
        Frames(restingFrames);  // starting blocks start no group of their own
        EXPECT_EQ(controller->playerScore, 0);
        ASSERT_NE(BlockAt(1, 0), nullptr);
        // The middle block starts the search, so the group has to be found in both directions.
        BlockAt(1, 0)->SetCanStartMatchChain(true);
        Frames(1);
        EXPECT_EQ(controller->playerScore, 9);
        engine_.reset();
        MyEventSystem::ClearAll();
    }
}

TEST_F(PlayFieldTest, OneGroupPerFrameEachWithItsSoundTextAndEvents) {
    Load(LevelJsonWith(BlocksJson({{0, 0, "BLUE"},
                                   {1, 0, "BLUE"},
                                   {2, 0, "BLUE"},
                                   {5, 0, "RED"},
                                   {6, 0, "RED"},
                                   {7, 0, "RED"}})));
    Listener l;
    l.Subscribe();
    auto* sound = controller->Owner()->GetComponent<SoundSource>();
    // Both groups may start in the same frame, yet only one is taken per frame.
    BlockAt(0, 0)->SetCanStartMatchChain(true);
    BlockAt(5, 0)->SetCanStartMatchChain(true);
    // Sounds are counted from here, so any played during set-up do not matter.
    int played = sound->playedCount;
    // The number of the frame about to run, in which the first group is matched.
    uint64_t first = engine::Time::FrameCount() + 1;
    Frames(1);
    EXPECT_EQ(controller->playerScore, 9);
    EXPECT_EQ(sound->playedCount - played, 1);
    EXPECT_EQ(sound->lastPlayed, "matchSound");
    EXPECT_TRUE(l.usedFrames.empty());  // reported a frame later
    Frames(1);
    EXPECT_EQ(controller->playerScore, 18);
    EXPECT_EQ(sound->playedCount - played, 2);
    EXPECT_EQ(FloatingTexts(), 2);
    // A third frame is needed for the report of the second group's blocks.
    Frames(1);
    // Points before the score; each group's blocks are reported a frame after it was cleared
    // (after that frame's match pass).
    EXPECT_EQ(l.calls, (std::vector<std::string>{"points 9", "score 9", "points 9", "score 18",
                                                 "used blue", "used blue", "used blue", "used red",
                                                 "used red", "used red"}));
    EXPECT_EQ(l.usedFrames, (std::vector<uint64_t>{first + 1, first + 1, first + 1, first + 2,
                                                   first + 2, first + 2}));
    // 1.1 seconds are 66 frames, a little more than a text's lifetime.
    Seconds(1.1);
    EXPECT_EQ(FloatingTexts(), 2);  // their second is game time: it stands still while paused
    Start();
    Seconds(1.1);
    EXPECT_EQ(FloatingTexts(), 0);
}

TEST_F(PlayFieldTest, ASettledBlockAboveTheLineRaisesLoseHeightUnlessItIsHeld) {
    Load(LevelJsonWith(BlocksJson({{0, 11, "BLUE"}, {1, 13, "RED"}, {2, 13, "BLUE"}})));
    Listener l;
    l.Subscribe();
    BlockAt(0, 11)->SetCanStartMatchChain(true);  // centre at y 5: below the line
    Frames(2);
    EXPECT_EQ(l.loseHeight, 0);
    // Row 13 has its centre at y = -6 + 13 = 7, above the line. Its neighbour has another colour,
    // so no group forms.
    BlockAt(1, 13)->SetCanStartMatchChain(true);
    CubeScript* held = BlockAt(2, 13);
    held->SetCanStartMatchChain(true);
    held->SetHeld();
    Frames(1);
    EXPECT_EQ(l.loseHeight, 1);
    Frames(1);
    EXPECT_EQ(l.loseHeight, 1);  // searched once: not again until it moves or lands
}

// Alternating colours so that the column never matches.
constexpr const char* COLUMN_LEVEL = R"({"validSpawnColors": ["BLUE", "RED"],
    "spawnInOrder": true, "spawnLocation": "CENTER", "spawnFrequency": 0.6,
    "winLoseConditions": {}})";

TEST_F(PlayFieldTest, AColumnOfThirteenStandsAndTheFourteenthLoses) {
    Load(COLUMN_LEVEL);
    Listener l;
    l.Subscribe();
    Start();
    // The field starts empty, so this counts spawned blocks only.
    while (controller->Blocks().size() < 13) {
        Frames(1);
    }
    // The value is the time between spawns; a huge one stops further blocks while the column
    // settles.
    controller->spawnFrequency = 1e9f;
    Seconds(6);
    float top = -100;
    for (engine::GameObject* o : controller->Blocks()) {
        EXPECT_TRUE(GameControlScript::CubeOf(o)->IsStopped());
        // Column 4, the middle of nine: -3.75 + 4 = 0.25.
        EXPECT_FLOAT_EQ(o->Position().x, 0.25f);
        top = std::max(top, o->Position().y);
    }
    // Thirteen blocks fill rows 0 to 12, so the top centre is at most -6 + 12 = 6. The lower bound
    // shows that they really stacked.
    EXPECT_LE(top, 6.0f);
    EXPECT_GT(top, 5.5f);
    EXPECT_EQ(l.loseHeight, 0);
    EXPECT_EQ(controller->playerScore, 0);

    // Makes one spawn due at once; the interval is still huge, so the count stops at 14.
    controller->sinceSpawn = controller->spawnFrequency;
    Seconds(3);
    EXPECT_EQ(controller->Blocks().size(), 14u);
    EXPECT_GE(l.loseHeight, 1);
}

}  // namespace
}  // namespace pigmora::test
