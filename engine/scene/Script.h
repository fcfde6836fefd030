#pragma once
// Scripts that drive a run: one command per line, `at SECONDS ACTION ARGS...`, SECONDS in
// unscaled time (so a script runs on while the game is paused). '#' starts a comment. Actions
// are registered by name with an argument check (run when the file is read, so a bad line is
// reported with its line number before the run starts) and a handler (run in the first frame
// at or after its time, in file order). A handler that fails stops the run with its message.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Result.h"

namespace engine {

using ScriptArgs = std::vector<std::string>;

struct ScriptAction {
    int minArgs = 0;
    int maxArgs = 0;
    std::string usage;  // e.g. "touch X Y [HOLD_SECONDS]"
    // Optional extra check of the arguments at load time.
    std::function<Status(const ScriptArgs&)> check;
    std::function<Status(const ScriptArgs&)> run;
};

class ScriptActions {
  public:
    static void Register(std::string name, ScriptAction action);
    static const ScriptAction* Find(std::string_view name);
    static std::vector<std::string> Usages();
};

struct ScriptCommand {
    int line = 0;
    double at = 0.0;
    std::string action;
    ScriptArgs args;
};

class Script {
  public:
    // A script of thousands of commands is a few hundred kilobytes; the limits keep a device
    // or a runaway generator from being read whole.
    static constexpr size_t MAX_BYTES = 1u << 20;
    static constexpr size_t MAX_LINE_BYTES = 4096;

    // Reads a script; errors name the line number (a text over MAX_BYTES is refused whole).
    static Result<Script> Parse(std::string_view text, std::string_view fileName = "script");
    static Result<Script> Load(const std::string& path);

    // Runs every command that is due at `realtime`; returns the first failure.
    Status RunDue(double realtime);
    bool Finished() const { return next_ >= commands_.size(); }
    // Told of every command just before it runs (a recorder keeps them by frame).
    void SetObserver(std::function<void(const ScriptCommand&)> observer) {
        observer_ = std::move(observer);
    }
    const std::vector<ScriptCommand>& Commands() const { return commands_; }

  private:
    std::string fileName_;
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    std::function<void(const ScriptCommand&)> observer_;
};

// Number parsing shared by action checks.
bool ParseFloat(std::string_view text, double& out);
bool ParseInt(std::string_view text, long long& out);

}  // namespace engine
