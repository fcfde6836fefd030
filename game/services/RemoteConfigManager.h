#pragma once
// Remote configuration as the game uses it: the built-in default of every key, handed to the
// remote-configuration service; the fetch, started once the online services are ready; and the
// activation of fetched values at moments the game chooses, each announced once with the event
// bus's config-loaded event. Game code reads values through ServicesManager.
//
// Threads: the fetch completes through the main-thread hand-off; it only sets the two flags,
// which the main thread reads in its per-frame checks.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk {
class RemoteConfigService;
}

namespace pigmora {

class RemoteConfigManager {
  public:
    // The settings-store key that asks for a fetch past the service's cache at the next start.
    static constexpr std::string_view CONFIG_STATE = "CONFIG_STATE";

    using Default = std::variant<int64_t, int32_t, double, std::string>;

    // Builds the defaults, in the order of the key table.
    RemoteConfigManager();

    // The service to ask; the defaults are handed to it at once. None: only defaults.
    void SetService(sdk::RemoteConfigService* service);
    // Hands the whole defaults map to the service.
    void InitDefaults();
    // The online services are ready: fetch, past the cache when "CONFIG_STATE" is 1 (which is
    // cleared only once that fetch succeeds).
    void OnAvailable();
    // Activates fetched values and raises the config-loaded event, once per fetch, when the
    // services are available.
    void AttemptActivate();

    // The current value of a key in the wanted kind. A remote value that does not convert is
    // reported and the default is answered; so is a number outside the key's valid range
    // (logged once per key and value; a volume is clamped instead); a key without a default is
    // logged and answers 0 or an empty text. Integer keys read as doubles convert.
    int64_t GetLong(std::string_view key) const;
    double GetDouble(std::string_view key) const;
    std::string GetString(std::string_view key) const;

    // A fetch has finished, successfully or not.
    bool Synced() const { return synced.load(); }
    bool PendingUpdate() const { return pendingUpdate.load(); }
    // Fetched values are current: an activation in this run brought values from the source.
    // Until then every key answers its built-in default, which is not the source's word.
    bool HasRemoteValues() const { return remoteValues; }
    const std::vector<std::pair<std::string, Default>>& Defaults() const { return defaults; }

    // Back to the start of a run: nothing fetched, nothing pending; a fetch still in flight
    // is forgotten (tests).
    void Reset();

  private:
    const Default* FindDefault(std::string_view key) const;
    int64_t DefaultLong(std::string_view key) const;
    double DefaultDouble(std::string_view key) const;
    template <typename T>
    T InRange(std::string_view key, T value, T fallback) const;
    void OnFetched(bool succeeded, bool forced, uint32_t run);

    std::atomic<bool> synced{false};
    std::atomic<bool> pendingUpdate{false};
    std::vector<std::pair<std::string, Default>> defaults;
    sdk::RemoteConfigService* service = nullptr;
    uint32_t run = 0;  // counts Reset()s, so that a fetch of an earlier run is ignored
    bool remoteValues = false;
    // Out-of-range values already logged, as "key=value".
    mutable std::set<std::string, std::less<>> reportedOutOfRange;
};

}  // namespace pigmora
