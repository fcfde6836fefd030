/*
 * Turns script text into a command list sorted by time and runs it as the clock advances. Parse
 * checks each command against the action registry and stops at the first bad line, so actions must
 * be registered beforehand. RunDue then moves next_ forward through the list and looks each action
 * up again by name, so a command is taken at most once.
 */
#include "engine/scene/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/io/Files.h"

namespace engine {
namespace {
std::map<std::string, ScriptAction, std::less<>>& Registry() {
    static std::map<std::string, ScriptAction, std::less<>> registry;
    return registry;
}
}  // namespace

// The copy gives strtod the terminating zero that a string_view may lack. The whole text must be
// used up: "1.5x" stops at the x and fails, and "1e999" overflows to infinity and fails too. The
// output is written even on failure.
bool ParseFloat(std::string_view text, double& out) {
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// Unlike strtod, from_chars accepts neither leading spaces nor a plus sign. "12a" returns false
// although the output already holds 12.
bool ParseInt(std::string_view text, long long& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

void ScriptActions::Register(std::string name, ScriptAction action) {
    // Registering a name again overwrites its entry in place; map entries don't move, so pointers
    // from Find survive later registrations.
    Registry()[std::move(name)] = std::move(action);
}

const ScriptAction* ScriptActions::Find(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

std::vector<std::string> ScriptActions::Usages() {
    std::vector<std::string> out;
    for (const auto& [name, action] : Registry()) {
        out.push_back(action.usage.empty() ? name : action.usage);
    }
    return out;
}

Result<Script> Script::Parse(std::string_view text, std::string_view fileName) {
    Script script;
    script.fileName_ = std::string(fileName);
    if (text.size() > MAX_BYTES) {
        return Error{script.fileName_ + ": larger than " + std::to_string(MAX_BYTES) + " bytes"};
    }
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        return Error{script.fileName_ + ":" + std::to_string(number) + ": " + why};
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > MAX_LINE_BYTES) {
            return fail("longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
        }
        if (auto hash = line.find('#'); hash != std::string::npos) {
            // Cut before the line is split into words, so a '#' inside an argument also starts a
            // comment.
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) {
            tokens.push_back(w);
        }
        if (tokens.empty()) {
            continue;
        }
        if (tokens[0] != "at" || tokens.size() < 3) {
            return fail("expected 'at SECONDS ACTION ARGS...'");
        }
        ScriptCommand cmd;
        cmd.line = number;
        if (!ParseFloat(tokens[1], cmd.at) || cmd.at < 0) {
            return fail("'" + tokens[1] + "' is not a time in seconds");
        }
        cmd.action = tokens[2];
        cmd.args.assign(tokens.begin() + 3, tokens.end());
        const ScriptAction* action = ScriptActions::Find(cmd.action);
        if (action == nullptr) {
            return fail("unknown action '" + cmd.action + "'");
        }
        int n = static_cast<int>(cmd.args.size());
        // A negative maxArgs means there is no upper limit.
        if (n < action->minArgs || (action->maxArgs >= 0 && n > action->maxArgs)) {
            return fail("wrong number of arguments; usage: " + action->usage);
        }
        if (action->check) {
            if (auto st = action->check(cmd.args); !st) {
                return fail(st.GetError().message + "; usage: " + action->usage);
            }
        }
        script.commands_.push_back(std::move(cmd));
    }
    // Commands run in time order; lines with the same time keep their file order.
    std::stable_sort(script.commands_.begin(), script.commands_.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    return script;
}

Result<Script> Script::Load(const std::string& path) {
    auto text = ReadFile(path, MAX_BYTES);
    if (!text) {
        return Error{"Couldn't read the script: " + text.GetError().message};
    }
    return Parse(*text, path);
}

Status Script::RunDue(double realtime) {
    // The small tolerance absorbs rounding in the clock: at 1.9999999999 a command set for 2
    // already counts as due.
    while (next_ < commands_.size() && commands_[next_].at <= realtime + 1e-9) {
        // next_ moves on before the handler runs, so a command that fails is not tried again by a
        // later call.
        const ScriptCommand& cmd = commands_[next_++];
        const ScriptAction* action = ScriptActions::Find(cmd.action);
        if (action == nullptr || !action->run) {
            continue;
        }
        if (observer_) {
            observer_(cmd);
        }
        if (auto st = action->run(cmd.args); !st) {
            return Error{fileName_ + ":" + std::to_string(cmd.line) + ": " + cmd.action + ": " +
                         st.GetError().message};
        }
    }
    return {};
}

}  // namespace engine
