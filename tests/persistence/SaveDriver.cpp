// The game's saving, in a loop, for the kill tests: with the data folder given, loads the
// progress as a start does, then again and again counts a start of a story level (a full
// progress save) and earns one gold (an economy save), writing "ATTEMPTS GOLD" on standard
// output after each pair has been saved. Runs until it is killed (or for COUNT rounds).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelFactory.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: save-driver DATA_DIR [COUNT]\n");
        return 2;
    }
    engine::DataFolder::SetPath(argv[1]);
    engine::Debug::SetMuted(true);
    engine::Engine engine;
    pigmora::Globals::Load();
    pigmora::IEconomy& economy = pigmora::Globals::Economy();
    const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;
    for (long i = 0; rounds < 0 || i < rounds; ++i) {
        // Many levels, so that the file is large enough for a kill to land inside a write.
        pigmora::Globals::IncrementLevelAttempts(*pigmora::LevelFactory::GetLevel(i % 82));
        economy.ModifyGold(1);
        int64_t attempts = 0;
        for (const auto& [num, stats] : pigmora::Globals::GameState()->levelStats) {
            attempts += stats.numAttempts;
        }
        const std::string line =
            std::to_string(attempts) + " " + std::to_string(economy.GetGold()) + "\n";
        // Unbuffered: a line on the pipe is a save that has finished.
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
    }
    return 0;
}
