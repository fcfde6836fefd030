// Exchanges files with a real BinaryFormatter (mono): its files read into our records, our files
// read back by it, and the data tool's dump-then-build read back by it, all compared field by
// field (the C# side compares with Interop.Compare, ours with the records' operator==).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/nrbf/TestCases.h"

namespace {

namespace fs = std::filesystem;
namespace nrbf = engine::nrbf;
using namespace pigtest;

// Root of the peer's files: Pigmora.exe lies here, its output under cases/, and what the tests
// write under work/.
const fs::path PEER = INTEROP_DIR;

// A file that can't be opened gives an empty vector, not an exception, so callers that need a
// clear message check for the file first.
std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so a process started afterwards sees the whole file. The directory
// must exist already, because ofstream creates none.
void Save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs a command, returning its exit status and (merged) output.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    // popen hands the string to a shell, so a command may hold redirections of its own, and paths
    // in it must go through Quote.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> buffer;
    size_t n;
    // Drains the pipe to its end before pclose, so a command with much output can't block on a
    // full pipe.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    int status = pclose(pipe);
    // A signal death gives -1, the same as a failed popen, and so never matches an expected exit
    // status of 0, 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces and shell characters in a path literal. The path must hold no single quote of its
// own, which would end the quoting.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Covers the root type of each entry in Cases(). A case with a new root type must be added here
// too, since the rewrite test and the data tool read with this list.
nrbf::TypeAllowList TestTypes() {
    return nrbf::AllowListFor<Progress, Groups, Primitives, Collections, RewardTable>();
}

std::string TestTypeList() {
    std::string list;
    // The named local outlives the loop. If GameTypes() returns a reference, a temporary list in
    // the range expression could be gone before the first pass.
    nrbf::TypeAllowList types = TestTypes();
    for (const std::string& name : types.GameTypes()) {
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

// The general comparison. RewardTable has a plain overload below, which overload resolution
// prefers to this template, so ReadsAs needs no special case.
template <typename T>
bool Same(const T& a, const T& b) {
    return a == b;
}
bool Same(const RewardTable& a, const RewardTable& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Only i is tested against the end. The size check above is what keeps j in range, and entries
    // are compared by position.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !SameRewards(i->second, j->second)) {
            return false;
        }
    }
    return true;
}

// Checks in three stages: the bytes parse, the values match, the sharing holds. The sharing check
// runs last because it indexes into the record and relies on its having the expected shape.
template <typename T>
testing::AssertionResult ReadsAs(const std::vector<uint8_t>& bytes, const T& expected,
                                 const std::function<std::string(const T&)>& sharing = {}) {
    engine::Result<T, nrbf::ReadError> got = nrbf::ReadRecord<T>(bytes);
    if (!got) {
        return testing::AssertionFailure() << got.GetError().Describe();
    }
    if (!Same(*got, expected)) {
        return testing::AssertionFailure() << "values differ";
    }
    // An empty std::function tests false, so a case without a sharing check passes this stage. A
    // check returns an empty string when all is well.
    std::string broken = sharing ? sharing(*got) : "";
    if (!broken.empty()) {
        return testing::AssertionFailure() << broken;
    }
    return testing::AssertionSuccess();
}

// Hides the record type behind two functions, so cases of different types fit in one vector. The
// name is also the stem of the peer's file, the argument of its check command and the base of the
// test name.
struct Case {
    std::string name;
    std::function<testing::AssertionResult(const std::vector<uint8_t>&)> reads;
    std::function<engine::Result<std::vector<uint8_t>, nrbf::WriteError>()> write;
};

// Both lambdas capture by value, since they outlive this call, and they run make() afresh each
// time, so no test sees a value that another one used.
template <typename T>
Case MakeCase(std::string name, T (*make)(), std::function<std::string(const T&)> sharing = {}) {
    return Case{name,
                [make, sharing](const std::vector<uint8_t>& bytes) {
                    return ReadsAs<T>(bytes, make(), sharing);
                },
                [make] { return nrbf::WriteRecord(make()); }};
}

// Compares addresses, so two equal copies of a reward don't pass for one shared object. Challenges
// 0 and 2 must point to the same reward and challenge 1 to another.
std::string ProgressSharing(const Progress& p) {
    const auto& c = p.manager->challenges;
    auto reward = [&](size_t i) {
        return std::visit([](const auto& ch) { return ch.reward.get(); }, c[i]);
    };
    return reward(0) == reward(2) && reward(0) != reward(1) ? "" : "challenge rewards not shared";
}

// Expects one map to serve as values and defaults of the first level and as values of the second
// group's first level, while the first group's second level keeps two separate maps. The text is
// common to both levels of the first group.
std::string LevelSharing(const Groups& g) {
    const Level& l0 = g[0].levels[0];
    bool ok = l0.values == l0.defaults && l0.values == g[1].levels[0].values &&
              g[0].levels[1].values != g[0].levels[1].defaults && l0.text == g[0].levels[1].text;
    return ok ? "" : "level maps or texts not shared";
}

std::string CollectionSharing(const Collections& c) {
    // Dereferences find() unchecked, which holds because ReadsAs has already matched the table
    // against one that has this key.
    const auto& red = c.rewards.find(Color::RED)->second;
    return red[0] == red[2] ? "" : "rewards not shared";
}

const std::vector<Case>& Cases() {
    // Built on the first call, so it is ready when the suite below is instantiated during static
    // initialisation. It never changes, so pointers to its elements stay valid.
    static const std::vector<Case> cases = {
        MakeCase<Progress>("progress", MakeProgress, ProgressSharing),
        MakeCase<Progress>("progress-new", MakeNewProgress),
        MakeCase<Groups>("levels", MakeLevels, LevelSharing),
        MakeCase<Primitives>("primitives-max", MakeMaxPrimitives),
        MakeCase<Primitives>("primitives-min", MakeMinPrimitives),
        MakeCase<Collections>("collections", MakeCollections, CollectionSharing),
        MakeCase<RewardTable>("rewards", MakeRewardTable),
    };
    return cases;
}

class Interop : public testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        // A missing peer fails the test instead of skipping it. A fatal failure in SetUp also
        // keeps the test body from running, so c_ is never used while null.
        if (!fs::exists(PEER / "Pigmora.exe")) {
            GTEST_FAIL() << "no BinaryFormatter peer at " << PEER
                         << ": mono is missing (tools/install-deps installs mono-mcs and "
                            "mono-runtime)";
        }
        c_ = &Cases()[GetParam()];
        bfFile_ = PEER / "cases" / (c_->name + ".bin");
        ASSERT_TRUE(fs::exists(bfFile_)) << "the fixture did not write " << bfFile_;
        // Each case has its own directory, and each test writes other file names in it, so they
        // don't overwrite one another.
        work_ = PEER / "work" / c_->name;
        fs::create_directories(work_);
    }

    // Asks BinaryFormatter to compare `file` with the case, or with another file.
    void ExpectPeer(const std::string& args) {
        std::string out;
        // The arguments reach the shell as they are, so callers quote the paths. Exit status 0
        // means that the peer agrees, and its output explains any other result.
        int rc = RunCommand(
            std::string(MONO_PROGRAM) + " " + Quote(PEER / "Pigmora.exe") + " " + args, out);
        EXPECT_EQ(rc, 0) << out;
    }

    const Case* c_ = nullptr;
    fs::path bfFile_;
    fs::path work_;
};

TEST_P(Interop, ReadsBinaryFormatterFile) {
    EXPECT_TRUE(c_->reads(Load(bfFile_)));
}

TEST_P(Interop, BinaryFormatterReadsOurFile) {
    auto bytes = c_->write();
    ASSERT_TRUE(bytes.Ok()) << bytes.GetError().reason;
    fs::path ours = work_ / "ours.bin";
    Save(ours, *bytes);
    // Passes the case name so that the peer checks the file against that case and not against a
    // second file.
    ExpectPeer("check " + c_->name + " " + Quote(ours));
}

// The document keeps everything BinaryFormatter wrote (ids aside), so writing it again must
// give BinaryFormatter's own bytes: id order, metadata reuse, library placement, string reuse.
TEST_P(Interop, RewritesBinaryFormatterFileByteForByte) {
    std::vector<uint8_t> original = Load(bfFile_);
    nrbf::ReadOptions options{TestTypes(), {}};
    auto doc = nrbf::Read(original, options);
    ASSERT_TRUE(doc.Ok()) << doc.GetError().Describe();
    auto again = nrbf::Write(*doc);
    ASSERT_TRUE(again.Ok()) << again.GetError().reason;
    // Saved before the comparison, so the file is there to inspect when the bytes differ.
    Save(work_ / "rewritten.bin", *again);
    // Compares inside EXPECT_TRUE, so a failure prints the two sizes and not both byte vectors.
    EXPECT_TRUE(*again == original)
        << "rewritten file differs (" << again->size() << " vs " << original.size() << " bytes)";
}

TEST_P(Interop, DataToolDumpThenBuildReadsTheSameInBinaryFormatter) {
    fs::path json = work_ / "dump.json";
    fs::path built = work_ / "built.bin";
    std::string tool = std::string(PIGMORA_DATA) + " --allow '" + TestTypeList() + "' ";
    std::string out;
    // The shell writes the dump to the JSON file. Both steps are ASSERTs because each needs the
    // output of the one before.
    ASSERT_EQ(RunCommand(tool + "dump " + Quote(bfFile_) + " > " + Quote(json), out), 0) << out;
    ASSERT_EQ(RunCommand(tool + "build " + Quote(json) + " " + Quote(built), out), 0) << out;
    ExpectPeer("same " + Quote(bfFile_) + " " + Quote(built));
    EXPECT_TRUE(c_->reads(Load(built)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Interop, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = Cases()[info.param].name;
                             // gtest allows no hyphen in a test name, so "progress-new" becomes
                             // "progressnew". Names must stay distinct without their hyphens.
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace

namespace {

// The data tool's failures: a message with the offset or JSON path and the reason, and a
// non-zero exit. No BinaryFormatter needed.
TEST(DataTool, FailuresNameWhereAndWhyAndExitNonZero) {
    fs::path dir = PEER / "work" / "tool-errors";
    fs::create_directories(dir);
    auto bytes = nrbf::WriteRecord(MakeProgress());
    ASSERT_TRUE(bytes.Ok());
    // The cut falls inside the library name: its length, at offset 90, reaches past byte 100. A
    // change to what MakeProgress writes early in the file can move that offset.
    std::vector<uint8_t> truncated(bytes->begin(), bytes->begin() + 100);
    Save(dir / "truncated.bin", truncated);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it. The fault is a string where an Int32 belongs.
    std::ofstream(dir / "bad.json") << R"({"format": "pigmora-data 1", "root": 1, "objects": [
        {"id": 1, "class": "GameState", "library": "L",
         "members": [{"name": "storyLevel", "type": "Int32", "value": "three"}]}]})";
    std::ofstream(dir / "broken.json") << R"({"format": "pigmora-data 1", "root": )";
    struct Run {
        std::string args;
        // 1 is for work that failed, 2 for a command the tool doesn't know.
        int status;
        std::string message;
    };
    const Run runs[] = {
        {"dump " + Quote(dir / "truncated.bin"), 1,
         "truncated.bin: offset 90: length of library name beyond the end of the input"},
        {"dump " + Quote(dir / "missing.bin"), 1, "cannot read the file"},
        {"build " + Quote(dir / "bad.json") + " " + Quote(dir / "out.bin"), 1,
         "objects[0].members[0].value: expected an integer"},
        {"build " + Quote(dir / "broken.json") + " " + Quote(dir / "out.bin"), 1, "invalid JSON"},
        {"frobnicate", 2, "usage:"},
    };
    for (const Run& r : runs) {
        std::string out;
        EXPECT_EQ(RunCommand(std::string(PIGMORA_DATA) + " " + r.args, out), r.status) << r.args;
        EXPECT_NE(out.find(r.message), std::string::npos) << r.args << ": " << out;
    }
    // Checked after the loop, so it covers both failing builds, which name the same output file.
    EXPECT_FALSE(fs::exists(dir / "out.bin")) << "nothing is written when the build fails";
}

}  // namespace
