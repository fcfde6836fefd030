#pragma once
// How the local online services behave in a run (`--services FILE|off`): a JSON object whose
// keys are all optional. Unknown keys and values of the wrong type are errors naming the key,
// so a misspelt setting is never silently ignored.
//
//   available      bool    the services' dependency check succeeds (default true)
//   checkDelay     s       how long that check takes (default 0: the next frame)
//   signIn         "ok" | "fail" | "cancel"   how the game-services sign-in ends (default "ok")
//   signInDelay    s       how long sign-in takes (default 0)
//   account        text    the player's account name in the game-services store ("Player")
//   db             path    the game-services store (default "services.db" in the data folder)
//   saveDelay      s       how long a saved-game operation takes (default 0)
//   saveStatus     text | null   a status every saved-game operation answers (null: real)
//   connectTimeout s       HTTP connect timeout of fetches and downloads (default 5)
//   totalTimeout   s       HTTP total timeout (default 30)
//   lowSpeedLimit  bytes/s a transfer slower than this for lowSpeedTime is given up (1024)
//   lowSpeedTime   s       (default 5)

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/Result.h"
#include "sdk/Ads.h"

namespace sdk {

enum class SignInOutcome { OK, FAIL, CANCEL };
const char* SignInOutcomeName(SignInOutcome outcome);

struct ServicesSettings {
    bool available = true;
    double checkDelay = 0;
    SignInOutcome signIn = SignInOutcome::OK;
    double signInDelay = 0;
    std::string account = "Player";
    std::filesystem::path db;
    double saveDelay = 0;
    std::optional<std::string> saveStatus;
    double connectTimeout = 5;
    double totalTimeout = 30;
    double lowSpeedLimit = 1024;
    double lowSpeedTime = 5;

    // What `--services off` means: a device without the services (their check fails and
    // nobody signs in).
    static ServicesSettings Off();
    static engine::Result<ServicesSettings> Parse(std::string_view json);
    // FILE, or the word "off".
    static engine::Result<ServicesSettings> Load(const std::string& fileOrOff);
};

// `--ads FILE`: a JSON object with any of the placements "interstitial", "reward" and
// "slotReward", each an object with any of "fill" (0..1), "loadDelay" (s), "showSeconds" (s;
// 0: until closed) and "showFails" (bool). A placement not named keeps `base`.
engine::Result<std::map<std::string, SimulatedPlacement>> ParseAdPlacements(
    std::string_view json, const SimulatedPlacement& base);
engine::Result<std::map<std::string, SimulatedPlacement>> LoadAdPlacements(
    const std::string& file, const SimulatedPlacement& base);

}  // namespace sdk
