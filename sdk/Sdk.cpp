#include "sdk/Sdk.h"

#include "engine/scene/Script.h"
#include "sdk/Completions.h"
#include "sdk/Worker.h"

namespace sdk {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::AVAILABLE:
            return "Available";
        case DependencyStatus::UNAVAILABLE_DISABLED:
            return "UnavailableDisabled";
        case DependencyStatus::UNAVAILABLE_MISSING:
            return "UnavailableMissing";
    }
    // Reached only by a number cast to the enum that matches none of its values.
    return "Unknown";
}

struct LocalServiceDependencies::Impl {
    DependencyStatus answer;
    double delay = 0;
    detail::Worker worker{"service dependencies"};
};

LocalServiceDependencies::LocalServiceDependencies(DependencyStatus answer, double delaySeconds)
    : impl_(std::make_shared<Impl>()) {
    impl_->answer = answer;
    impl_->delay = delaySeconds;
}

LocalServiceDependencies::~LocalServiceDependencies() = default;

void LocalServiceDependencies::CheckAndFix(std::function<void(DependencyStatus)> onComplete) {
    std::weak_ptr<Impl> weak = impl_;
    DependencyStatus answer = impl_->answer;
    Completions::Submit<DependencyStatus>(
        impl_->worker, impl_->delay, [answer] { return answer; },
        [weak, cb = std::move(onComplete)](DependencyStatus status) {
            if (weak.lock() && cb) {
                cb(status);
            }
        });
}

std::unique_ptr<Sdk> CreateLocalSdk(const SdkConfig& config) {
    auto sdk = std::make_unique<Sdk>();
    const ServicesSettings& services = config.services;
    sdk->dependencies = std::make_unique<LocalServiceDependencies>(
        services.available ? DependencyStatus::AVAILABLE : DependencyStatus::UNAVAILABLE_DISABLED,
        services.checkDelay);
    detail::HttpLimits http;
    http.connectTimeoutSeconds = services.connectTimeout;
    http.totalTimeoutSeconds = services.totalTimeout;
    http.lowSpeedLimit = static_cast<long>(services.lowSpeedLimit);
    http.lowSpeedTimeSeconds = services.lowSpeedTime;

    LocalRemoteConfigSettings rc;
    rc.source = config.remoteConfig;
    rc.dataFolder = config.dataFolder;
    rc.defaultCacheAgeSeconds = config.remoteConfigCacheSeconds;
    rc.http = http;
    sdk->remoteConfig = std::make_unique<LocalRemoteConfig>(rc);

    LocalCloudStorageSettings cs;
    cs.bucket = config.bucket;
    cs.dataFolder = config.dataFolder;
    cs.http = http;
    sdk->storage = std::make_unique<LocalCloudStorage>(cs);

    LocalAnalyticsSettings an;
    an.dataFolder = config.dataFolder;
    sdk->analytics = std::make_unique<LocalAnalytics>(an);
    sdk->crashes = std::make_unique<LocalCrashReporter>(an);

    LocalGameServicesSettings gs;
    gs.dataFolder = config.dataFolder;
    gs.storePath = services.db;
    gs.playerName = services.account;
    gs.signInSucceeds = services.available && services.signIn == SignInOutcome::OK;
    gs.achievements = config.achievements;
    gs.leaderboards = config.leaderboards;
    sdk->gameServices = std::make_unique<LocalGameServices>(gs);

    sdk->ads = std::make_unique<SimulatedAdNetwork>(config.ads);

    LocalPushSettings ps;
    ps.dataFolder = config.dataFolder;
    ps.inbox = config.pushInbox;
    sdk->push = std::make_unique<LocalPushMessaging>(ps);

    LocalAssetDeliverySettings ad;
    ad.packsFolder = config.assetPacks;
    ad.dataFolder = config.dataFolder;
    ad.onMobileData = config.onMobileData;
    ad.cellularAnswer = config.cellularAnswer;
    sdk->assetDelivery = std::make_unique<LocalAssetDelivery>(ad);

    LocalShareSheetSettings sh;
    sh.dataFolder = config.dataFolder;
    sh.authority = config.shareAuthority;
    sdk->share = std::make_unique<LocalShareSheet>(sh);
    return sdk;
}

void RegisterScriptActions(Sdk& sdk) {
    Sdk* s = &sdk;
    // Fills a message from the arguments and stops at the first bad one. "/topics/news a=b=c" sets
    // `to` to "/topics/news" and data["a"] to "b=c", since only the first '=' splits. A topic
    // counts only as the first argument; later it needs a '=' like the rest.
    auto split = [](const engine::ScriptArgs& args, PushMessage& m) -> engine::Status {
        size_t i = 0;
        if (!args.empty() && args[0].starts_with("/topics/")) {
            m.to = args[0];
            i = 1;
        }
        for (; i < args.size(); ++i) {
            size_t eq = args[i].find('=');
            // An empty key ("=x") is refused, while an empty value ("x=") is accepted.
            if (eq == 0 || eq == std::string::npos) {
                return engine::MakeError("push-message: '" + args[i] + "' is not KEY=VALUE");
            }
            m.data[args[i].substr(0, eq)] = args[i].substr(eq + 1);
        }
        return {};
    };
    // The first function parses into a scratch message and returns just the status, so it has no
    // effect; the second parses again and delivers. Sharing `split` keeps the two in agreement on
    // what is valid.
    engine::ScriptActions::Register("push-message",
                                    {1, 32, "push-message [/topics/NAME] KEY=VALUE...",
                                     [split](const engine::ScriptArgs& a) {
                                         PushMessage m;
                                         return split(a, m);
                                     },
                                     [s, split](const engine::ScriptArgs& a) {
                                         PushMessage m;
                                         m.from = "script";
                                         if (auto st = split(a, m); !st) {
                                             return st;
                                         }
                                         s->push->Deliver(std::move(m));
                                         return engine::Status{};
                                     }});
    // The ad actions read s->ads when they run, not when they are registered, so the pointer must
    // be set by then.
    engine::ScriptActions::Register("ad-finish",
                                    {0, 0, "ad-finish", nullptr, [s](const engine::ScriptArgs&) {
                                         s->ads->FinishShowing();
                                         return engine::Status{};
                                     }});
    engine::ScriptActions::Register("ad-close",
                                    {0, 0, "ad-close", nullptr, [s](const engine::ScriptArgs&) {
                                         s->ads->CloseShowing();
                                         return engine::Status{};
                                     }});
}

}  // namespace sdk
