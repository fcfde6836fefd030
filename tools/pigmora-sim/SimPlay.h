#pragma once
// One play of one level by the bot, in this process, as the game runs a level headless: the
// level scene at the game's frame time, "LevelStart" sent, the bot pressing suckers, until the
// level ends or the play's time runs out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/scene/Input.h"

namespace pigmora::sim {

struct PlayRequest {
    // A story level number, or a special mode by type and layout name.
    int32_t storyLevel = -1;
    std::string modeType;
    std::string modeLayout;
    uint64_t seed = 1;
    // Game time after which a play that has not ended counts as timed out (Survivor runs
    // end only by stacking).
    double maxSeconds = 600.0;
    std::filesystem::path replayOut;  // empty: no replay saved
    bool idle = false;                // the field untouched (tutorials and Play still pressed)
    // Sees every frame's input as the game gets it (tests).
    std::function<void(const engine::InputFrame&)> inputObserver;
};

struct PlayResult {
    bool ended = false;  // false: timed out
    bool won = false;
    int stars = 0;
    int64_t score = 0;
    double timeUsed = 0.0;
    double timeRemaining = 0.0;
    // "win", "time" (ran out of time), "height" (stacked too high) or "timeout".
    std::string cause;
    int shots = 0;
    int captures = 0;
    std::string error;  // the level could not be started
    std::string group;  // the story group's name
};

// Once per process, before the first play: where the plays' saves go (written without the
// flushes to disk: the folder is emptied before every play), a level-data file to play instead
// of the built-in catalogue, remote configuration to apply. The process's heap then keeps
// large and freed blocks for reuse (malloc_trim(0) gives them back).
struct SimSetup {
    std::filesystem::path dataFolder;
    std::filesystem::path levelData;
    std::filesystem::path remoteConfig;
};
std::string PrepareProcess(const SimSetup& setup);

// Where a run's plays keep their saves: a folder of this process in the machine's shared
// memory (/dev/shm) when there is one, so that a play's saves, renames and the emptying of the
// folder never wait for the disk or for other work on it; `fallback` otherwise. Folders of runs
// whose process no longer runs are removed first. The caller removes the folder when done.
std::filesystem::path ScratchFolder(const std::filesystem::path& fallback);

PlayResult Play(const PlayRequest& request);

}  // namespace pigmora::sim
