#include "game/services/PlayGamesConfiguration.h"

#include <limits>
#include <map>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"
#include "game/services/ServicesManager.h"
#include "sdk/GameServices.h"

namespace pigmora {

bool PlayGamesConfiguration::initialized = false;

namespace {

PlayGamesConfiguration::Account& TheAccount() {
    static PlayGamesConfiguration::Account account;
    return account;
}

// Increments asked for in this frame, summed by key; they leave together in the next frame.
struct PendingBatch {
    std::map<std::string, int32_t> steps;
    bool flushQueued = false;
    // Bumped by Reset so that a flush queued before it does nothing.
    uint64_t generation = 0;
};
PendingBatch& Pending() {
    static PendingBatch batch;
    return batch;
}

constexpr const char* COLOURED[] = {"BLUE", "RED", "PURPLE", "YELLOW", "GREEN", "ORANGE", "WHITE"};

std::string TitleCase(std::string_view upper) {
    std::string out(upper);
    for (size_t i = 1; i < out.size(); ++i) {
        out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

std::string Lower(std::string_view upper) {
    std::string out(upper);
    for (char& c : out) {
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

constexpr const char* ROMAN[] = {"I", "II", "III"};

void AddTiers(std::vector<sdk::AchievementDefinition>& out, const std::string& keyStem,
              const std::string& title, const std::string& what,
              const std::array<int32_t, 3>& steps) {
    for (int tier = 0; tier < 3; ++tier) {
        out.push_back({keyStem + std::to_string(tier + 1), title + " " + ROMAN[tier],
                       "Clear " + std::to_string(steps[tier]) + " " + what, steps[tier]});
    }
}

sdk::GameServices* Services() {
    return ServicesManager::GameServicesService();
}

}  // namespace

void PlayGamesConfiguration::SetAccount(Account account) {
    TheAccount() = std::move(account);
}

void PlayGamesConfiguration::Initialize() {
    if (initialized) {
        return;
    }
    initialized = true;
    engine::EventLog::Write("service", "gameServices", {{"call", "gameServices"}});
    if (ServicesManager::GameServicesService() == nullptr) {
        engine::Debug::LogWarning("No game-services platform: nobody signs in");
        return;
    }
    // The platform was given its definitions when it was made (the app's services set-up);
    // starting it is signing in.
    Authenticate();
}

void PlayGamesConfiguration::Authenticate() {
    const Account& account = TheAccount();
    if (account.declinedSignIn && account.declinedSignIn()) {
        return;
    }
    sdk::GameServices* services = Services();
    if (services == nullptr) {
        engine::Debug::LogWarning("Sign-in asked for, but there are no game services");
        return;
    }
    services->SignIn([](sdk::ServiceStatus status, const sdk::Player&) {
        // A failed sign-in changes nothing: the player is asked again on the next start.
        if (status == sdk::ServiceStatus::SUCCESS && TheAccount().onSignedIn) {
            TheAccount().onSignedIn();
        }
    });
}

void PlayGamesConfiguration::UserRequestLogIn() {
    if (const Account& account = TheAccount(); account.setDeclinedSignIn) {
        account.setDeclinedSignIn(false);
    }
    if (!initialized) {
        Initialize();
    } else if (!Authenticated()) {
        Authenticate();
    }
}

void PlayGamesConfiguration::SignOut() {
    if (sdk::GameServices* services = Services()) {
        services->SignOut();
    }
    if (const Account& account = TheAccount(); account.setDeclinedSignIn) {
        account.setDeclinedSignIn(true);
    }
}

bool PlayGamesConfiguration::Authenticated() {
    sdk::GameServices* services = Services();
    return services != nullptr && services->IsSignedIn();
}

void PlayGamesConfiguration::UnlockAchievement(std::string_view id) {
    // Reported whether signed in or not: the platform refuses it for nobody.
    if (sdk::GameServices* services = Services()) {
        services->UnlockAchievement(id);
    }
}

std::vector<std::string> PlayGamesConfiguration::MatchAchievements(CubeColor color,
                                                                   bool isPowered) {
    std::string stem;
    switch (color) {
        case CubeColor::BLUE:
        case CubeColor::RED:
        case CubeColor::PURPLE:
        case CubeColor::YELLOW:
        case CubeColor::GREEN:
        case CubeColor::ORANGE:
        case CubeColor::WHITE:
            stem = std::string("ACH_") + COLOURED[static_cast<int>(color) - 1] +
                   (isPowered ? "_POWERED_MATCHES_" : "_MATCHES_");
            break;
        case CubeColor::GREY:
            stem = "ACH_GREY_MATCHES_";
            break;
        case CubeColor::BLACK:
            stem = "ACH_BLACK_MATCHES_";
            break;
        default:
            return {};
    }
    return {stem + "1", stem + "2", stem + "3"};
}

void PlayGamesConfiguration::IncrementMatch(CubeColor color, bool isPowered) {
    auto keys = MatchAchievements(color, isPowered);
    if (keys.empty()) {
        return;
    }
    PendingBatch& pending = Pending();
    for (auto& key : keys) {
        int32_t& steps = pending.steps[std::move(key)];
        if (steps < std::numeric_limits<int32_t>::max()) {
            ++steps;
        }
    }
    if (!pending.flushQueued) {
        pending.flushQueued = true;
        // Work posted now runs at the start of the next frame: the "wait one frame".
        engine::MainThread::Post([generation = pending.generation] {
            if (Pending().generation == generation) {
                FlushIncrements();
            }
        });
    }
}

void PlayGamesConfiguration::FlushIncrements() {
    PendingBatch& pending = Pending();
    pending.flushQueued = false;
    std::vector<sdk::AchievementIncrement> batch;
    batch.reserve(pending.steps.size());
    for (auto& [id, steps] : pending.steps) {
        batch.push_back({id, steps});
    }
    pending.steps.clear();
    if (sdk::GameServices* services = Services(); services != nullptr && !batch.empty()) {
        services->IncrementAchievements(std::move(batch));
    }
}

size_t PlayGamesConfiguration::PendingIncrements() {
    return Pending().steps.size();
}

void PlayGamesConfiguration::ReportLeaderboardScore(int64_t value, std::string_view leaderboardId) {
    if (sdk::GameServices* services = Services()) {
        services->ReportScore(leaderboardId, value);
    }
}

std::vector<sdk::AchievementDefinition> PlayGamesConfiguration::AchievementDefinitions() {
    std::vector<sdk::AchievementDefinition> out;
    const char* sizes[] = {"four", "five", "six"};
    for (int n = 4; n <= 6; ++n) {
        out.push_back({"ACH_MATCH_" + std::to_string(n), "Match of " + std::string(sizes[n - 4]),
                       "Clear " + std::to_string(n) + " or more blocks in one match", 0});
    }
    for (const char* colour : COLOURED) {
        AddTiers(out, std::string("ACH_") + colour + "_MATCHES_", TitleCase(colour) + " blocks",
                 Lower(colour) + " blocks", MATCH_STEPS);
    }
    AddTiers(out, "ACH_GREY_MATCHES_", "Grey blocks", "grey blocks", GREY_BLACK_MATCH_STEPS);
    AddTiers(out, "ACH_BLACK_MATCHES_", "Black blocks", "black blocks", GREY_BLACK_MATCH_STEPS);
    for (const char* colour : COLOURED) {
        AddTiers(out, std::string("ACH_") + colour + "_POWERED_MATCHES_",
                 "Powered " + Lower(colour), "powered " + Lower(colour) + " blocks",
                 POWERED_MATCH_STEPS);
    }
    for (int group = 0; group <= 8; ++group) {
        out.push_back({"ACH_THREE_STARS_levelGroup" + std::to_string(group),
                       "Three stars, group " + std::to_string(group + 1),
                       "Earn three stars on every level of group " + std::to_string(group + 1), 0});
    }
    return out;
}

std::vector<sdk::LeaderboardDefinition> PlayGamesConfiguration::LeaderboardDefinitions() {
    std::vector<sdk::LeaderboardDefinition> out;
    for (const char* type : {"Survivor", "TimeChallenge", "TimeAttack"}) {
        for (const char* layout : {"EIGHT", "SIX", "FOUR", "THREE_L", "THREE_R", "TWO"}) {
            const std::string key = std::string("LB_") + type + "_" + layout;
            out.push_back({key, std::string(type) + " " + layout,
                           std::string_view(type) == "TimeChallenge"
                               ? sdk::ScoreOrder::SMALLER_IS_BETTER
                               : sdk::ScoreOrder::LARGER_IS_BETTER});
        }
    }
    return out;
}

void PlayGamesConfiguration::Reset() {
    initialized = false;
    PendingBatch& pending = Pending();
    pending.steps.clear();
    pending.flushQueued = false;
    ++pending.generation;
    TheAccount() = {};
}

}  // namespace pigmora
