#pragma once
// The typed key-value settings store (whole numbers, reals, strings), kept as
// "settings.json" in the data folder. Every change is saved at once, atomically. A missing or
// unreadable file starts an empty store (an unreadable one, one larger than
// MAX_FILE_BYTES or a name taken by anything but a regular file, is logged and set aside).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
  public:
    static constexpr const char* FILE_NAME = "settings.json";
    // A store of a few dozen keys is a few kilobytes; a larger file is treated as unreadable.
    static constexpr size_t MAX_FILE_BYTES = 1u << 20;

    static int64_t GetInt(std::string_view key, int64_t fallback = 0);
    static double GetFloat(std::string_view key, double fallback = 0.0);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetInt(std::string_view key, int64_t value);
    static void SetFloat(std::string_view key, double value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Forgets what is in memory; the next access reads the file in the data folder again.
    static void Reload();

  private:
    using Value = std::variant<int64_t, double, std::string>;
    struct Store {
        bool loaded = false;
        std::filesystem::path path;
        std::map<std::string, Value, std::less<>> values;
    };
    static Store& Get();
    static void Save(Store& store);
};

}  // namespace engine
