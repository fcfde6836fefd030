// pigmora-sim: plays levels many times with the bot and writes a balance report.
//
// The plays are spread over worker processes (fork), each of which runs its share one after
// another in its own engine and reports each result as a line of JSON on a pipe; the parent
// shows progress and writes the report once every play is in. A play's seed depends only on
// the run's seed, the level and the play's number, so a seed gives the same report whatever
// the number of workers.

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/pigmora-sim/Report.h"
#include "tools/pigmora-sim/SimPlay.h"

namespace {

using namespace pigmora::sim;
using Json = nlohmann::json;

constexpr const char* USAGE =
    "usage: pigmora-sim --out DIR [--levels SPEC] [--modes] [--plays N] [--jobs J] [--seed S]\n"
    "                   [--level-data FILE.ld] [--remote-config FILE] [--max-seconds S]\n"
    "\n"
    "  --levels SPEC       story levels to play: numbers and ranges, e.g. 0-81 or 3,5,10-12\n"
    "                      (default 0-81)\n"
    "  --modes             also play the special modes (3 types x 6 layouts)\n"
    "  --plays N           plays per level (default 10)\n"
    "  --jobs J            worker processes (default: every core)\n"
    "  --seed S            the run's seed (default 1); the same seed gives the same report\n"
    "  --out DIR           where summary.json, levels.csv and report.html are written\n"
    "  --level-data FILE   play the levels of a level-data file instead of the built-in ones\n"
    "  --remote-config F   apply remote configuration (a JSON object of key -> value)\n"
    "  --idle              play without the bot (how a level goes untouched)\n"
    "  --save-replays      write DIR/replays/<level>-<play>.replay for every play; `pigmora\n"
    "                      --replay FILE` shows the bot playing that level from that seed\n"
    "  --max-seconds S     game time after which a play that has not ended counts as timed\n"
    "                      out (default 600)\n";

const char* MODE_TYPES[] = {"Survivor", "TimeChallenge", "TimeAttack"};
const char* MODE_LAYOUTS[] = {"SIX", "EIGHT", "FOUR", "THREE_L", "THREE_R", "TWO"};

struct Job {
    PlayRecord record;
    PlayRequest request;
};

uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t x = a * 0x9e3779b97f4a7c15ULL + b + 0x632be59bd9b4e019ULL;
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    return x;
}

bool ParseLevels(const std::string& text, std::vector<int>& out) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t dash = piece.find('-');
        try {
            size_t used = 0;
            if (dash == std::string::npos) {
                int v = std::stoi(piece, &used);
                if (used != piece.size() || v < 0) {
                    return false;
                }
                out.push_back(v);
            } else {
                int a = std::stoi(piece.substr(0, dash), &used);
                if (used != dash) {
                    return false;
                }
                std::string rest = piece.substr(dash + 1);
                int b = std::stoi(rest, &used);
                if (used != rest.size() || a < 0 || b < a || b - a > 100000) {
                    return false;
                }
                for (int v = a; v <= b; ++v) {
                    out.push_back(v);
                }
            }
        } catch (const std::exception&) {
            return false;
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return !out.empty();
}

Json ToJson(const PlayResult& r) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {{"ended", r.ended}, {"won", r.won},           {"stars", r.stars},
            {"score", r.score}, {"timeUsed", r.timeUsed}, {"timeRemaining", r.timeRemaining},
            {"cause", r.cause}, {"shots", r.shots},       {"captures", r.captures},
            {"error", r.error}, {"group", r.group},       {"rssKb", usage.ru_maxrss}};
}

PlayResult FromJson(const Json& j) {
    PlayResult r;
    r.ended = j.value("ended", false);
    r.won = j.value("won", false);
    r.stars = j.value("stars", 0);
    r.score = j.value("score", int64_t{0});
    r.timeUsed = j.value("timeUsed", 0.0);
    r.timeRemaining = j.value("timeRemaining", 0.0);
    r.cause = j.value("cause", std::string());
    r.shots = j.value("shots", 0);
    r.captures = j.value("captures", 0);
    r.error = j.value("error", std::string());
    r.group = j.value("group", std::string());
    return r;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void Worker(int index, int jobs, const std::vector<Job>& list, const SimSetup& base,
                         int fd) {
    SimSetup setup = base;
    setup.dataFolder = base.dataFolder / ("worker-" + std::to_string(index));
    std::string error = PrepareProcess(setup);
    for (size_t i = static_cast<size_t>(index); i < list.size(); i += static_cast<size_t>(jobs)) {
        PlayResult result;
        if (!error.empty()) {
            result.error = error;
        } else {
            result = Play(list[i].request);
        }
        Json line = ToJson(result);
        line["job"] = i;
        if (!WriteAll(fd, line.dump() + "\n")) {
            _exit(1);
        }
    }
    ::close(fd);
    _exit(0);
}

// A replay of a bot play: the game's own replay format with no recorded frames, so the game
// runs the level from the play's seed with the bot and stops a little after the play's end.
bool WriteReplays(const std::vector<Job>& list, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const Job& job : list) {
        std::vector<std::string> args;
        if (job.request.storyLevel >= 0) {
            args = {"--level", std::to_string(job.request.storyLevel)};
        } else {
            args = {"--mode", job.request.modeType, job.request.modeLayout};
        }
        const int seconds = static_cast<int>(job.record.result.timeUsed) + 8;
        args.insert(args.end(), {"--bot", "--seconds", std::to_string(seconds)});
        Json header = {{"replay", 1},
                       {"seed", static_cast<uint32_t>(job.request.seed)},
                       {"args", args},
                       {"files", Json::object()},
                       {"live", true}};
        std::string name = job.record.levelKey + "-" + std::to_string(job.record.play) + ".replay";
        std::replace(name.begin(), name.end(), ' ', '-');
        std::ofstream out(folder / name, std::ios::trunc);
        out << header.dump() << "\n";
        if (!out.flush()) {
            return false;
        }
    }
    return true;
}

void Progress(size_t done, size_t total, bool tty) {
    if (!tty) {
        return;
    }
    constexpr int WIDTH = 40;
    const int filled = total > 0 ? static_cast<int>(WIDTH * done / total) : WIDTH;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu plays", std::string(filled, '#').c_str(),
                 std::string(WIDTH - filled, '.').c_str(), done, total);
    if (done == total) {
        std::fprintf(stderr, "\n");
    }
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<int> levels;
    bool modes = false;
    bool idle = false;
    bool saveReplays = false;
    int plays = 10;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    double maxSeconds = 600.0;
    std::filesystem::path out;
    SimSetup setup;
    auto number = [&](size_t& i, long long lo, long long hi, long long& value) {
        if (i + 1 >= args.size()) {
            return false;
        }
        try {
            size_t used = 0;
            value = std::stoll(args[++i], &used);
            return used == args[i].size() && value >= lo && value <= hi;
        } catch (const std::exception&) {
            return false;
        }
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long long v = 0;
        if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--levels" && i + 1 < args.size()) {
            if (!ParseLevels(args[++i], levels)) {
                std::cerr << "pigmora-sim: --levels needs numbers and ranges such as 0-81\n";
                return 2;
            }
        } else if (a == "--modes") {
            modes = true;
        } else if (a == "--idle") {
            idle = true;
        } else if (a == "--save-replays") {
            saveReplays = true;
        } else if (a == "--plays" && number(i, 1, 100000, v)) {
            plays = static_cast<int>(v);
        } else if (a == "--jobs" && number(i, 1, 256, v)) {
            jobs = static_cast<int>(v);
        } else if (a == "--seed" && number(i, 0, INT64_MAX, v)) {
            seed = static_cast<uint64_t>(v);
        } else if (a == "--max-seconds" && number(i, 1, 86400, v)) {
            maxSeconds = static_cast<double>(v);
        } else if (a == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (a == "--level-data" && i + 1 < args.size()) {
            setup.levelData = std::filesystem::absolute(args[++i]);
        } else if (a == "--remote-config" && i + 1 < args.size()) {
            setup.remoteConfig = std::filesystem::absolute(args[++i]);
        } else {
            std::cerr << "pigmora-sim: unknown or incomplete option '" << a << "'\n" << USAGE;
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "pigmora-sim: --out DIR is needed\n" << USAGE;
        return 2;
    }
    if (levels.empty()) {
        for (int l = 0; l <= 81; ++l) {
            levels.push_back(l);
        }
    }
    out = std::filesystem::absolute(out);
    setup.dataFolder = out / "work";
    std::error_code ec;
    std::filesystem::remove_all(setup.dataFolder, ec);

    std::vector<Job> list;
    for (int level : levels) {
        for (int k = 0; k < plays; ++k) {
            Job job;
            job.record.levelKey = "Story" + std::to_string(level);
            job.record.storyLevel = level;
            job.record.play = k;
            job.request.storyLevel = level;
            job.request.seed =
                Mix(Mix(seed, static_cast<uint64_t>(level)), static_cast<uint64_t>(k));
            job.request.maxSeconds = maxSeconds;
            job.request.idle = idle;
            list.push_back(job);
        }
    }
    if (modes) {
        for (const char* type : MODE_TYPES) {
            for (const char* layout : MODE_LAYOUTS) {
                for (int k = 0; k < plays; ++k) {
                    Job job;
                    job.record.levelKey = std::string(type) + " " + layout;
                    job.record.group = type;
                    job.record.play = k;
                    job.request.modeType = type;
                    job.request.modeLayout = layout;
                    job.request.seed = Mix(Mix(seed, std::hash<std::string>{}(job.record.levelKey)),
                                           static_cast<uint64_t>(k));
                    job.request.maxSeconds = maxSeconds;
                    job.request.idle = idle;
                    list.push_back(job);
                }
            }
        }
    }
    jobs = std::min<int>(jobs, static_cast<int>(list.size()));

    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (int w = 0; w < jobs; ++w) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            std::perror("pigmora-sim: pipe");
            return 1;
        }
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("pigmora-sim: fork");
            return 1;
        }
        if (pid == 0) {
            ::close(pipeFds[0]);
            for (int fd : fds) {
                ::close(fd);
            }
            Worker(w, jobs, list, setup, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        fds.push_back(pipeFds[0]);
        pids.push_back(pid);
    }

    const bool tty = ::isatty(STDERR_FILENO) != 0;
    std::vector<std::string> pending(fds.size());
    std::vector<bool> have(list.size(), false);
    size_t done = 0;
    // Each worker's peak memory once it has played its first hundred plays, and at its end:
    // the two agree when nothing grows from play to play.
    std::vector<long> rssEarly(fds.size(), 0);
    std::vector<long> rssLate(fds.size(), 0);
    std::vector<size_t> playsOf(fds.size(), 0);
    std::vector<pollfd> polls;
    for (int fd : fds) {
        polls.push_back({fd, POLLIN, 0});
    }
    size_t open = fds.size();
    Progress(0, list.size(), tty);
    while (open > 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("pigmora-sim: poll");
            return 1;
        }
        for (size_t w = 0; w < polls.size(); ++w) {
            if (polls[w].fd < 0 || (polls[w].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[65536];
            ssize_t n = ::read(polls[w].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(polls[w].fd);
                polls[w].fd = -1;
                --open;
                continue;
            }
            pending[w].append(buffer, static_cast<size_t>(n));
            for (size_t nl; (nl = pending[w].find('\n')) != std::string::npos;) {
                Json line = Json::parse(pending[w].substr(0, nl), nullptr, false);
                pending[w].erase(0, nl + 1);
                if (line.is_discarded() || !line.contains("job")) {
                    continue;
                }
                const size_t job = line["job"].get<size_t>();
                if (job < list.size() && !have[job]) {
                    list[job].record.result = FromJson(line);
                    if (list[job].record.group.empty()) {
                        list[job].record.group = list[job].record.result.group;
                    }
                    have[job] = true;
                    const long rss = line.value("rssKb", 0L);
                    if (++playsOf[w] <= 100) {
                        rssEarly[w] = rss;
                    }
                    rssLate[w] = rss;
                    Progress(++done, list.size(), tty);
                }
            }
        }
    }
    int crashed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++crashed;
        }
    }
    std::vector<PlayRecord> records;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!have[i]) {
            list[i].record.result.error = "the worker stopped before this play";
        }
        records.push_back(list[i].record);
    }
    std::filesystem::remove_all(setup.dataFolder, ec);
    if (saveReplays && !WriteReplays(list, out / "replays")) {
        std::cerr << "pigmora-sim: cannot write the replays in " << (out / "replays").string()
                  << "\n";
        return 1;
    }
    ReportOptions options{seed, plays, out};
    std::string error = WriteReport(records, options);
    if (!error.empty()) {
        std::cerr << "pigmora-sim: " << error << "\n";
    }
    long early = 0;
    long late = 0;
    for (size_t w = 0; w < fds.size(); ++w) {
        early = std::max(early, rssEarly[w]);
        late = std::max(late, rssLate[w]);
    }
    std::cerr << "pigmora-sim: " << list.size() << " plays, " << done << " reported, " << crashed
              << " workers failed; peak worker memory " << early / 1024.0
              << " MB after its first 100 plays, " << late / 1024.0 << " MB at its end; report in "
              << out.string() << "\n";
    return crashed > 0 || done != list.size() ? 1 : (error.empty() ? 0 : 1);
}
