/*
 * Wraps the engine's file functions for save files, addressing them by bare name inside the data
 * folder, except for reads, which take a full path. The functions share no state. Failures come
 * back as a result, a status or an empty optional, and those of writing and setting aside are
 * logged here as well.
 */
#include "game/progress/SaveFiles.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace pigmora {
namespace {

namespace fs = std::filesystem;

// Local time to the second with zero padding, so 5 March 2024, 07:08:09 gives "20240305-070809".
// Two calls within one second give the same text, which is why SetAside also counts.
std::string TimeStamp() {
    engine::LocalDateTime t = engine::Clock::LocalNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace

engine::Result<std::vector<uint8_t>> SaveFiles::ReadBounded(const fs::path& path,
                                                            uint64_t maxBytes) {
    auto text = engine::ReadRegularFile(path, static_cast<size_t>(maxBytes));
    if (!text) {
        return text.GetError();
    }
    return std::vector<uint8_t>(text->begin(), text->end());
}

engine::Status SaveFiles::Write(std::string_view name, std::span<const uint8_t> bytes) {
    // The folder must exist before the temporary file can be made in it; if that fails, the write
    // is skipped and the folder's error is the one logged and returned.
    engine::Status st = engine::DataFolder::Ensure();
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
        // The first try uses the bare stem, later ones append the counter: "-2" for n = 2, up to
        // "-999".
        fs::path to = engine::DataFolder::File(n == 1 ? stem : stem + "-" + std::to_string(n));
        if (fs::exists(to, ec)) {
            continue;
        }
        // link + unlink rather than rename: a rename would replace a file of that name made
        // in the meantime.
        fs::create_hard_link(from, to, ec);
        // The rename writes its own outcome into ec, so a success goes on to the warning below,
        // while a failure leaves the loop with the reason for the error message.
        if (ec) {
            fs::rename(from, to, ec);  // file systems without hard links
            if (ec) {
                break;
            }
        } else {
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
    engine::RemoveStaleTemporaries(engine::DataFolder::Path(), name);
}

}  // namespace pigmora
