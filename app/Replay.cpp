/*
 * Records a run to a text file with one JSON object per line and plays such a file back. The first
 * line holds the seed, the arguments and the save files; each later line holds one frame's time,
 * input and script actions. While recording, a source polled after all others writes the merged
 * input, along with the actions the script observer has gathered since the last line. For
 * playback, Load checks and parses the file, RestoreFiles puts the saves back, and Install feeds
 * the frames to the engine. The engine's hooks keep plain pointers to the recorder or the replay,
 * so either must outlive the frames being run. A signal handler can also note the replay's path
 * when the game crashes.
 */
#include "app/Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/io/Files.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Script.h"

namespace pigmora {
namespace {

using Json = nlohmann::json;
// Written into every header, and Load refuses any other number. Raise it when the layout of a line
// changes, or older files will be read wrongly.
constexpr int FORMAT = 1;
// The save files a run starts from, kept in the header; anything bigger is no save.
constexpr uintmax_t MAX_KEPT_FILE = 1 << 20;

// Options that say where a run's outputs go or how it is shown: the replay command gives its
// own. The script is not kept, its actions are.
const std::set<std::string> DROPPED_WITH_VALUE = {"--record",      "--replay",     "--script",
                                                  "--log-events",  "--screenshot", "--seconds",
                                                  "--window-size", "--data-dir",   "--seed"};
// These stand alone, so ReplayableArgs drops one argument for them, against two for the set above.
// An option listed in the wrong set would swallow its neighbour or leave its value behind.
const std::set<std::string> DROPPED_FLAGS = {"--headless", "--software-renderer"};
// Script actions whose effect reaches the game as input: the recorded input holds them.
const std::set<std::string> INPUT_ACTIONS = {"touch", "mouse", "sucker", "click", "back"};

// InputFromJson reads these by position, so the order is part of the file format. So are the
// numeric values of TouchPhase, because the phase is stored as a plain number.
Json TouchJson(const engine::Touch& t) {
    return Json::array({t.fingerId, t.position.x, t.position.y, static_cast<int>(t.phase)});
}

// Stores only what differs from an idle, focused frame, and gives nothing when no part does;
// WriteFrame then leaves out "in" altogether. InputFromJson is the counterpart, and the two must
// change together.
std::optional<Json> InputJson(const engine::InputFrame& f) {
    Json out = Json::object();
    // Button activity is stored even when the frame says no mouse is present, otherwise those
    // clicks would be missing from the replay.
    const bool mouseUsed = f.mouseHeld[0] || f.mouseHeld[1] || f.mouseHeld[2] || f.mouseDown[0] ||
                           f.mouseDown[1] || f.mouseDown[2] || f.mouseUp[0] || f.mouseUp[1] ||
                           f.mouseUp[2];
    if (f.mousePresent || mouseUsed) {
        Json buttons = Json::array();
        for (int i = 0; i < 3; ++i) {
            // One number per button: 1 for held, 2 for pressed in this frame, 4 for released in
            // this frame. A button just pressed and still down gives 3; one pressed and released
            // within the same frame, and no longer held, gives 6.
            buttons.push_back((f.mouseHeld[i] ? 1 : 0) | (f.mouseDown[i] ? 2 : 0) |
                              (f.mouseUp[i] ? 4 : 0));
        }
        out["m"] = {f.mousePresent, buttons, f.mousePosition.x, f.mousePosition.y};
    }
    if (!f.touches.empty()) {
        Json touches = Json::array();
        for (const engine::Touch& t : f.touches) {
            touches.push_back(TouchJson(t));
        }
        out["t"] = std::move(touches);
    }
    if (f.backPressed) {
        out["b"] = true;
    }
    if (f.quitRequested) {
        out["q"] = true;
    }
    if (!f.focused) {
        out["u"] = true;  // unfocused
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

// A missing key leaves that part at its idle value. A value of the wrong type or an array that is
// too short makes the JSON library throw, and the catch below turns that into an error, so a
// damaged line can't pass as input.
engine::Result<engine::InputFrame> InputFromJson(const Json& j) {
    engine::InputFrame f;
    try {
        if (j.contains("m")) {
            const Json& m = j["m"];
            f.mousePresent = m.at(0).get<bool>();
            for (int i = 0; i < 3; ++i) {
                const int bits = m.at(1).at(static_cast<size_t>(i)).get<int>();
                f.mouseHeld[i] = (bits & 1) != 0;
                f.mouseDown[i] = (bits & 2) != 0;
                f.mouseUp[i] = (bits & 4) != 0;
            }
            f.mousePosition = {m.at(2).get<float>(), m.at(3).get<float>(), 0.0f};
        }
        if (j.contains("t")) {
            for (const Json& t : j["t"]) {
                engine::Touch touch;
                touch.fingerId = t.at(0).get<int>();
                touch.position = {t.at(1).get<float>(), t.at(2).get<float>()};
                const int phase = t.at(3).get<int>();
                // The range is checked before the cast, so a touch never carries a phase the enum
                // doesn't have. CANCELED is taken to be the last one; a phase added after it would
                // be refused here.
                if (phase < 0 || phase > static_cast<int>(engine::TouchPhase::CANCELED)) {
                    return engine::Error{"a touch phase out of range"};
                }
                touch.phase = static_cast<engine::TouchPhase>(phase);
                f.touches.push_back(touch);
            }
        }
        f.backPressed = j.value("b", false);
        f.quitRequested = j.value("q", false);
        f.focused = !j.value("u", false);
    } catch (const Json::exception& e) {
        return engine::Error{std::string("bad input: ") + e.what()};
    }
    return f;
}

// Turns each three bytes into four letters, so that binary save files fit into a JSON string.
std::string Base64(const std::string& bytes) {
    static const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for strings
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Each byte goes through uint8_t first: where char is signed, a byte of 128 or more would
        // become negative and overwrite the bits of its neighbours.
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) {
            out += ALPHABET[(v >> s) & 63];
        }
    }
    // One byte left over gives two letters and "==", two give three letters and "=". For example
    // "M" is 77: its top six bits are 19 (T), the remaining two shifted up are 16 (Q), and the
    // result is "TQ==".
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        }
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict reverse of Base64: any foreign character, line breaks included, or a length that is not a
// multiple of four gives nothing. Empty text is valid and gives empty bytes.
std::optional<std::string> FromBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group. The shift still
            // happens, so the letters before it stay where a full group would have them.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const int d = value(c);
            // Catches an unknown character or a "=" in the wrong place, and also a letter that
            // follows padding, as in "TQ=A".
            if (d < 0 || pad > 0) {
                return std::nullopt;
            }
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out += static_cast<char>((v >> 16) & 255);
        // Each padding sign stands for one byte less: "TQ==" yields only the first byte, 77, and a
        // group with a single "=" yields two.
        if (pad < 2)
            out += static_cast<char>((v >> 8) & 255);
        if (pad < 1)
            out += static_cast<char>(v & 255);
    }
    return out;
}

// A file name kept in a replay is a plain name in the data folder, never a path out of it.
bool SafeName(const std::string& name) {
    // RestoreFiles joins this name to the data folder, and a slash could lead out of it or, at the
    // front, replace it. A zero byte is refused since the system would end the name there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// An input source that acts on the frame after every other source has given its part; sources
// that join later (a script's first touch) go before it, since it moves itself back to the end
// at the start of every frame.
class LastSource : public engine::IInputSource {
  public:
    explicit LastSource(std::function<void(engine::InputFrame&)> act) : act_(std::move(act)) {}
    void Poll(engine::InputFrame& frame, double) override { act_(frame); }

  private:
    std::function<void(engine::InputFrame&)> act_;
};

// Called from a frame-begin hook. The first call finds nothing to erase and simply adds the
// source, which is how it gets registered at all. The reference belongs to the hook's own copy and
// not to the list, so it stays valid after the erase.
void KeepLast(engine::Engine& engine, const std::shared_ptr<engine::IInputSource>& source) {
    auto& sources = engine.inputSources;
    auto it = std::find(sources.begin(), sources.end(), source);
    if (it != sources.end()) {
        sources.erase(it);
    }
    sources.push_back(source);
}

}  // namespace

// Turns "--seed 7 --headless --bundle-dir art" into "--bundle-dir art". Options are matched as
// whole arguments, with the value as the next one.
std::vector<std::string> ReplayableArgs(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        if (DROPPED_WITH_VALUE.contains(args[i])) {
            // Together with the loop's own step this skips the option and its value. If the value
            // is missing at the end, the loop just finishes.
            ++i;
        } else if (!DROPPED_FLAGS.contains(args[i])) {
            kept.push_back(args[i]);
        }
    }
    return kept;
}

// Gives an object of file name to Base64 text for the folder's own files, without going into
// subfolders. It has to be taken before the run changes any save. A folder that can't be opened
// gives an empty object, and a file that can't be read is left out.
nlohmann::json ReplayRecorder::SnapshotFiles(const std::filesystem::path& folder) {
    Json files = Json::object();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // When the size can't be found, file_size returns the largest possible number, so such a
        // file is skipped by the same test. A file of exactly 1 MiB is still kept.
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > MAX_KEPT_FILE) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".jsonl") || name.ends_with(".png") ||
            name.find(".tmp") != std::string::npos) {
            continue;  // logs, pictures and leftovers are not part of the progress
        }
        auto bytes = engine::ReadFile(entry.path());
        if (bytes) {
            files[name] = Base64(*bytes);
        }
    }
    return files;
}

// An existing file at the path is emptied. The header is written at once, so an unwritable target
// is reported before the run begins. The script may be null, in which case no actions are
// recorded.
engine::Result<std::unique_ptr<ReplayRecorder>> ReplayRecorder::Start(
    const std::filesystem::path& path, uint32_t seed, const std::vector<std::string>& args,
    const nlohmann::json& files, engine::Engine& engine, engine::Script* script) {
    auto recorder = std::make_unique<ReplayRecorder>();
    recorder->path_ = path;
    recorder->fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (recorder->fd_ < 0) {
        return engine::Error{"couldn't write the replay '" + path.string() +
                             "': " + std::strerror(errno)};
    }
    Json header = {
        {"replay", FORMAT}, {"seed", seed}, {"args", ReplayableArgs(args)}, {"files", files}};
    if (!recorder->WriteLine(header.dump())) {
        return engine::Error{"couldn't write the replay '" + path.string() + "'"};
    }
    // The observer and the input source keep this plain pointer. Handing the unique_ptr on doesn't
    // move the object, but destroying it while the engine or script still runs would leave both
    // with a dangling pointer.
    ReplayRecorder* self = recorder.get();
    if (script != nullptr) {
        script->SetObserver([self](const engine::ScriptCommand& cmd) {
            // Stored as the action's name followed by its arguments, the form Install takes apart
            // again.
            Json action = Json::array({cmd.action});
            for (const std::string& a : cmd.args) {
                action.push_back(a);
            }
            self->actions_.push_back(std::move(action));
        });
    }
    // The recorder is the last input source of every frame, so it sees what all the others gave.
    auto source = std::make_shared<LastSource>(
        [self](engine::InputFrame& frame) { self->WriteFrame(frame); });
    engine.AddFrameBeginHook([source, &engine] { KeepLast(engine, source); });
    return recorder;
}

ReplayRecorder::~ReplayRecorder() {
    if (fd_ >= 0) {
        ::fsync(fd_);
        ::close(fd_);
    }
}

// A write may take only part of the text, so the loop carries on from where it stopped until the
// whole line is out.
bool ReplayRecorder::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void ReplayRecorder::WriteFrame(const engine::InputFrame& frame) {
    // Written straight through, frame by frame, so a crash leaves every frame before it.
    Json line = {{"dt", frameTime_}};
    if (auto input = InputJson(frame)) {
        line["in"] = std::move(*input);
    }
    if (!actions_.empty()) {
        line["a"] = std::move(actions_);
        // A moved-from value has no dependable content, so the list is started afresh for the next
        // frame.
        actions_ = Json::array();
    }
    WriteLine(line.dump());
}

// Only a file that is sound as a whole comes back; the first bad line ends the reading with an
// error that names the file and line. "seed" and "args" are required, while "live" and "files" may
// be absent.
engine::Result<Replay> Replay::Load(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        return engine::Error{"couldn't read the replay '" + path.string() + "'"};
    }
    Replay replay;
    std::string text;
    if (!std::getline(in, text)) {
        return engine::Error{path.string() + ": an empty replay"};
    }
    Json header = Json::parse(text, nullptr, false);
    if (header.is_discarded() || !header.is_object() || header.value("replay", 0) != FORMAT) {
        return engine::Error{path.string() + ":1: not a replay of this game"};
    }
    try {
        replay.seed = header.at("seed").get<uint32_t>();
        replay.live = header.value("live", false);
        replay.args = header.at("args").get<std::vector<std::string>>();
        // Kept in a variable because items() only refers to the object it walks; a temporary could
        // be gone before the loop starts.
        const Json files = header.value("files", Json::object());
        for (const auto& [name, data] : files.items()) {
            auto bytes = FromBase64(data.get<std::string>());
            if (!SafeName(name) || !bytes) {
                return engine::Error{path.string() + ":1: a bad save file '" + name + "'"};
            }
            replay.files.emplace_back(name, std::move(*bytes));
        }
    } catch (const Json::exception& e) {
        return engine::Error{path.string() + ":1: " + e.what()};
    }
    size_t lineNumber = 1;
    while (std::getline(in, text)) {
        ++lineNumber;
        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        Json line = Json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object() || !line.contains("dt") ||
            !line["dt"].is_number()) {
            // A run that crashed may have left half a line at the end.
            if (in.peek() == std::char_traits<char>::eof()) {
                break;
            }
            return engine::Error{where + "not a frame"};
        }
        Frame frame;
        frame.dt = line["dt"].get<double>();
        // Both 0 and 1 second are accepted; -0.1 and 1.5 are not.
        if (!(frame.dt >= 0.0 && frame.dt <= 1.0)) {
            return engine::Error{where + "a frame time out of range"};
        }
        if (line.contains("in")) {
            auto input = InputFromJson(line["in"]);
            if (!input) {
                return engine::Error{where + input.GetError().message};
            }
            frame.input = std::move(*input);
        }
        if (line.contains("a")) {
            try {
                frame.actions = line["a"].get<std::vector<std::vector<std::string>>>();
            } catch (const Json::exception&) {
                return engine::Error{where + "bad script actions"};
            }
        }
        replay.frames.push_back(std::move(frame));
    }
    return replay;
}

// Builds a header that Load accepts, with no save files and with "live" set. The arguments go in
// as given and are not passed through ReplayableArgs.
nlohmann::json Replay::BotPlayHeader(uint32_t seed, const std::vector<std::string>& args) {
    return {{"replay", FORMAT},
            {"seed", seed},
            {"args", args},
            {"files", Json::object()},
            {"live", true}};
}

// Stops at the first file that can't be written and leaves those already written in place. Files
// in the folder under other names are not removed. It has to run before the game reads its saves.
engine::Status Replay::RestoreFiles(const std::filesystem::path& dataFolder) const {
    for (const auto& [name, bytes] : files) {
        if (auto st = engine::WriteFileAtomic(dataFolder / name, bytes); !st) {
            return st;
        }
    }
    return {};
}

// The hook and the source share one position. At the start of a frame the hook runs that frame's
// actions, then the source, polled last, supplies its input and moves on. After the last frame
// both do nothing, so input from the other sources gets through again.
void Replay::Install(engine::Engine& engine) {
    auto next = std::make_shared<size_t>(0);
    engine.AddFrameBeginHook([this, next] {
        if (*next >= frames.size()) {
            return;
        }
        for (const auto& action : frames[*next].actions) {
            // Input actions were recorded twice, as an action and as the input they caused;
            // running them here as well would apply them a second time.
            if (action.empty() || INPUT_ACTIONS.contains(action[0])) {
                continue;
            }
            if (const engine::ScriptAction* a = engine::ScriptActions::Find(action[0]);
                a && a->run) {
                a->run(engine::ScriptArgs(action.begin() + 1, action.end()));
            }
        }
    });
    auto source = std::make_shared<LastSource>([this, next](engine::InputFrame& frame) {
        if (*next >= frames.size()) {
            return;
        }
        // The only place where the position advances. If the hook moved it too, actions and input
        // would come from different frames.
        const Frame& recorded = frames[(*next)++];
        engine::InputFrame replayed = recorded.input.value_or(engine::InputFrame{});
        if (!recorded.input) {
            // An empty recorded frame keeps only where the mouse was left.
            replayed.mousePosition = frame.mousePosition;
        }
        // Replaces everything the other sources gave, so a real mouse or keyboard can't disturb
        // the replay.
        frame = std::move(replayed);
    });
    engine.AddFrameBeginHook([source, &engine] { KeepLast(engine, source); });
}

namespace {
// A signal handler receives nothing but the signal's number, so the open file and the finished
// line wait here.
int crashFd = -1;
std::string crashLine;

// Keeps to calls that are allowed in a signal handler and builds no text, since memory may already
// be damaged. Restoring the default action and raising the signal again ends the process the way
// the signal would have without this handler.
extern "C" void OnCrashSignal(int signal) {
    if (crashFd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(crashFd, crashLine.data(), crashLine.size());
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
}  // namespace

// Opens the file and prepares the line before any handler is installed, so a crash can't find them
// half ready. The file is opened for appending and keeps earlier entries. If it can't be opened,
// the handlers are still set but write nothing.
void NoteReplayForCrashes(const std::filesystem::path& replay,
                          const std::filesystem::path& crashes) {
    crashFd = ::open(crashes.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The path is made absolute so that the entry still leads to the replay when read from another
    // working directory.
    crashLine = Json{{"type", "crash"},
                     {"message", "the game stopped on a fatal signal"},
                     {"replay", std::filesystem::absolute(replay).string()}}
                    .dump() +
                "\n";
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(s, OnCrashSignal);
    }
}

}  // namespace pigmora
