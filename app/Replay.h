#pragma once
// Record and replay of a run. A replay file is JSON lines: a header with the format, the seed,
// the options of the run (without its outputs and display choices) and the save files the run
// started from; then one line per frame with its real frame time, its input (touches, mouse,
// back, quit) and the script actions that ran in it. Played back, the frames run with the same
// times and the same input, so the same build gives the same event log, headless or in the
// window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "engine/scene/Input.h"

namespace engine {
class Engine;
class Script;
}  // namespace engine

namespace pigmora {

// Options a replay keeps from the recorded run: everything but outputs, display choices and
// the script (its actions are in the frames).
std::vector<std::string> ReplayableArgs(const std::vector<std::string>& args);

class ReplayRecorder {
  public:
    // The save files of the data folder, as the header keeps them; taken before the run
    // touches the folder, so a replay starts from the progress the recorded run started from.
    static nlohmann::json SnapshotFiles(const std::filesystem::path& folder);
    // Opens the file and writes the header with the snapshot of the save files.
    static engine::Result<std::unique_ptr<ReplayRecorder>> Start(
        const std::filesystem::path& path, uint32_t seed, const std::vector<std::string>& args,
        const nlohmann::json& files, engine::Engine& engine, engine::Script* script);
    ReplayRecorder() = default;
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The real time the frame about to run is given, exactly as handed to the engine.
    void SetFrameTime(double seconds) { frameTime_ = seconds; }

  private:
    void WriteFrame(const engine::InputFrame& frame);
    bool WriteLine(const std::string& line);

    std::filesystem::path path_;
    int fd_ = -1;
    nlohmann::json actions_ = nlohmann::json::array();
    double frameTime_ = 0.0;
};

struct Replay {
    uint32_t seed = 0;
    std::vector<std::string> args;
    // Save files the recorded run started from, by name.
    std::vector<std::pair<std::string, std::string>> files;
    struct Frame {
        double dt = 0.0;
        std::optional<engine::InputFrame> input;
        std::vector<std::vector<std::string>> actions;  // action name, then its arguments
    };
    std::vector<Frame> frames;
    // No recorded frames: the options alone make the run (a bot's play, which the bot repeats
    // exactly from the same seed); it ends as its options say.
    bool live = false;

    static engine::Result<Replay> Load(const std::filesystem::path& path);
    // Writes the recorded save files into the data folder the replay runs in.
    engine::Status RestoreFiles(const std::filesystem::path& dataFolder) const;
    // A replay of the bot's play of a level: it plays again from the same seed.
    static nlohmann::json BotPlayHeader(uint32_t seed, const std::vector<std::string>& args);
    // Puts the recorded input into each frame and runs the recorded actions that do not come
    // through input (UI events, dumps, screenshots, quit); answers false once the frames are
    // used up.
    void Install(engine::Engine& engine);
    bool Finished(uint64_t framesRun) const { return !live && framesRun >= frames.size(); }
};

// While a run records, a crash report names its replay file.
void NoteReplayForCrashes(const std::filesystem::path& replay,
                          const std::filesystem::path& crashes);

}  // namespace pigmora
