/*
 * Holds the built-in configuration values in one compile-time table and offers them in two ways.
 * All() exposes the table in its written order, which RemoteConfigManager copies when it is
 * constructed, while Find() looks up a single key through a hash index, as ServicesManager does
 * when a fetched list cannot be parsed. The table is constant and lives as long as the program, so
 * the spans, views and entry pointers handed out stay valid.
 */
#include "game/services/RemoteConfigDefaults.h"

#include <array>
#include <string>
#include <unordered_map>

namespace pigmora {
namespace {

using Entry = RemoteConfigDefaults::Entry;
// Gives a whole number the exact type int64_t, so that the entry's variant holds its first
// alternative. GetKind() casts the variant's index to Kind, so the type chosen here decides how
// the key is classified: I(2) is INTEGER, while 2.0 is NUMBER.
constexpr int64_t I(int64_t v) {
    return v;
}
// Marks a text value. The view refers to a string literal, so no copy is needed and it cannot
// dangle.
constexpr std::string_view T(std::string_view v) {
    return v;
}

// Ad unit ids are settings of this build: the local advertising stand-in answers these.
constexpr std::array DEFAULTS = std::to_array<Entry>({
    {"powered100Cost", I(800)},
    {"powered50Cost", I(400)},
    {"powered25Cost", I(200)},
    {"bonustime60Cost", I(200)},
    {"bonustime30Cost", I(100)},
    {"bonustime15Cost", I(50)},
    {"levelGroup1Cost", I(50)},
    {"levelGroup2Cost", I(50)},
    {"levelGroup3Cost", I(50)},
    {"levelGroup4Cost", I(50)},
    {"levelGroup5Cost", I(50)},
    {"levelGroup6Cost", I(50)},
    {"levelGroup7Cost", I(50)},
    {"levelGroup8Cost", I(50)},
    {"levelGroup9Cost", I(50)},
    {"levelGroup10Cost", I(50)},
    {"Survivor8Cost", I(50)},
    {"Survivor4Cost", I(50)},
    {"Survivor3LCost", I(50)},
    {"Survivor3RCost", I(50)},
    {"Survivor2Cost", I(50)},
    {"TimeAttack8Cost", I(50)},
    {"TimeAttack4Cost", I(50)},
    {"TimeAttack3LCost", I(50)},
    {"TimeAttack3RCost", I(50)},
    {"TimeAttack2Cost", I(50)},
    {"TimeChallenge8Cost", I(50)},
    {"TimeChallenge4Cost", I(50)},
    {"TimeChallenge3LCost", I(50)},
    {"TimeChallenge3RCost", I(50)},
    {"TimeChallenge2Cost", I(50)},
    {"goldPerPoint", 0.02},
    {"goldPerStar", 0.0},
    {"multiplierPerStar", 0.75},
    {"minForLoss", I(1)},
    {"minForWin", I(2)},
    {"maxForLoss", I(5)},
    {"maxForWin", I(10)},
    {"storyLevelGoldMultiplier", 1.0},
    {"survivorLevelGoldMultiplier", 2.0},
    {"timeChallengeLevelGoldMultiplier", 2.0},
    {"timeAttackLevelGoldMultiplier", 2.0},
    {"minLevelForAds", I(2)},
    {"minLevelInSessionBeforeAd", I(1)},
    {"adChance", 0.4},
    {"rewardAdGoldAmount", I(10)},
    {"mostRecentUpdateWithLevels", T("0.7")},
    {"updateIfOlderVersion", T("1.1")},
    {"levelDataName", T("levelData.ld")},
    {"androidInterstitialAdId", T("local-android-interstitial")},
    {"iosInterstitialAdId", T("local-ios-interstitial")},
    {"androidRewardVideoId", T("local-android-reward-video")},
    {"iosRewardVideoId", T("local-ios-reward-video")},
    {"androidChallengeSlotVideoId", T("local-android-challenge-slot-video")},
    {"iosChallengeSlotVideoId", T("local-ios-challenge-slot-video")},
    {"numAttemptsBetweenPowerupReminders", I(4)},
    {"cubeParticleFrequency", I(2)},
    {"showTutorialTextLevels", T("0,9,10,11,27,39,48,57,63,72,74")},
    {"initialSfxVolume", 0.4},
    {"initialMusicVolume", 0.4},
    {"inGameAnnouncementType", I(0)},
    {"inGameAnnouncementTitle", T("")},
    {"inGameAnnouncementBody", T("")},
    {"inGameAnnouncementId", T("")},
    {"dailyChallengeDifficultyJumps", T("18,36,45,58,72,100")},
    {"rewardDataName", T("rewardData.rd")},
    {"challengeDataName", T("challengeData.cd")},
    {"numberFreeDailyChallenges", I(1)},
    {"numberOfChallengeSlots", I(3)},
});

}  // namespace

std::span<const RemoteConfigDefaults::Entry> RemoteConfigDefaults::All() {
    return DEFAULTS;
}

const RemoteConfigDefaults::Entry* RemoteConfigDefaults::Find(std::string_view key) {
    // Built once, on the first call, and then shared; initialisation of a local static is
    // thread-safe. The map stores views and pointers into DEFAULTS rather than copies.
    static const auto index = [] {
        std::unordered_map<std::string_view, const Entry*> map;
        for (const Entry& e : DEFAULTS) {
            // emplace leaves an existing key alone, so with a duplicate the first entry would win,
            // just as in RemoteConfigManager's front-to-back search.
            map.emplace(e.key, &e);
        }
        return map;
    }();
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace pigmora
