#pragma once
// `pigmora-data levels export|build|check`: level groups for the people who design them.

#include <string>
#include <vector>

namespace pigmora::data {

// Runs the subcommand in `args` (after "levels"); answers the process exit code: 0 done,
// 1 a fault in the files (every fault printed), 2 a usage error.
int RunLevelsCommand(const std::vector<std::string>& args, const char* usage);

}  // namespace pigmora::data
