/*
 * Holds the table of built-in configuration values with their valid ranges, and finds an entry by
 * its key. The table is a compile-time constant, so the entries, pointers and text views handed
 * out stay valid for the whole program. RemoteConfigManager copies the values through All() and
 * looks up the ranges through Find(); ServicesManager falls back on Find() for a list that does
 * not parse.
 */
#include "game/services/RemoteConfigDefaults.h"

#include <array>
#include <string>
#include <unordered_map>

namespace pigmora {
namespace {

using Entry = RemoteConfigDefaults::Entry;
// Fixes the literal's type to int64_t, so that the entry's variant holds its first alternative and
// GetKind() answers INTEGER: I(800) makes an integer key, 0.02 a number key. A number key with a
// whole value is therefore written with a decimal point, as 1.0 or 0.0 in the table.
constexpr int64_t I(int64_t v) {
    return v;
}
// Makes a text literal the variant's string_view alternative. Nothing is copied: the view points
// at the literal itself, so T must not be given text that lives shorter than the table.
constexpr std::string_view T(std::string_view v) {
    return v;
}

// Far above any price or payout the game has; a remote value past them is a mistake.
constexpr double PRICE_MAX = 1'000'000;
// The bounds are inclusive: a fetched maxForWin of 10000 is taken, while 10001 is refused and the
// default 10 answers, since only clamped entries move to the nearest bound.
constexpr double GOLD_PAY_MAX = 10'000;

// Ad unit ids are settings of this build: the local advertising stand-in answers these.
constexpr std::array DEFAULTS = std::to_array<Entry>({
    {"powered100Cost", I(800), 0, PRICE_MAX},
    {"powered50Cost", I(400), 0, PRICE_MAX},
    {"powered25Cost", I(200), 0, PRICE_MAX},
    {"bonustime60Cost", I(200), 0, PRICE_MAX},
    {"bonustime30Cost", I(100), 0, PRICE_MAX},
    {"bonustime15Cost", I(50), 0, PRICE_MAX},
    {"levelGroup1Cost", I(50), 0, PRICE_MAX},
    {"levelGroup2Cost", I(50), 0, PRICE_MAX},
    {"levelGroup3Cost", I(50), 0, PRICE_MAX},
    {"levelGroup4Cost", I(50), 0, PRICE_MAX},
    {"levelGroup5Cost", I(50), 0, PRICE_MAX},
    {"levelGroup6Cost", I(50), 0, PRICE_MAX},
    {"levelGroup7Cost", I(50), 0, PRICE_MAX},
    {"levelGroup8Cost", I(50), 0, PRICE_MAX},
    {"levelGroup9Cost", I(50), 0, PRICE_MAX},
    {"levelGroup10Cost", I(50), 0, PRICE_MAX},
    {"Survivor8Cost", I(50), 0, PRICE_MAX},
    {"Survivor4Cost", I(50), 0, PRICE_MAX},
    {"Survivor3LCost", I(50), 0, PRICE_MAX},
    {"Survivor3RCost", I(50), 0, PRICE_MAX},
    {"Survivor2Cost", I(50), 0, PRICE_MAX},
    {"TimeAttack8Cost", I(50), 0, PRICE_MAX},
    {"TimeAttack4Cost", I(50), 0, PRICE_MAX},
    {"TimeAttack3LCost", I(50), 0, PRICE_MAX},
    {"TimeAttack3RCost", I(50), 0, PRICE_MAX},
    {"TimeAttack2Cost", I(50), 0, PRICE_MAX},
    {"TimeChallenge8Cost", I(50), 0, PRICE_MAX},
    {"TimeChallenge4Cost", I(50), 0, PRICE_MAX},
    {"TimeChallenge3LCost", I(50), 0, PRICE_MAX},
    {"TimeChallenge3RCost", I(50), 0, PRICE_MAX},
    {"TimeChallenge2Cost", I(50), 0, PRICE_MAX},
    {"goldPerPoint", 0.02, 0, 100},
    {"goldPerStar", 0.0, 0, 10000},
    {"multiplierPerStar", 0.75, 0, 100},
    {"minForLoss", I(1), 0, GOLD_PAY_MAX},
    {"minForWin", I(2), 0, GOLD_PAY_MAX},
    {"maxForLoss", I(5), 0, GOLD_PAY_MAX},
    {"maxForWin", I(10), 0, GOLD_PAY_MAX},
    {"storyLevelGoldMultiplier", 1.0, 0, 100},
    {"survivorLevelGoldMultiplier", 2.0, 0, 100},
    {"timeChallengeLevelGoldMultiplier", 2.0, 0, 100},
    {"timeAttackLevelGoldMultiplier", 2.0, 0, 100},
    {"minLevelForAds", I(2), 0, 10000},
    {"minLevelInSessionBeforeAd", I(1), 0, 10000},
    {"adChance", 0.4, 0, 1},
    {"rewardAdGoldAmount", I(10), 0, GOLD_PAY_MAX},
    {"mostRecentUpdateWithLevels", T("0.7")},
    {"updateIfOlderVersion", T("1.1")},
    {"levelDataName", T("levelData.ld")},
    {"androidInterstitialAdId", T("local-android-interstitial")},
    {"iosInterstitialAdId", T("local-ios-interstitial")},
    {"androidRewardVideoId", T("local-android-reward-video")},
    {"iosRewardVideoId", T("local-ios-reward-video")},
    {"androidChallengeSlotVideoId", T("local-android-challenge-slot-video")},
    {"iosChallengeSlotVideoId", T("local-ios-challenge-slot-video")},
    {"numAttemptsBetweenPowerupReminders", I(4), 0, 1000},
    {"cubeParticleFrequency", I(2), 0, 100},
    {"showTutorialTextLevels", T("0,9,10,11,27,39,48,57,63,72,74")},
    {"initialSfxVolume", 0.4, 0, 1, true},
    {"initialMusicVolume", 0.4, 0, 1, true},
    {"inGameAnnouncementType", I(0), 0, 100},
    {"inGameAnnouncementTitle", T("")},
    {"inGameAnnouncementBody", T("")},
    {"inGameAnnouncementId", T("")},
    {"dailyChallengeDifficultyJumps", T("18,36,45,58,72,100")},
    {"rewardDataName", T("rewardData.rd")},
    {"challengeDataName", T("challengeData.cd")},
    {"numberFreeDailyChallenges", I(1), 0, 3},
    {"numberOfChallengeSlots", I(3), 1, 3},
});

}  // namespace

std::span<const RemoteConfigDefaults::Entry> RemoteConfigDefaults::All() {
    return DEFAULTS;
}

const RemoteConfigDefaults::Entry* RemoteConfigDefaults::Find(std::string_view key) {
    // Built on the first call and only read afterwards; the language runs this initialisation once
    // even when several threads arrive together.
    static const auto index = [] {
        std::unordered_map<std::string_view, const Entry*> map;
        for (const Entry& e : DEFAULTS) {
            // emplace keeps the first entry of a repeated key, so a second one could not be found
            // here although All() would still list it.
            map.emplace(e.key, &e);
        }
        return map;
    }();
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace pigmora
