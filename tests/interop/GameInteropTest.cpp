// The game's records against a real BinaryFormatter (mono) and C# classes written from the
// record definitions (interop/*.cs): files BinaryFormatter wrote load into the game with the
// values the C# side gave them, and what the game writes loads back into those classes with
// equal values, shared objects still shared.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/io/Guid.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/Globals.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/ui/GameStatics.h"
#include "tests/progress/ProgressSamples.h"

using namespace pigmora;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using C = CubeColor;

// Root of everything exchanged with the C# side: Pigmora.exe, the files it wrote under cases, and
// the files these tests write under work.
const fs::path PEER = PROGRESS_INTEROP_DIR;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, not an
// error, so the caller checks that the file exists first.
Bytes Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The stream closes on return, so the file is complete before
// another process is started to read it.
void Save(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs the command through the shell and collects its standard output and error together, so that
// a failed check can show both. Returns the exit code, or -1 when the pipe could not be opened or
// the process did not exit normally, for instance when a signal ended it.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> buffer;
    size_t n;
    // The pipe is drained to its end before pclose waits for the process; a command with much to
    // say would otherwise block on a full pipe.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the program's path is quoted here. The arguments go to the shell as they are, so callers
// put their own quotes around paths.
std::string Peer(const std::string& args, int& status) {
    std::string out;
    status = RunCommand(
        std::string(MONO_PROGRAM) + " '" + (PEER / "Pigmora.exe").string() + "' " + args, out);
    return out;
}

// The C++ side of interop/Cases.cs Levels().
LevelFactory::GroupList Levels() {
    // These values and the C# ones have to change together, because the files of both sides are
    // compared byte for byte. Fields not set here keep their defaults and take part in that
    // comparison too.
    auto l0 = std::make_shared<LevelImpl>();
    l0->SetValidSpawnColors(std::make_shared<ColorArray>(ColorArray{C::BLUE, C::RED, C::YELLOW}));
    l0->SetStartText("Clear the marked blocks to win.");
    l0->SetSpawnLocation(LevelInterface::SpawnLocation::CENTER);
    auto c0 = std::make_shared<WinLoseConditions>();
    c0->timeLimitSeconds = 120;
    StartingBlock b0;
    // The guids are fixed because a freshly generated one could never match the C# side.
    b0.guid = *engine::Guid::Parse("01234567-89ab-cdef-0123-456789abcdef");
    b0.x = 8;
    b0.color = C::BLUE;
    b0.requiredForLevelWin = true;
    StartingBlock b1;
    b1.guid = *engine::Guid::Parse("fedcba98-7654-3210-fedc-ba9876543210");
    b1.y = 1;
    b1.color = C::RED;
    c0->startingBlocks = {b0, b1};
    l0->SetWinLoseConditions(c0);
    auto twoStar = std::make_shared<WinLoseConditions>();
    twoStar->timeUsedLimit = 30;
    l0->SetTwoStarConditions(twoStar);
    l0->AddTutorial(TutorialId::INITIAL_SUCK);

    auto l1 = std::make_shared<LevelImpl>();
    l1->SetValidSpawnColors(
        std::make_shared<ColorArray>(ColorArray{C::GREY, C::BLUE, C::RED, C::YELLOW}));
    l1->SetSpawnLocation(LevelInterface::SpawnLocation::RIGHT);
    l1->SetSpawnFrequency(1.5f);
    l1->SetSpawnInOrder(true);
    l1->SetSuckerLayout(LevelInterface::SuckerLayout::THREE_L);
    l1->SetIncreaseBlockSpawnFrequencyOverTime(true);
    auto points = MakeColorMap();
    points->emplace(C::WHITE, 10);
    l1->SetCubeColorToValueMap(points);
    l1->SetLevelId(1);
    auto c1 = std::make_shared<WinLoseConditions>();
    c1->score = 150;
    c1->timeLimitSeconds = 90;
    c1->clearLevel = true;
    c1->numMatches->emplace(C::GREY, 5);
    c1->numMatches->emplace(C::BLUE, 3);
    c1->numPoweredMatches->emplace(C::RED, 2);
    c1->numMatchesToLose->emplace(C::BLACK, 1);
    auto generator = std::make_shared<BlockGenerator>();
    generator->blockGroups.emplace_back(0, 2, ColorArray{C::BLUE, C::RED, C::YELLOW},
                                        BlockGenerationGroup::BlockPattern::BAYER,
                                        BlockGenerationGroup::RequiredPattern::FIRST_COLOR);
    generator->blockGroups.emplace_back(2, 3, ColorArray{C::GREEN, C::ORANGE},
                                        BlockGenerationGroup::BlockPattern::PYRAMID_STRIPED,
                                        BlockGenerationGroup::RequiredPattern::EVERY_OTHER);
    c1->SetBlockGenerator(generator);
    l1->SetWinLoseConditions(c1);

    auto l2 = std::make_shared<LevelImpl>();
    l2->SetValidSpawnColors(std::make_shared<ColorArray>(ColorArray{C::WHITE}));
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the c of "code" would become part of the escape before it.
    l2->SetStartText(
        "\xC3\x9Cn\xC3\xAF"
        "code \xE2\x9C\x93");
    auto c2 = std::make_shared<WinLoseConditions>();
    // The largest 32-bit signed integer, to show that the full range survives the trip.
    c2->score = 2147483647;
    l2->SetWinLoseConditions(c2);
    l2->SetLevelId(7);

    auto g0 = std::make_shared<LevelGroup>();
    g0->SetGroupName("First Steps");
    g0->SetGroupId("levelGroup0");
    g0->levels = {l0, l1};
    auto g1 = std::make_shared<LevelGroup>();
    g1->SetGroupName("Second");
    g1->SetGroupId("levelGroup1");
    g1->levels = {l2};
    return {g0, g1};
}

// A game state with almost everything at its defaults, as a counterpart to the full one: only the
// two volumes and an empty daily challenge manager are set.
std::shared_ptr<GameState> NewGame() {
    auto g = std::make_shared<GameState>();
    g->curMusicVolume = 0.4f;
    g->curGameVolume = 0.4f;
    g->dailyChallengeManager = std::make_shared<DailyChallengeManager>();
    return g;
}

struct Case {
    const char* name;
    // Our file of the case's values.
    std::function<engine::Result<Bytes>()> write;
    // A file read by the game and written again.
    std::function<engine::Result<Bytes>(const Bytes&)> readAndWrite;
};

// Turns a reader into a function that reads bytes and writes the result out again. A read error is
// passed on unchanged, so the test can report its message.
template <typename Read>
std::function<engine::Result<Bytes>(const Bytes&)> Again(Read read) {
    return [read](const Bytes& bytes) -> engine::Result<Bytes> {
        auto r = read(bytes);
        if (!r) {
            return r.GetError();
        }
        // The readers return different things, and the branch is chosen at compile time. A result
        // that can be dereferenced twice holds a pointer to a record, a group list goes to the
        // level-data writer, and what remains is a record held by value.
        if constexpr (requires { **r; }) {
            return SaveFormat::Write(**r);
        } else if constexpr (std::is_same_v<std::decay_t<decltype(*r)>, LevelFactory::GroupList>) {
            return LevelDataFormat::Write(*r);
        } else {
            return SaveFormat::Write(*r);
        }
    };
}

// Built on first use and constant from then on, since the fixture keeps pointers into it. The
// entries hold functions, not finished bytes, so the records are made inside the test body, after
// SetUp has reset the game's statics.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"gamestate", [] { return SaveFormat::Write(*test::FullGameState()); },
         Again([](const Bytes& b) { return SaveFormat::ReadGameState(b); })},
        {"gamestate-new", [] { return SaveFormat::Write(*NewGame()); },
         Again([](const Bytes& b) { return SaveFormat::ReadGameState(b); })},
        {"economy", [] { return SaveFormat::Write(*test::FullEconomyState()); },
         Again([](const Bytes& b) { return SaveFormat::ReadEconomyState(b); })},
        {"savestate",
         [] {
             SaveState s;
             s.MergeGameState(test::FullGameState(), true);
             s.MergeEconomyState(test::FullEconomyState());
             return SaveFormat::Write(s);
         },
         Again([](const Bytes& b) { return SaveFormat::ReadSaveState(b); })},
        {"leveldata", [] { return LevelDataFormat::Write(Levels()); },
         Again([](const Bytes& b) { return LevelDataFormat::Read(b); })},
    };
    return cases;
}

// The parameter is an index into Cases(). The statics are reset before and after each test, so no
// case sees what another left behind.
class GameInterop : public testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        // A missing peer is a failure, not a skip, so a machine without mono cannot pass by
        // running nothing. The fatal failure leaves SetUp here, and the test body is not run.
        if (!fs::exists(PEER / "Pigmora.exe")) {
            GTEST_FAIL() << "no BinaryFormatter peer at " << PEER
                         << ": mono is missing (tools/install-deps installs mono-mcs and "
                            "mono-runtime)";
        }
        ResetGameStatics();
        c = &Cases()[GetParam()];
        // Each case has its own directory, because they all name their output ours.bin.
        work = PEER / "work" / c->name;
        fs::create_directories(work);
    }
    void TearDown() override { ResetGameStatics(); }
    const Case* c = nullptr;
    fs::path work;
    engine::Engine engine;
};

// The game reads BinaryFormatter's file to the same values (and sharing) as its own record of
// the case: written again, the two are the same bytes.
TEST_P(GameInterop, BinaryFormatterFilesLoadIntoTheGame) {
    const fs::path theirs = PEER / "cases" / (std::string(c->name) + ".bin");
    ASSERT_TRUE(fs::exists(theirs));
    auto read = c->readAndWrite(Load(theirs));
    ASSERT_TRUE(read.Ok()) << read.GetError().message;
    auto ours = c->write();
    ASSERT_TRUE(ours.Ok()) << ours.GetError().message;
    EXPECT_TRUE(*read == *ours) << "values differ from the C# case";
}

// The opposite direction: the C# program compares the loaded file with its own values for the
// named case and answers through its exit code. Its output is shown only on failure.
TEST_P(GameInterop, TheGamesFilesLoadIntoTheCSharpClasses) {
    auto ours = c->write();
    ASSERT_TRUE(ours.Ok()) << ours.GetError().message;
    Save(work / "ours.bin", *ours);
    int status = 0;
    std::string out =
        Peer(std::string("check ") + c->name + " '" + (work / "ours.bin").string() + "'", status);
    EXPECT_EQ(status, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Records, GameInterop, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = Cases()[info.param].name;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so "gamestate-new" becomes "gamestatenew".
                             std::erase(name, '-');
                             return name;
                         });

// The whole built-in story, with generated starting blocks, as a level-data file.
TEST(InteropStory, TheBuiltInStoryLoadsIntoTheCSharpClasses) {
    if (!fs::exists(PEER / "Pigmora.exe")) {
        GTEST_FAIL() << "no BinaryFormatter peer at " << PEER << ": mono is missing";
    }
    engine::Engine engine;
    ResetGameStatics();
    LevelFactory::LoadLevels();
    // Every level is initialised before the list is written, so that the file holds the starting
    // blocks which are generated at that point.
    for (int n = 0; n < 82; ++n) {
        LevelFactory::GetLevel(n)->InitializeForGame();
    }
    auto bytes = LevelDataFormat::Write(LevelFactory::GetLevelList());
    ASSERT_TRUE(bytes.Ok());
    fs::create_directories(PEER / "work");
    Save(PEER / "work" / "story.ld", *bytes);
    int status = 0;
    std::string out = Peer("story '" + (PEER / "work" / "story.ld").string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    // The whole output has to match, down to the newline. As standard error is merged in, a stray
    // warning from the runtime would fail this as well. The 82 is the number of levels initialised
    // above.
    EXPECT_EQ(out, "10 82\n");
    ResetGameStatics();
}

// A designer's level file, as `pigmora-data levels build` writes it, read by BinaryFormatter:
// the built-in story exported, cut to two groups with a group renamed and levels dropped.
TEST(InteropStory, ALevelDataFileTheToolBuiltLoadsIntoTheCSharpClasses) {
    if (!fs::exists(PEER / "Pigmora.exe")) {
        GTEST_FAIL() << "no BinaryFormatter peer at " << PEER << ": mono is missing";
    }
    const fs::path work = PEER / "work" / "levels-build";
    // Starts from an empty directory, so that a file left by an earlier run cannot stand in for
    // one the tool failed to write.
    fs::remove_all(work);
    fs::create_directories(work);
    std::string out;
    ASSERT_EQ(RunCommand(std::string(PIGMORA_DATA) + " levels export '" +
                             (work / "story.json").string() + "'",
                         out),
              0)
        << out;
    std::ifstream in(work / "story.json");
    // With exceptions turned off, a missing or malformed file gives a discarded value. That is not
    // an object, so the check below fails before it looks up the groups.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(doc.is_object() && doc["groups"].size() >= 2);
    doc["groups"].erase(doc["groups"].begin() + 2, doc["groups"].end());
    doc["groups"][1]["groupName"] = "Sp\u00e4te Farben \u2014 try-out";
    auto& levels = doc["groups"][1]["levels"];
    // Keeps the first three levels, and index 2 below is then the last one left.
    levels.erase(levels.begin() + 3, levels.end());
    levels[2]["validSpawnColors"] = {"GREEN", "WHITE"};
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream(work / "designer.json") << doc.dump(2);
    ASSERT_EQ(RunCommand(std::string(PIGMORA_DATA) + " levels build '" +
                             (work / "designer.json").string() + "' '" +
                             (work / "designer.ld").string() + "'",
                         out),
              0)
        << out;

    // One line for each group, with its id, name and level count, then each level's id and
    // colours. A group "g" named "N" with a single level 4 of RED and BLUE would give
    // "g|N|1|4:RED,BLUE".
    std::string expected;
    for (const auto& group : doc["groups"]) {
        expected += group["groupId"].get<std::string>() + "|" +
                    group["groupName"].get<std::string>() + "|" +
                    std::to_string(group["levels"].size());
        for (const auto& level : group["levels"]) {
            expected += "|" + std::to_string(level["LevelId"].get<int>()) + ":";
            for (size_t c = 0; c < level["validSpawnColors"].size(); ++c) {
                expected += (c > 0 ? "," : "") + level["validSpawnColors"][c].get<std::string>();
            }
        }
        expected += "\n";
    }
    int status = 0;
    const std::string got = Peer("groups '" + (work / "designer.ld").string() + "'", status);
    EXPECT_EQ(status, 0) << got;
    EXPECT_EQ(got, expected);
    // The expected text comes from the same JSON document the tool was given, so this checks the
    // renamed group separately against UTF-8 bytes written out by hand, along with its three
    // remaining levels.
    EXPECT_NE(got.find("levelGroup1|Sp\xc3\xa4te Farben \xe2\x80\x94 try-out|3|"),
              std::string::npos)
        << got;
}

}  // namespace
