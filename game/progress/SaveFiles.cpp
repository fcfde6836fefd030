/*
 * Does the file work beneath saving: it checks sizes before reading, replaces saves through a
 * temporary file, and moves unreadable ones out of the way. Paths for writing and moving come from
 * the engine's data folder, while reading takes the path it is given. Errors come back as values
 * or are logged, and no state is kept between calls.
 */
#include "game/progress/SaveFiles.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace pigmora {
namespace {

namespace fs = std::filesystem;

std::string TimeStamp() {
    engine::LocalDateTime t = engine::Clock::LocalNow();
    char text[32];
    // Fixed widths with leading zeros make names sort by time: 5 March 2024, 07:08:09 gives
    // "20240305-070809".
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace

engine::Result<std::vector<uint8_t>> SaveFiles::ReadBounded(const fs::path& path,
                                                            uint64_t maxBytes) {
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    if (ec) {
        return engine::MakeError("can't read '" + path.filename().string() + "': " + ec.message());
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > maxBytes) {
        return engine::MakeError("'" + path.filename().string() + "' holds " +
                                 std::to_string(size) + " bytes, more than " +
                                 std::to_string(maxBytes));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The peek must hit the end of the file; a file that grew after its size was taken is refused
    // instead of being returned cut short. An empty file passes and gives no bytes.
    if (!in ||
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        return engine::MakeError("can't read '" + path.filename().string() + "'");
    }
    return bytes;
}

engine::Status SaveFiles::Write(std::string_view name, std::span<const uint8_t> bytes) {
    engine::Status st = engine::DataFolder::Ensure();
    // The write is tried only when the folder is there; otherwise the folder's error is the one
    // logged and returned.
    if (st) {
        st = engine::WriteFileAtomic(
            engine::DataFolder::File(name),
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    if (!st) {
        engine::Debug::LogError("Couldn't save '" + std::string(name) +
                                "': " + st.GetError().message);
    }
    return st;
}

std::optional<fs::path> SaveFiles::SetAside(std::string_view name) {
    const fs::path from = engine::DataFolder::File(name);
    const std::string stem = std::string(name) + ".bad-" + TimeStamp();
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        // The first try has no number, so the second name ends in "-2".
        fs::path to = engine::DataFolder::File(n == 1 ? stem : stem + "-" + std::to_string(n));
        if (fs::exists(to, ec)) {
            continue;
        }
        // link + unlink rather than rename: a rename would replace a file of that name made
        // in the meantime.
        fs::create_hard_link(from, to, ec);
        if (ec) {
            fs::rename(from, to, ec);  // file systems without hard links
            if (ec) {
                break;
            }
        } else {
            // The data already has its new name here, so removing the old one loses nothing.
            fs::remove(from, ec);
        }
        engine::Debug::LogWarning("The unreadable save '" + std::string(name) +
                                  "' was set aside as '" + to.filename().string() + "'");
        return to;
    }
    engine::Debug::LogError("Couldn't set the unreadable save '" + std::string(name) +
                            "' aside: " + ec.message());
    return std::nullopt;
}

void SaveFiles::RemoveStaleTemporaries(std::string_view name) {
    // engine::WriteFileAtomic writes ".NAME.tmp<pid>-<n>" beside its target.
    const std::string prefix = "." + std::string(name) + ".tmp";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(engine::DataFolder::Path(), ec)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with(prefix)) {
            continue;
        }
        char* end = nullptr;
        // For ".gameState.gd.tmp412-3" this reads 412 and stops at the '-'. A name without that
        // '-' after the number is left alone.
        const long pid = std::strtol(file.c_str() + prefix.size(), &end, 10);
        if (end == nullptr || *end != '-') {
            continue;
        }
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH counts as
        // gone; a process we may not signal still runs, so its file stays. Numbers of 0 or below
        // are handled first because kill would take them as process groups.
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code removeError;
            fs::remove(entry.path(), removeError);
        }
    }
}

}  // namespace pigmora
