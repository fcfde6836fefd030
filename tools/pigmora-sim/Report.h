#pragma once
// The balance report of a set of bot plays: per-level figures, per-group figures, and the files
// a designer reads (summary.json, levels.csv, report.html with its plots).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pigmora-sim/SimPlay.h"

namespace pigmora::sim {

struct PlayRecord {
    std::string levelKey;  // "Story12" or "Survivor SIX"
    std::string group;     // the story group's name, or the mode's type
    int32_t storyLevel = -1;
    int play = 0;
    uint64_t seed = 0;  // the play's own seed, as its replay has it
    PlayResult result;
};

struct ReportOptions {
    uint64_t seed = 1;
    int playsPerLevel = 0;
    std::filesystem::path out;
};

// Writes the three files; answers an error text, empty when all went well.
std::string WriteReport(const std::vector<PlayRecord>& records, const ReportOptions& options);

}  // namespace pigmora::sim
