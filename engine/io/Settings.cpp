/*
 * Keeps one store in memory that mirrors the settings file. Every public call goes through Get,
 * which loads the file on first use, after Reload, or when the data folder has changed. The
 * setters and deletions change the map and then have Save rewrite the whole file. A failed save is
 * only logged, and the new value stays in memory.
 */
#include "engine/io/Settings.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"

namespace engine {

Settings::Store& Settings::Get() {
    static Store store;
    std::filesystem::path path = DataFolder::File(FILE_NAME);
    if (store.loaded && store.path == path) {
        return store;
    }
    store = Store{};
    // Marked as loaded before reading, so a missing or unreadable file is dealt with once and not
    // at each access.
    store.loaded = true;
    store.path = path;
    if (InspectEntry(path) == EntryKind::MISSING) {
        return store;
    }
    auto bytes = ReadRegularFile(path, MAX_FILE_BYTES);
    // Parsing is told not to throw: bad text gives a discarded value and a failed read gives null,
    // so the one is_object test catches both.
    nlohmann::json doc = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
        Debug::LogError("Settings file '" + path.string() + "' is unreadable" +
                        (bytes ? std::string() : " (" + bytes.GetError().message + ")") +
                        "; starting afresh");
        std::error_code ec;
        // Moving the entry away keeps its contents from being replaced by the next Save, and frees
        // the name when something other than a regular file holds it.
        std::filesystem::rename(path, path.string() + ".bad", ec);
        return store;
    }
    // Each value is stored as {"i": n}, {"f": x} or {"s": "text"} so its type survives.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        // Entries of another shape are left out of the store, so the next Save writes the file
        // without them.
        if (!v.is_object() || v.size() != 1) {
            continue;
        }
        // An unsigned number above the signed range would wrap to a negative one.
        if (v.contains("i") && v["i"].is_number_integer() &&
            !(v["i"].is_number_unsigned() &&
              v["i"].get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
            store.values[it.key()] = v["i"].get<int64_t>();
        } else if (v.contains("f") && v["f"].is_number()) {
            // Whole numbers are accepted here too: {"f": 2} loads as 2.0.
            store.values[it.key()] = v["f"].get<double>();
        } else if (v.contains("s") && v["s"].is_string()) {
            store.values[it.key()] = v["s"].get<std::string>();
        }
    }
    return store;
}

void Settings::Save(Store& store) {
    // Starts as an object so that an empty store is written as {}; a null document would be
    // unreadable on the next load.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : store.values) {
        if (auto* i = std::get_if<int64_t>(&value)) {
            doc[key] = {{"i", *i}};
        } else if (auto* f = std::get_if<double>(&value)) {
            doc[key] = {{"f", *f}};
        } else {
            doc[key] = {{"s", std::get<std::string>(value)}};
        }
    }
    if (auto st = DataFolder::Ensure(); !st) {
        Debug::LogError(st.GetError().message);
        return;
    }
    if (auto st = WriteFileAtomic(store.path, doc.dump(1)); !st) {
        Debug::LogError("Couldn't save settings: " + st.GetError().message);
    }
}

int64_t Settings::GetInt(std::string_view key, int64_t fallback) {
    Store& s = Get();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        return fallback;
    }
    // Types are not converted: a number stored with SetFloat gives the fallback here, and one
    // stored with SetInt does so in GetFloat.
    if (auto* i = std::get_if<int64_t>(&it->second)) {
        return *i;
    }
    return fallback;
}

double Settings::GetFloat(std::string_view key, double fallback) {
    Store& s = Get();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        return fallback;
    }
    if (auto* f = std::get_if<double>(&it->second)) {
        return *f;
    }
    return fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
    Store& s = Get();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        return std::string(fallback);
    }
    if (auto* str = std::get_if<std::string>(&it->second)) {
        return *str;
    }
    return std::string(fallback);
}

void Settings::SetInt(std::string_view key, int64_t value) {
    Store& s = Get();
    s.values[std::string(key)] = value;
    Save(s);
}

void Settings::SetFloat(std::string_view key, double value) {
    Store& s = Get();
    s.values[std::string(key)] = value;
    Save(s);
}

void Settings::SetString(std::string_view key, std::string_view value) {
    Store& s = Get();
    s.values[std::string(key)] = std::string(value);
    Save(s);
}

bool Settings::HasKey(std::string_view key) {
    return Get().values.count(key) > 0;
}

void Settings::DeleteKey(std::string_view key) {
    Store& s = Get();
    auto it = s.values.find(key);
    // Deleting an absent key does not touch the disk.
    if (it != s.values.end()) {
        s.values.erase(it);
        Save(s);
    }
}

void Settings::DeleteAll() {
    Store& s = Get();
    s.values.clear();
    Save(s);
}

void Settings::Reload() {
    // Only the flag is cleared; the next Get replaces the old values.
    Get().loaded = false;
}

}  // namespace engine
