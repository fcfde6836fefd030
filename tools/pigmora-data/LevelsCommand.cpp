/*
 * Carries out the three `levels` subcommands and turns their outcome into an exit code.
 * RunLevelsCommand picks the handler by the first argument and passes on the rest; a handler that
 * answers 2 gets the usage text printed for it. Export turns built-in levels or a level-data file
 * into JSON, Build turns JSON into a level-data file, and Check reports findings for either form.
 * The conversions and the judging of levels are done by the functions of LevelsFile.h.
 */
#include "tools/pigmora-data/LevelsCommand.h"

#include <iostream>
#include <span>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/progress/SaveFormat.h"
#include "tools/pigmora-data/LevelsFile.h"

namespace pigmora::data {
namespace {

// Answers 1 so that a caller can print and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "pigmora-data: " << message << "\n";
    return 1;
}

// A view without a copy: the text must live as long as the span is used.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A level-data file is binary; a document starts with '{' after any white space.
bool LooksLikeJson(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            return c == '{';
        }
    }
    // Empty or blank text counts as binary, so Check gives it to the level-data reader.
    return false;
}

engine::Result<LevelsJson> ParseDocument(const std::string& path, const std::string& text) {
    // The last argument turns exceptions off; a syntax error then shows as a discarded value.
    LevelsJson json = LevelsJson::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return engine::Error{path + ": not valid JSON"};
    }
    return json;
}

int Export(const std::vector<std::string>& args) {
    std::string out;
    std::string from;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size()) {
            // Steps over the option's value, so that it isn't taken for the output name on the
            // next turn.
            from = args[++i];
        } else if (out.empty()) {
            out = args[i];
        } else {
            return 2;
        }
    }
    if (out.empty()) {
        return 2;
    }
    LevelFactory::GroupList groups;
    if (from.empty()) {
        groups = LevelFactory::BuiltInLevelGroups();
    } else {
        auto text = engine::ReadFile(from);
        if (!text) {
            return Fail(from + ": cannot read the file: " + text.GetError().message);
        }
        auto read = LevelDataFormat::Read(Bytes(*text));
        if (!read) {
            return Fail(from + ": " + read.GetError().message);
        }
        groups = std::move(*read);
    }
    const std::string json = ExportLevels(groups).dump(2) + "\n";
    // A dash sends the JSON to standard output; a failed stream still ends in exit code 1.
    if (out == "-") {
        std::cout << json;
        return std::cout.good() ? 0 : Fail("cannot write the output");
    }
    if (auto st = engine::WriteFileAtomic(out, json); !st) {
        return Fail(out + ": cannot write the file: " + st.GetError().message);
    }
    return 0;
}

// The output is written last, after the import, the game's check, the encoding and a trial read,
// so a document that fails one of them leaves an existing output file as it was.
int Build(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return 2;
    }
    const std::string& in = args[0];
    const std::string& out = args[1];
    auto text = engine::ReadFile(in);
    if (!text) {
        return Fail(in + ": cannot read the file: " + text.GetError().message);
    }
    auto document = ParseDocument(in, *text);
    if (!document) {
        return Fail(document.GetError().message);
    }
    auto groups = ImportLevels(*document);
    if (!groups) {
        return Fail(in + ": " + groups.GetError().message);
    }
    // What the game would refuse is not written; other findings are the designer's to weigh.
    if (auto st = CheckLevelData(*groups); !st) {
        return Fail(in + ": the game would refuse these levels: " + st.GetError().message);
    }
    // Warnings don't change the exit code: a level whose second star comes with every win is still
    // built.
    for (const LevelFinding& finding : CheckLevels(*document)) {
        std::cerr << "pigmora-data: warning: " << finding.Describe() << "\n";
    }
    auto bytes = LevelDataFormat::Write(*groups);
    if (!bytes) {
        return Fail(in + ": " + bytes.GetError().message);
    }
    // Reads the fresh bytes back while they are still in memory, before the output file is
    // touched.
    if (auto back = DataFileFormat<LevelFactory::GroupList>::Read(*bytes); !back) {
        return Fail(in + ": the file built would not load in the game: " + back.GetError().message);
    }
    // The size is passed because the data is binary and may hold zero bytes, at which a plain C
    // string would end.
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto st = engine::WriteFileAtomic(out, view); !st) {
        return Fail(out + ": cannot write the file: " + st.GetError().message);
    }
    return 0;
}

// Findings go to standard output and give exit code 1. A file that can't be opened or isn't valid
// JSON is reported on standard error instead, also with 1.
int Check(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return 2;
    }
    const std::string& path = args[0];
    auto text = engine::ReadFile(path);
    if (!text) {
        return Fail(path + ": cannot read the file: " + text.GetError().message);
    }
    std::vector<LevelFinding> findings;
    if (LooksLikeJson(*text)) {
        auto document = ParseDocument(path, *text);
        if (!document) {
            return Fail(document.GetError().message);
        }
        findings = CheckLevels(*document);
    } else {
        auto groups = LevelDataFormat::Read(Bytes(*text));
        if (!groups) {
            std::cout << path << ": " << groups.GetError().message << "\n";
            return 1;
        }
        findings = CheckLevels(*groups);
    }
    for (const LevelFinding& finding : findings) {
        std::cout << path << ": " << finding.Describe() << "\n";
    }
    if (!findings.empty()) {
        std::cout << findings.size() << (findings.size() == 1 ? " fault\n" : " faults\n");
        return 1;
    }
    std::cout << path << ": no fault\n";
    return 0;
}

}  // namespace

int RunLevelsCommand(const std::vector<std::string>& args, const char* usage) {
    // Findings are this command's output; the loader's own notes would only repeat them.
    engine::Debug::SetPrintLevel(engine::LogLevel::ERROR);
    // Stays 2 when there is no subcommand or an unknown one, which leads to the usage text.
    int code = 2;
    if (!args.empty()) {
        // begin() + 1 is valid because args was just found not to be empty.
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "export") {
            code = Export(rest);
        } else if (args[0] == "build") {
            code = Build(rest);
        } else if (args[0] == "check") {
            code = Check(rest);
        }
    }
    if (code == 2) {
        std::cerr << usage;
    }
    return code;
}

}  // namespace pigmora::data
