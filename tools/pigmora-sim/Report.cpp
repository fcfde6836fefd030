/*
 * Turns a list of bot plays into a folder of report files. `WriteReport` first has `Figures` fold
 * the plays into one entry per level, and the JSON, CSV, plots and HTML all draw on those entries,
 * so their numbers agree. Levels and groups keep the order in which they first appear in the
 * records. The data files are written before `Plot` runs gnuplot, and the HTML comes last because
 * its content depends on whether the plots succeeded. Errors travel as text, with an empty string
 * for success.
 */
#include "tools/pigmora-sim/Report.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace pigmora::sim {
namespace {

using Json = nlohmann::ordered_json;

// Interpolates linearly between the two nearest sorted values. For 10, 20, 30, 40 and q = 0.25,
// `at` is 0.75, so the result is 10 + 10 * 0.75 = 17.5. The vector is taken by value because it is
// sorted here, and the caller's order must stay. `q` has to lie between 0 and 1; an empty list
// gives 0.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    // Capped at the last index, since with q = 1 or a single value `lo` is already the last
    // element.
    const size_t hi = std::min(values.size() - 1, lo + 1);
    return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

// Two decimals are plenty for a report, and keep the same plays' files byte for byte equal.
double Round(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Running totals for one level. `plays` counts every play, including those that ended in an error,
// while `timeUsed` and `score` hold only the plays without one, so the vectors can be shorter than
// `plays`.
struct LevelFigures {
    std::string key;
    std::string group;
    // Negative means the entry is not a story level; `Plot` then labels it with its key.
    int32_t storyLevel = -1;
    int plays = 0;
    int wins = 0;
    // Indexed by star count; slot 0 takes the plays that were not won.
    int stars[4] = {0, 0, 0, 0};
    int lossTime = 0;
    int lossHeight = 0;
    int timeouts = 0;
    int errors = 0;
    std::vector<double> timeUsed;
    std::vector<double> score;

    // The divisor includes errored plays, so they pull every share down: 10 plays with 4 wins and
    // 2 errors give a win rate of 0.4, and the four star shares add up to about 0.8.
    double Share(int n) const { return plays > 0 ? Round(static_cast<double>(n) / plays) : 0.0; }
};

// `levels` keeps the order of first appearance, while `index` maps a level key to its position
// there, so plays of one level need not be adjacent in the records.
std::vector<LevelFigures> Figures(const std::vector<PlayRecord>& records) {
    std::vector<LevelFigures> levels;
    std::map<std::string, size_t> index;
    for (const PlayRecord& r : records) {
        // `levels.size()` is the position a new entry is about to get. If the key is already
        // known, `emplace` changes nothing and `it` points at the stored position.
        auto [it, fresh] = index.emplace(r.levelKey, levels.size());
        if (fresh) {
            levels.push_back({});
            levels.back().key = r.levelKey;
            // Group and story number come from the first record of a level; later records with the
            // same key are not compared with it.
            levels.back().group = r.group;
            levels.back().storyLevel = r.storyLevel;
        }
        // Taken after the `push_back` above, which may move the elements, and good only for this
        // round of the loop.
        LevelFigures& f = levels[it->second];
        ++f.plays;
        const PlayResult& p = r.result;
        // An errored play counts in `plays` and `errors` and nowhere else, as its result has no
        // meaningful score or time.
        if (!p.error.empty()) {
            ++f.errors;
            continue;
        }
        f.wins += p.won ? 1 : 0;
        // A play that was not won goes to slot 0 whatever its star count says, and the clamp keeps
        // the index inside the array of four.
        ++f.stars[std::clamp(p.won ? p.stars : 0, 0, 3)];
        // The texts must match the causes that `Play` sets. A win carries the cause "win" and adds
        // to none of the three counters.
        f.lossTime += p.cause == "time" ? 1 : 0;
        f.lossHeight += p.cause == "height" ? 1 : 0;
        f.timeouts += p.cause == "timeout" ? 1 : 0;
        f.timeUsed.push_back(p.timeUsed);
        f.score.push_back(static_cast<double>(p.score));
    }
    return levels;
}

// The empty case is tested for minimum and maximum because dereferencing the end iterator would be
// undefined; a level whose plays all errored therefore shows zeros.
Json Spread(const std::vector<double>& values) {
    return {{"median", Round(Quantile(values, 0.5))},
            {"p25", Round(Quantile(values, 0.25))},
            {"p75", Round(Quantile(values, 0.75))},
            {"min", Round(values.empty() ? 0 : *std::min_element(values.begin(), values.end()))},
            {"max", Round(values.empty() ? 0 : *std::max_element(values.begin(), values.end()))}};
}

// Works on one input character at a time, so the ampersand of a replacement is never escaped
// again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The flush comes before the state is tested, so that a write error still waiting in the buffer is
// reported; a file that could not be opened also gives false.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// gnuplot on the script in `out`, run there with its output in plots.log. Started directly, not
// through a shell, so that no character of the report's folder name is read as a command.
bool RunGnuplot(const std::filesystem::path& out) {
    const std::string log = (out / "plots.log").string();
    // Empties the C output buffers before the process is duplicated, so the child does not inherit
    // pending text.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // Opened before the `chdir`, since the log path may be relative to the folder the program
        // was started in. The descriptor itself closes on exec, but the copies made by `dup2` stay
        // open as gnuplot's output and error streams.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The script names its data and image files without a folder, hence the change into `out`.
        // Each failure in the child leaves through `_exit`, which skips the exit handlers and
        // buffers copied from the parent.
        if (fd < 0 || ::chdir(out.c_str()) != 0 || ::dup2(fd, STDOUT_FILENO) < 0 ||
            ::dup2(fd, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execlp("gnuplot", "gnuplot", "plots.gp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so only EINTR is retried.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // The exit code means something only after a normal exit, so death by a signal counts as
    // failure, as does the 127 the child returns when gnuplot cannot be started.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The plots, drawn by gnuplot from data files written beside them.
std::string Plot(const std::vector<LevelFigures>& levels, const std::filesystem::path& out) {
    std::ostringstream rates;
    std::ostringstream times;
    // gnuplot puts one box per group at x = 1, 2, ... in the order the groups first appear.
    std::map<std::string, int> groups;
    // Runs on across the levels of a group, so dots from different levels share one sideways
    // pattern.
    std::map<std::string, int> playsOfGroup;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelFigures& f = levels[i];
        // Story levels are labelled by their number alone; the modes keep their names.
        const std::string label = f.storyLevel >= 0 ? std::to_string(f.storyLevel) : f.key;
        // The columns are position, label, win rate and the shares with one, two and three stars;
        // the script stacks columns 4 to 6. The label is quoted because a mode's key can contain a
        // space.
        rates << i << " \"" << label << "\" " << f.Share(f.wins) << " " << f.Share(f.stars[1])
              << " " << f.Share(f.stars[2]) << " " << f.Share(f.stars[3]) << "\n";
        // A group gets its x position with its first timed play, so one whose plays all errored
        // takes no column and does not widen the x range set in the script.
        for (double t : f.timeUsed) {
            const int x =
                groups.emplace(f.group, static_cast<int>(groups.size()) + 1).first->second;
            // Every play is a dot beside its group's box, spread a little sideways (the same way
            // every run) so that plays of equal time stay apart and inside their group's column.
            const int k = playsOfGroup[f.group]++;
            // `k % 9 - 4` runs from -4 to 4, which gives offsets from -0.2 to 0.2. The play with k
            // = 10 in group 2 gets (1 - 4) * 0.05 = -0.15 and lands at x = 1.85.
            const double spread = (k % 9 - 4) * 0.05;
            // Column 1 names the box the time belongs to, and column 3 places the dot; the
            // script's two uses of this file rely on that order.
            times << "\"" << f.group << "\" " << Round(t) << " " << x + spread << "\n";
        }
    }
    if (!WriteText(out / "plot-rates.dat", rates.str()) ||
        !WriteText(out / "plot-times.dat", times.str())) {
        return "cannot write the plot data";
    }
    std::ostringstream script;
    // Both images come from one script, and settings carry over from the first plot to the second,
    // which is why the second sets its y scale, label, key and x range again. In the first, level
    // i stands at x = i, so a range from -1 to the level count leaves room for the outer bars.
    script << "set terminal pngcairo size 1400,500 font 'DejaVu Sans,10'\n"
           << "set datafile separator whitespace\n"
           << "set output 'win-rate.png'\n"
           << "set title 'Win rate and stars by level'\n"
           << "set ylabel 'share of plays'\nset yrange [0:1.05]\n"
           << "set xlabel 'level'\nset xrange [-1:" << levels.size() << "]\n"
           << "set style data histograms\nset style histogram rowstacked\n"
           << "set style fill solid 0.8 border -1\nset boxwidth 0.8\n"
           << "set key outside right top\n"
           << "set xtics rotate by 90 right font ',7' nomirror\n"
           << "plot 'plot-rates.dat' using 4:xtic(2) title '1 star' lc rgb '#c9a227', "
           << "'' using 5 title '2 stars' lc rgb '#7fb800', '' using 6 title '3 stars' "
           << "lc rgb '#2e7d32'\n"
           << "set output 'time-used.png'\n"
           << "set title 'Time used per play, by group'\n"
           << "set ylabel 'seconds'\nset autoscale y\nset xlabel ''\n"
           << "set style data boxplot\nset style boxplot nooutliers\n"
           << "set style fill solid 0.4 border -1\nset boxwidth 0.6\nunset key\n"
           << "set xtics rotate by 20 right font ',9' nomirror\n"
           // A range of its own: autoscaled, a single group's box leaves gnuplot no x range.
           << "set xrange [0.5:" << groups.size() + 0.5 << "]\n"
           << "plot 'plot-times.dat' using (1):2:(0.6):1 lc rgb '#3f7fbf', "
           << "'' using 3:2 with points pointtype 7 pointsize 0.5 lc rgb '#80203040'\n";
    // Written before gnuplot starts, which opens it by name in the same folder.
    if (!WriteText(out / "plots.gp", script.str())) {
        return "cannot write the plot script";
    }
    if (!RunGnuplot(out)) {
        return "gnuplot failed (see " + (out / "plots.log").string() + ")";
    }
    return {};
}

}  // namespace

std::string WriteReport(const std::vector<PlayRecord>& records, const ReportOptions& options) {
    // Comes before any write, since opening a file for output does not create its folder.
    std::filesystem::create_directories(options.out);
    const std::vector<LevelFigures> levels = Figures(records);

    Json levelList = Json::array();
    std::ostringstream csv;
    // The column order here must match the row built for each level in the loop below.
    csv << "level,group,plays,win_rate,stars0,stars1,stars2,stars3,time_median,time_p25,"
           "time_p75,score_median,score_p25,score_p75,loss_time,loss_height,timeouts,errors\n";
    struct GroupFigures {
        int levels = 0;
        int wonOnce = 0;
        int threeOnce = 0;
        int plays = 0;
        int wins = 0;
    };
    // A vector of pairs instead of a map, so the groups stay in order of first appearance and are
    // not sorted by name.
    std::vector<std::pair<std::string, GroupFigures>> groups;
    int wonOnce = 0;
    int threeOnce = 0;
    for (const LevelFigures& f : levels) {
        // Inner braces holding a name and a value become object members, whereas the four star
        // shares become an array whose index is the star count.
        levelList.push_back(
            {{"level", f.key},
             {"group", f.group},
             {"plays", f.plays},
             {"winRate", f.Share(f.wins)},
             {"stars",
              {f.Share(f.stars[0]), f.Share(f.stars[1]), f.Share(f.stars[2]), f.Share(f.stars[3])}},
             {"timeUsed", Spread(f.timeUsed)},
             {"score", Spread(f.score)},
             {"losses", {{"time", f.lossTime}, {"height", f.lossHeight}, {"timeout", f.timeouts}}},
             {"errors", f.errors}});
        csv << f.key << "," << f.group << "," << f.plays << "," << f.Share(f.wins) << ","
            << f.Share(f.stars[0]) << "," << f.Share(f.stars[1]) << "," << f.Share(f.stars[2])
            << "," << f.Share(f.stars[3]) << "," << Round(Quantile(f.timeUsed, 0.5)) << ","
            << Round(Quantile(f.timeUsed, 0.25)) << "," << Round(Quantile(f.timeUsed, 0.75)) << ","
            << Round(Quantile(f.score, 0.5)) << "," << Round(Quantile(f.score, 0.25)) << ","
            << Round(Quantile(f.score, 0.75)) << "," << f.lossTime << "," << f.lossHeight << ","
            << f.timeouts << "," << f.errors << "\n";
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& entry) { return entry.first == f.group; });
        if (g == groups.end()) {
            groups.emplace_back(f.group, GroupFigures{});
            // `emplace_back` may reallocate and invalidate `g`, so it is set again to the new last
            // element.
            g = groups.end() - 1;
        }
        ++g->second.levels;
        // Counts levels, not plays: a level won in 3 of its 5 plays adds 1 here, 3 to `wins` and 5
        // to `plays`.
        g->second.wonOnce += f.wins > 0 ? 1 : 0;
        g->second.threeOnce += f.stars[3] > 0 ? 1 : 0;
        g->second.plays += f.plays;
        g->second.wins += f.wins;
        wonOnce += f.wins > 0 ? 1 : 0;
        threeOnce += f.stars[3] > 0 ? 1 : 0;
    }
    Json groupList = Json::array();
    for (const auto& [name, g] : groups) {
        // The win rate is weighted by plays and not averaged over levels: 1 win in 10 plays and 9
        // in 30 give 10 / 40 = 0.25, not 0.2.
        groupList.push_back(
            {{"group", name},
             {"levels", g.levels},
             {"levelsWonOnce", g.wonOnce},
             {"levelsThreeStarsOnce", g.threeOnce},
             {"winRate", g.plays > 0 ? Round(static_cast<double>(g.wins) / g.plays) : 0.0}});
    }
    // Being a double, it keeps the shares below from integer division; with no levels the divisor
    // is 1, so the shares are 0 and not NaN.
    const double n = levels.empty() ? 1.0 : static_cast<double>(levels.size());
    // `playsPerLevel` repeats what the run was asked for, while `plays` is the number of records
    // received.
    Json summary = {{"seed", options.seed},
                    {"playsPerLevel", options.playsPerLevel},
                    {"plays", records.size()},
                    {"levels", levels.size()},
                    {"levelsWonOnce", wonOnce},
                    {"levelsWonOnceShare", Round(wonOnce / n)},
                    {"levelsThreeStarsOnce", threeOnce},
                    {"levelsThreeStarsOnceShare", Round(threeOnce / n)},
                    {"groups", groupList},
                    {"perLevel", levelList}};
    // One row per play, so a designer can pick a play to watch (its replay has the same name).
    std::ostringstream plays;
    plays << "level,play,seed,won,stars,score,time_used,cause,error\n";
    for (const PlayRecord& r : records) {
        // A copy, so the record stays as it is. Commas become semicolons because the fields are
        // not quoted, and a comma would push the text into a further column.
        std::string error = r.result.error;
        std::replace(error.begin(), error.end(), ',', ';');
        plays << r.levelKey << "," << r.play << "," << r.seed << "," << (r.result.won ? 1 : 0)
              << "," << r.result.stars << "," << r.result.score << "," << Round(r.result.timeUsed)
              << "," << r.result.cause << "," << error << "\n";
    }
    // Evaluation stops at the first failure, so the files after it are not attempted, and neither
    // the plots nor the HTML are made.
    if (!WriteText(options.out / "summary.json", summary.dump(2) + "\n") ||
        !WriteText(options.out / "levels.csv", csv.str()) ||
        !WriteText(options.out / "plays.csv", plays.str())) {
        return "cannot write the report files in " + options.out.string();
    }
    // Kept and not returned at once: without plots the report is still useful, so the page is
    // written with the reason in place of the images.
    std::string plotError = Plot(levels, options.out);

    std::ostringstream html;
    html << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Balance report</title>\n"
         << "<style>body{font-family:sans-serif;margin:24px;color:#222}"
         << "table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;"
         << "padding:3px 8px;text-align:right}th{background:#eee}td:first-child,"
         << "td:nth-child(2){text-align:left}img{max-width:100%}</style></head><body>\n"
         << "<h1>Balance report</h1>\n<p>" << records.size() << " bot plays, "
         << options.playsPerLevel << " per level, seed " << options.seed << ". Levels won at "
         << "least once: " << wonOnce << " of " << levels.size() << "; with three stars at least "
         << "once: " << threeOnce << ".</p>\n";
    if (plotError.empty()) {
        html << "<h2>Win rate and stars by level</h2><img src=\"win-rate.png\" alt=\"win rate\">\n"
             << "<h2>Time used by group</h2><img src=\"time-used.png\" alt=\"time used\">\n";
    } else {
        // Escaped because the text can contain the path of the report folder.
        html << "<p>Plots unavailable: " << Escape(plotError) << "</p>\n";
    }
    html << "<h2>Groups</h2><table><tr><th>group</th><th>levels</th><th>won once</th>"
         << "<th>three stars once</th><th>win rate</th></tr>\n";
    // Same vector as in summary.json, so the groups appear in the same order in both.
    for (const auto& [name, g] : groups) {
        html << "<tr><td>" << Escape(name) << "</td><td>" << g.levels << "</td><td>" << g.wonOnce
             << "</td><td>" << g.threeOnce << "</td><td>"
             << (g.plays > 0 ? Round(static_cast<double>(g.wins) / g.plays) : 0.0)
             << "</td></tr>\n";
    }
    html << "</table>\n<h2>Levels</h2><table><tr><th>level</th><th>group</th><th>plays</th>"
         << "<th>win rate</th><th>0★</th><th>1★</th><th>2★</th><th>3★</th><th>time median</th>"
         << "<th>score median</th><th>lost: time</th><th>lost: height</th><th>timeouts</th></tr>\n";
    for (const LevelFigures& f : levels) {
        html << "<tr><td>" << Escape(f.key) << "</td><td>" << Escape(f.group) << "</td><td>"
             << f.plays << "</td><td>" << f.Share(f.wins) << "</td><td>" << f.Share(f.stars[0])
             << "</td><td>" << f.Share(f.stars[1]) << "</td><td>" << f.Share(f.stars[2])
             << "</td><td>" << f.Share(f.stars[3]) << "</td><td>"
             << Round(Quantile(f.timeUsed, 0.5)) << "</td><td>" << Round(Quantile(f.score, 0.5))
             << "</td><td>" << f.lossTime << "</td><td>" << f.lossHeight << "</td><td>"
             << f.timeouts << "</td></tr>\n";
    }
    html << "</table>\n</body></html>\n";
    // A failure here takes precedence over a plot error, which is then not returned.
    if (!WriteText(options.out / "report.html", html.str())) {
        return "cannot write report.html";
    }
    // A plot failure still reaches the caller as an error, although all the other report files are
    // in place by now.
    return plotError;
}

}  // namespace pigmora::sim
