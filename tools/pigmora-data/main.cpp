// pigmora-data: prints the game's save and data files as JSON, and builds them from JSON.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"
#include "tools/pigmora-data/DataJson.h"
#include "tools/pigmora-data/LevelsCommand.h"

namespace {

namespace nrbf = engine::nrbf;
using pigmora::data::Json;

constexpr const char* USAGE =
    "usage: pigmora-data [--allow TYPE[,TYPE...]] dump FILE\n"
    "       pigmora-data [--allow TYPE[,TYPE...]] build FILE.json OUT\n"
    "       pigmora-data levels export OUT.json [--from FILE.ld]\n"
    "       pigmora-data levels build IN.json OUT.ld\n"
    "       pigmora-data levels check IN.json|FILE.ld\n"
    "\n"
    "  dump    print a save or data file as JSON (type names, libraries, members in order)\n"
    "  build   write the file a JSON dump describes; the result is read back before it is kept\n"
    "  levels export  the built-in level groups (or those of a level-data file) as one JSON\n"
    "                 document: groups with ids, names, unlock prices and their levels\n"
    "  levels build   the level-data file the game downloads, from such a document\n"
    "  levels check   every fault of every level; exit 1 when there is one\n"
    "  --allow also accept these record types besides the game's own\n";

// Gives back exit status 1, so a caller can report and leave in one `return`. A command line that
// fits no form ends with 2 instead, which lets scripts tell the two apart.
int Fail(const std::string& message) {
    std::cerr << "pigmora-data: " << message << "\n";
    return 1;
}

// Opens in binary mode so that the bytes arrive unaltered. Whatever `out` held is replaced, and an
// empty file counts as success with an empty vector.
bool Load(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Replaces `path` only once the whole file is written.
bool SaveAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary sits beside the target, which keeps the rename inside one folder; until then
    // an existing target is untouched.
    std::string temp = path + ".tmp";
    {
        // The inner block ends the stream's life before the rename, so the file is closed by the
        // time it takes its final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Flushing first brings a late write error, such as a full disk, into the stream's state
        // while the temporary can still be dropped. A failed open ends in the same check.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

// The allow list is the game's own record types plus the names from `--allow`. `Dump` and the
// read-back in `Build` share it, so an extra type needed to dump a file is needed again to build
// it.
nrbf::ReadOptions Options(const std::vector<std::string>& extra) {
    nrbf::ReadOptions options;
    for (const std::string& name : pigmora::data::GameRecordTypes()) {
        options.allowList.AllowGameType(name);
    }
    for (const std::string& name : extra) {
        options.allowList.AllowGameType(name);
    }
    return options;
}

int Dump(const std::string& file, const nrbf::ReadOptions& options) {
    std::vector<uint8_t> bytes;
    if (!Load(file, bytes)) {
        return Fail(file + ": cannot read the file");
    }
    // Standard output is touched only after the whole file has been read, so a refused file prints
    // an error and no partial JSON.
    auto doc = nrbf::Read(bytes, options);
    if (!doc) {
        return Fail(file + ": " + doc.GetError().Describe());
    }
    std::cout << pigmora::data::DumpJson(*doc).dump(1) << "\n";
    return std::cout.good() ? 0 : Fail("cannot write the output");
}

int Build(const std::string& input, const std::string& output, const nrbf::ReadOptions& options) {
    std::ifstream in(input);
    if (!in) {
        return Fail(input + ": cannot read the file");
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        // Parse once more with exceptions for the position of the fault.
        in.clear();
        // The first parse may have left the stream at its end with error flags set; they are
        // cleared before the seek, which does nothing on a failed stream.
        in.seekg(0);
        try {
            Json again = Json::parse(in);
        } catch (const Json::parse_error& e) {
            return Fail(input + ": offset " + std::to_string(e.byte) + ": invalid JSON");
        }
        return Fail(input + ": invalid JSON");
    }
    auto doc = pigmora::data::BuildDocument(json);
    if (!doc) {
        return Fail(input + ": " + doc.GetError());
    }
    auto bytes = nrbf::Write(*doc);
    if (!bytes) {
        return Fail(input + ": " + bytes.GetError().reason);
    }
    // What the game would refuse is not written.
    auto check = nrbf::Read(*bytes, options);
    // Only the success of this read matters: its document is dropped, and the bytes saved are
    // those `Write` produced.
    if (!check) {
        return Fail(input + ": the file built would not read back: " + check.GetError().Describe());
    }
    if (!SaveAtomically(output, *bytes)) {
        return Fail(output + ": cannot write the file");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> extra;
    // Options must come before the command and may repeat: `--allow A,B --allow C` leaves A, B and
    // C in `extra`. An `--allow` with no value stays in `args`, matches no command and ends at the
    // usage text.
    while (!args.empty() && args[0] == "--allow" && args.size() >= 2) {
        std::stringstream list(args[1]);
        for (std::string name; std::getline(list, name, ',');) {
            if (!name.empty()) {
                extra.push_back(name);
            }
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE;
        return 0;
    }
    // Handled ahead of the argument counts below, because the subcommands take differing numbers
    // of arguments; they get everything after the word `levels`.
    if (!args.empty() && args[0] == "levels") {
        return pigmora::data::RunLevelsCommand({args.begin() + 1, args.end()}, USAGE);
    }
    nrbf::ReadOptions options = Options(extra);
    if (args.size() == 2 && args[0] == "dump") {
        return Dump(args[1], options);
    }
    if (args.size() == 3 && args[0] == "build") {
        return Build(args[1], args[2], options);
    }
    std::cerr << USAGE;
    return 2;
}
