// pigmora-sim: plays levels many times with the bot and writes a balance report.
//
// The plays are spread over worker processes (fork), each of which runs its share one after
// another in its own engine and reports each result as a line of JSON on a pipe; the parent
// shows progress and writes the report once every play is in. A play's seed depends only on
// the run's seed, the level and the play's number, so a seed gives the same report whatever
// the number of workers.

#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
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

// The memory a play needed: the worker's peak resident size since the last play ended (the
// kernel's high-water mark, reset after each play), its resident size now, and the heap still
// in use once the play's engine is gone (what a leak would add to, play after play). Without a
// resettable mark (no /proc), the process's peak so far.
struct Memory {
    long peakKb = 0;
    long residentKb = 0;
    long heapKb = 0;
};

Memory ReadMemory() {
    Memory m;
    const struct mallinfo2 heap = mallinfo2();
    m.heapKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        long* into = line.starts_with("VmHWM:")   ? &m.peakKb
                     : line.starts_with("VmRSS:") ? &m.residentKb
                                                  : nullptr;
        if (into != nullptr) {
            *into = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    if (m.peakKb == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        m.peakKb = usage.ru_maxrss;
    }
    return m;
}

void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

Json ToJson(const PlayResult& r) {
    return {{"ended", r.ended}, {"won", r.won},           {"stars", r.stars},
            {"score", r.score}, {"timeUsed", r.timeUsed}, {"timeRemaining", r.timeRemaining},
            {"cause", r.cause}, {"shots", r.shots},       {"captures", r.captures},
            {"error", r.error}, {"group", r.group}};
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

// Runs `step` (one read or write from `done` bytes on, answering what it moved) until `size`
// bytes have moved; a signal is no end, end of file or an error is.
template <typename Step>
bool MoveAll(size_t size, Step step) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    return MoveAll(size, [&](size_t done) { return ::write(fd, bytes + done, size - done); });
}

bool ReadAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    return MoveAll(size, [&](size_t done) { return ::read(fd, bytes + done, size - done); });
}

// A worker plays the job numbers the parent sends it, one at a time, and answers each with a
// line of JSON; the parent hands out the next play as soon as one is answered, so a worker
// that drew long plays does not hold up the end of the run. End of its job pipe: it is done.
[[noreturn]] void Worker(int index, const std::vector<Job>& list, const SimSetup& base, int jobFd,
                         int resultFd) {
    SimSetup setup = base;
    setup.dataFolder = base.dataFolder / ("worker-" + std::to_string(index));
    std::string error = PrepareProcess(setup);
    uint32_t job = 0;
    while (ReadAll(jobFd, &job, sizeof job)) {
        if (job >= list.size()) {
            _exit(1);
        }
        ResetPeakMemory();
        PlayResult result;
        if (!error.empty()) {
            result.error = error;
        } else {
            result = Play(list[job].request);
        }
        const Memory memory = ReadMemory();
        // The pages a heavy play freed go back, so the next play's peak starts from what is
        // still in use and growth from play to play shows as growth.
        malloc_trim(0);
        Json line = ToJson(result);
        line["job"] = job;
        line["peakKb"] = memory.peakKb;
        line["rssKb"] = memory.residentKb;
        line["heapKb"] = memory.heapKb;
        const std::string text = line.dump() + "\n";
        if (!WriteAll(resultFd, text.data(), text.size())) {
            _exit(1);
        }
    }
    _exit(0);
}

// What the parent knows of one worker process.
struct WorkerState {
    pid_t pid = -1;
    int jobFd = -1;     // job numbers to it
    int resultFd = -1;  // result lines from it
    std::string pending;
    long inFlight = -1;  // the job it is playing, -1 for none
    int plays = 0;
    bool failed = false;
    std::string exit;  // how it ended, when it did not end well
    // A figure of each play, kept for the first and the last hundred plays.
    struct FirstAndLast {
        void Add(long value);
        std::vector<long> first, last;
    };
    FirstAndLast peaks;  // the peak memory of each play
    FirstAndLast heaps;  // the heap in use after each play
    long lastRss = 0;
    long highestPeak = 0;
    std::string highestPlay;  // the play that needed the most
};

constexpr size_t MEMORY_WINDOW = 100;

void WorkerState::FirstAndLast::Add(long value) {
    if (first.size() < MEMORY_WINDOW) {
        first.push_back(value);
    }
    last.push_back(value);
    if (last.size() > MEMORY_WINDOW) {
        last.erase(last.begin());
    }
}

double Round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

std::string Base64(const std::string& bytes) {
    static const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        }
        if (i + 2 < bytes.size()) {
            v |= static_cast<uint8_t>(bytes[i + 2]);
        }
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[v & 63] : '=';
    }
    return out;
}

// A replay of a bot play: the game's own replay format with no recorded frames, so the game
// runs the level from the play's seed with the bot and stops a little after the play's end.
// The run's remote configuration and level-data file go with it (the level data as the
// downloaded file the game finds in its data folder), or the game would play other levels.
bool WriteReplays(const std::vector<Job>& list, const SimSetup& setup,
                  const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    Json files = Json::object();
    if (!setup.levelData.empty()) {
        std::ifstream in(setup.levelData, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            return false;
        }
        files["levelData.ld"] = Base64(bytes.str());
    }
    for (const Job& job : list) {
        std::vector<std::string> args;
        if (job.request.storyLevel >= 0) {
            args = {"--level", std::to_string(job.request.storyLevel)};
        } else {
            args = {"--mode", job.request.modeType, job.request.modeLayout};
        }
        if (!setup.remoteConfig.empty()) {
            args.insert(args.end(), {"--remote-config", setup.remoteConfig.string()});
        }
        const int seconds = static_cast<int>(job.record.result.timeUsed) + 8;
        args.insert(args.end(), {"--bot", "--seconds", std::to_string(seconds)});
        Json header = {{"replay", 1},
                       {"seed", static_cast<uint32_t>(job.request.seed)},
                       {"args", args},
                       {"files", files},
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
    std::error_code ec;
    // The scratch folder on disk that a killed run may have left.
    std::filesystem::remove_all(out / "work", ec);
    setup.dataFolder = ScratchFolder(out / "work");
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
            job.record.seed = static_cast<uint32_t>(job.request.seed);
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
                    job.record.seed = static_cast<uint32_t>(job.request.seed);
                    job.request.maxSeconds = maxSeconds;
                    job.request.idle = idle;
                    list.push_back(job);
                }
            }
        }
    }
    jobs = std::min<int>(jobs, static_cast<int>(list.size()));
    // A worker's job pipe closes when a worker dies; the parent learns it from the result pipe.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<WorkerState> workers;
    std::vector<WorkerState> finished;
    auto spawn = [&]() -> bool {
        int jobPipe[2];
        int resultPipe[2];
        if (::pipe(jobPipe) != 0 || ::pipe(resultPipe) != 0) {
            std::perror("pigmora-sim: pipe");
            return false;
        }
        std::fflush(nullptr);
        const int index = static_cast<int>(workers.size() + finished.size());
        pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("pigmora-sim: fork");
            return false;
        }
        if (pid == 0) {
            ::close(jobPipe[1]);
            ::close(resultPipe[0]);
            for (const WorkerState& w : workers) {
                ::close(w.jobFd);
                ::close(w.resultFd);
            }
            Worker(index, list, setup, jobPipe[0], resultPipe[1]);
        }
        ::close(jobPipe[0]);
        ::close(resultPipe[1]);
        WorkerState w;
        w.pid = pid;
        w.jobFd = jobPipe[1];
        w.resultFd = resultPipe[0];
        workers.push_back(std::move(w));
        return true;
    };
    for (int w = 0; w < jobs; ++w) {
        if (!spawn()) {
            return 1;
        }
    }

    const bool tty = ::isatty(STDERR_FILENO) != 0;
    std::vector<bool> have(list.size(), false);
    // Plays go out round by round (every level's first play, then every level's second, ...):
    // each worker then sees the whole mix early and late, so its memory of the first hundred
    // plays and of the last compare like with like, and long levels do not bunch at the end.
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return list[a].record.play < list[b].record.play; });
    size_t next = 0;
    size_t done = 0;
    int crashed = 0;
    // The next play to a worker, or the end of its work.
    auto feed = [&](WorkerState& w) {
        if (w.jobFd < 0) {
            return;
        }
        if (next >= list.size()) {
            ::close(w.jobFd);
            w.jobFd = -1;
            return;
        }
        const auto job = static_cast<uint32_t>(order[next]);
        if (WriteAll(w.jobFd, &job, sizeof job)) {
            w.inFlight = static_cast<long>(job);
            ++next;
        }
    };
    auto record = [&](size_t job, PlayResult result) {
        if (job >= list.size() || have[job]) {
            return;
        }
        list[job].record.result = std::move(result);
        if (list[job].record.group.empty()) {
            list[job].record.group = list[job].record.result.group;
        }
        have[job] = true;
        Progress(++done, list.size(), tty);
    };
    for (WorkerState& w : workers) {
        feed(w);
    }
    Progress(0, list.size(), tty);
    while (!workers.empty()) {
        std::vector<pollfd> polls;
        for (const WorkerState& w : workers) {
            polls.push_back({w.resultFd, POLLIN, 0});
        }
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("pigmora-sim: poll");
            return 1;
        }
        bool spawnOne = false;
        for (size_t i = 0; i < polls.size(); ++i) {
            if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            WorkerState& w = workers[i];
            char buffer[65536];
            ssize_t n = ::read(w.resultFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // The worker has ended: well once its job pipe was closed, else it died.
                ::close(w.resultFd);
                w.resultFd = -1;
                if (w.jobFd >= 0) {
                    ::close(w.jobFd);
                    w.jobFd = -1;
                }
                int status = 0;
                ::waitpid(w.pid, &status, 0);
                w.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
                if (w.failed) {
                    ++crashed;
                    w.exit = WIFSIGNALED(status)
                                 ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                 : "exit code " + std::to_string(WEXITSTATUS(status));
                    if (w.inFlight >= 0) {
                        PlayResult lost;
                        lost.error = "the worker stopped during this play (" + w.exit + ")";
                        record(static_cast<size_t>(w.inFlight), lost);
                    }
                    // The plays still to come go to a new worker in its place.
                    spawnOne = next < list.size();
                }
                continue;
            }
            w.pending.append(buffer, static_cast<size_t>(n));
            for (size_t nl; (nl = w.pending.find('\n')) != std::string::npos;) {
                Json line = Json::parse(w.pending.substr(0, nl), nullptr, false);
                w.pending.erase(0, nl + 1);
                if (line.is_discarded() || !line.contains("job") || !line["job"].is_number()) {
                    continue;
                }
                record(line["job"].get<size_t>(), FromJson(line));
                w.inFlight = -1;
                ++w.plays;
                const long peak = line.value("peakKb", 0L);
                w.peaks.Add(peak);
                w.lastRss = line.value("rssKb", 0L);
                w.heaps.Add(line.value("heapKb", 0L));
                if (peak > w.highestPeak && line["job"].get<size_t>() < list.size()) {
                    const PlayRecord& r = list[line["job"].get<size_t>()].record;
                    w.highestPeak = peak;
                    w.highestPlay = r.levelKey + " play " + std::to_string(r.play);
                }
                feed(w);
            }
        }
        for (size_t i = workers.size(); i-- > 0;) {
            if (workers[i].resultFd < 0) {
                finished.push_back(std::move(workers[i]));
                workers.erase(workers.begin() + static_cast<long>(i));
            }
        }
        // At most as many new workers as the run was given, so a play that always crashes
        // cannot fork without end: each crash loses only the play it was in.
        if (spawnOne && crashed <= static_cast<int>(list.size())) {
            if (spawn()) {
                feed(workers.back());
            }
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
    if (saveReplays && !WriteReplays(list, setup, out / "replays")) {
        std::cerr << "pigmora-sim: cannot write the replays in " << (out / "replays").string()
                  << "\n";
        return 1;
    }
    ReportOptions options{seed, plays, out};
    std::string error = WriteReport(records, options);
    if (!error.empty()) {
        std::cerr << "pigmora-sim: " << error << "\n";
    }
    // Each worker's memory: the peak of its first and of its last hundred plays, and the heap
    // in use after them; each pair agrees when nothing grows from play to play.
    Json memory = Json::array();
    long worstGrowth = 0;
    for (const WorkerState& w : finished) {
        const long first = w.peaks.first.empty()
                               ? 0
                               : *std::max_element(w.peaks.first.begin(), w.peaks.first.end());
        const long last =
            w.peaks.last.empty() ? 0 : *std::max_element(w.peaks.last.begin(), w.peaks.last.end());
        auto median = [](std::vector<long> v) {
            if (v.empty()) {
                return 0L;
            }
            std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        Json entry = {{"pid", w.pid},
                      {"plays", w.plays},
                      {"firstHundredPeakKb", first},
                      {"lastHundredPeakKb", last},
                      {"firstHundredMedianPeakKb", median(w.peaks.first)},
                      {"lastHundredMedianPeakKb", median(w.peaks.last)},
                      {"growth", first > 0 ? Round2(static_cast<double>(last - first) / first) : 0},
                      {"firstHundredMedianHeapKb", median(w.heaps.first)},
                      {"lastHundredMedianHeapKb", median(w.heaps.last)},
                      {"residentKbAtEnd", w.lastRss},
                      {"highestPeakKb", w.highestPeak},
                      {"highestPeakPlay", w.highestPlay},
                      {"ended", w.failed ? w.exit : "ok"}};
        memory.push_back(entry);
        worstGrowth = std::max(worstGrowth, first > 0 ? (last - first) * 1000 / first : 0);
    }
    if (!WriteText(out / "workers.json", Json{{"workers", memory}}.dump(2) + "\n")) {
        std::cerr << "pigmora-sim: cannot write " << (out / "workers.json").string() << "\n";
    }
    std::cerr << "pigmora-sim: " << list.size() << " plays, " << done << " reported, " << crashed
              << " workers failed; " << finished.size() << " workers, peak memory of the last "
              << "hundred plays against the first hundred at most " << (worstGrowth >= 0 ? "+" : "")
              << worstGrowth / 10.0 << " % (per worker: " << (out / "workers.json").string()
              << "); report in " << out.string() << "\n";
    return crashed > 0 || done != list.size() ? 1 : (error.empty() ? 0 : 1);
}
