/*
 * Answers sign-in, achievement, leaderboard and saved-game calls from a local store that is used
 * only on a worker thread. A typical call copies the player id, the definitions and the time on
 * the calling thread, then passes two functions to Impl::Run: one works on the store, the other
 * logs the answer and calls the callback on the main thread. Refused calls take the same route, so
 * their answers also arrive later. The signed-in player and the definition lists are shared under
 * the mutex; the store needs no lock because no other thread uses it once the constructor is done.
 */
#include "sdk/GameServices.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "sdk/GameServicesStore.h"
#include "sdk/Worker.h"

namespace sdk {
namespace {

int64_t ToMillis(engine::Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Compares plain ASCII ranges, so the result does not depend on the locale. "slot-1~a" passes,
// while "slot 1" and an empty name fail.
bool IsSavedGameName(std::string_view name) {
    if (name.empty() || name.size() > LocalGameServices::MAX_SAVED_GAME_NAME_LENGTH) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == '~';
    });
}

// One "service" line of the event log per answered call (main thread, so in a fixed frame).
void LogCall(std::string_view call, ServiceStatus status,
             nlohmann::json values = nlohmann::json::object()) {
    if (!engine::EventLog::Enabled()) {
        return;
    }
    // Written after the caller's values, so a value named "call" or "status" would be replaced.
    values["call"] = std::string(call);
    values["status"] = ServiceStatusName(status);
    engine::EventLog::Write("service", call, values);
}

// One status with its two spellings. Both are accepted when a name is read, but only `platform` is
// written out.
struct StatusNames {
    ServiceStatus status;
    const char* platform;
    const char* code;
};
constexpr StatusNames STATUS_NAMES[] = {
    {ServiceStatus::SUCCESS, "Success", "SUCCESS"},
    {ServiceStatus::NOT_SIGNED_IN, "NotAuthenticated", "NOT_SIGNED_IN"},
    {ServiceStatus::NOT_FOUND, "NotFound", "NOT_FOUND"},
    {ServiceStatus::INVALID_ARGUMENT, "BadInput", "INVALID_ARGUMENT"},
    {ServiceStatus::INTERNAL_ERROR, "InternalError", "INTERNAL_ERROR"},
    {ServiceStatus::CANCELED, "Canceled", "CANCELED"},
    {ServiceStatus::TIMEOUT, "Timeout", "TIMEOUT"},
};

}  // namespace

// A status without a row in the table gives "Unknown", which ServiceStatusFromName does not turn
// back into a status.
const char* ServiceStatusName(ServiceStatus status) {
    for (const auto& n : STATUS_NAMES) {
        if (n.status == status) {
            return n.platform;
        }
    }
    return "Unknown";
}

// The match is exact, including case: "BadInput" and "INVALID_ARGUMENT" both give
// INVALID_ARGUMENT, "badinput" gives nullopt.
std::optional<ServiceStatus> ServiceStatusFromName(std::string_view name) {
    for (const auto& n : STATUS_NAMES) {
        if (name == n.platform || name == n.code) {
            return n.status;
        }
    }
    return std::nullopt;
}

struct LocalGameServices::Impl {
    LocalGameServicesSettings settings_;

    // Main-thread view, guarded by `mutex_`.
    mutable std::mutex mutex_;
    // Empty while nobody is signed in. Set by a successful sign-in's answer, cleared at once by
    // SignOut.
    std::optional<Player> player_;
    std::vector<AchievementDefinition> achievements_;
    std::vector<LeaderboardDefinition> leaderboards_;

    // Worker thread only; destroyed after the worker (the last member) has been joined, so a
    // job still queued at shutdown never finds it gone.
    std::unique_ptr<detail::GameServicesStore> store_;
    // Holds back the start of delayed jobs. What it starts has only a weak pointer to the Impl, so
    // a waiting timer does not keep the service alive.
    detail::Timers timers_;
    detail::Worker worker_{"game services"};

    // An empty string stands for "not signed in" in all the calls below. It is a copy, so a queued
    // job keeps the player it was called for even if the player signs out meanwhile.
    std::string PlayerId() const {
        std::lock_guard lock(mutex_);
        return player_ ? player_->id : std::string();
    }
    // Returns a copy, because SetAchievements may replace the list as soon as the lock is
    // released.
    std::optional<AchievementDefinition> FindAchievement(std::string_view id) const {
        std::lock_guard lock(mutex_);
        for (const auto& d : achievements_) {
            if (d.id == id) {
                return d;
            }
        }
        return std::nullopt;
    }
    std::optional<LeaderboardDefinition> FindLeaderboard(std::string_view id) const {
        std::lock_guard lock(mutex_);
        for (const auto& d : leaderboards_) {
            if (d.id == id) {
                return d;
            }
        }
        return std::nullopt;
    }

    // Queues `work` on the worker after `delay` seconds; its result is handed to `deliver` on
    // the main thread, unless the service is gone by then. Jobs of one delay keep their order.
    template <typename Work, typename Deliver>
    static void Run(const std::shared_ptr<Impl>& self, double delay, Work work, Deliver deliver) {
        std::weak_ptr<Impl> weak = self;
        auto start = [weak, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto impl = weak.lock();
            if (!impl) {
                return;
            }
            // The job holds a raw pointer: with a shared one the worker thread could become the
            // last owner and have to join itself. The pointer stays good because the worker is
            // joined before the store is destroyed.
            Impl* raw = impl.get();
            raw->worker_.Run([raw, weak, work = std::move(work),
                              deliver = std::move(deliver)]() mutable {
                auto result = work(*raw->store_);
                return [weak, result = std::move(result), deliver = std::move(deliver)]() mutable {
                    // Checked on the main thread just before delivery. Once the service is gone,
                    // neither the log line nor the callback happens.
                    if (weak.lock()) {
                        deliver(result);
                    }
                };
            });
        };
        // Without a delay the job enters the queue inside this call. It can therefore overtake an
        // earlier delayed one: a score reported right after opening a saved game with a 0.5 second
        // delay reaches the store first.
        if (delay > 0) {
            self->timers_.After(delay, std::move(start));
        } else {
            start();
        }
    }

    // Sorts a batch into what the store is asked to do and what is refused at once.
    struct Batch {
        std::vector<detail::AchievementChange> changes;
        std::vector<size_t> changeIndex;  // position of each change in the answer
        std::vector<AchievementResult> answers;
    };
    // Gives one answer per increment, in the order asked, and a change only for those that pass.
    // With three increments of which the second is unknown, `answers` has three entries, `changes`
    // two, and `changeIndex` is {0, 2}. The sign-in check comes first, so a signed-out player gets
    // NOT_SIGNED_IN even for an unknown id.
    Batch Sort(const std::vector<AchievementIncrement>& increments, bool signedIn) const {
        Batch b;
        for (const auto& inc : increments) {
            AchievementResult r;
            r.id = inc.id;
            auto def = FindAchievement(inc.id);
            if (!signedIn) {
                r.status = ServiceStatus::NOT_SIGNED_IN;
            } else if (!def) {
                engine::Debug::LogWarning("Game services: unknown achievement '" + inc.id + "'");
                r.status = ServiceStatus::NOT_FOUND;
            } else if (inc.steps <= 0 || def->totalSteps <= 0) {
                engine::Debug::LogWarning("Game services: achievement '" + inc.id +
                                          (def->totalSteps <= 0 ? "' is not incremental"
                                                                : "' needs a positive step count"));
                r.status = ServiceStatus::INVALID_ARGUMENT;
            } else {
                // Taken before the answer is pushed, so it is the position that this increment's
                // own answer is about to get.
                b.changeIndex.push_back(b.answers.size());
                b.changes.push_back({*def, inc.steps, false});
            }
            // For an accepted change this only holds the place until the store's result overwrites
            // it.
            b.answers.push_back(std::move(r));
        }
        return b;
    }
};

LocalGameServices::LocalGameServices(LocalGameServicesSettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings_ = std::move(settings);
    // Refers to the stored settings, since the parameter has been moved from.
    const auto& s = impl_->settings_;
    auto folder = s.dataFolder.empty() ? engine::DataFolder::Path() : s.dataFolder;
    // The store exists before a job can be queued, so jobs use it without a null check. An
    // explicit `storePath` wins over the data folder.
    impl_->store_ = std::make_unique<detail::GameServicesStore>(
        s.storePath.empty() ? folder / STORE_FILE_NAME : s.storePath, s.maxOpenSavedGames,
        s.maxSavedGameBytes);
    impl_->achievements_ = s.achievements;
    impl_->leaderboards_ = s.leaderboards;
}

// Dropping the Impl destroys its members in reverse order: the worker, then the timers, then the
// store. Answers that have not been delivered by then are dropped.
LocalGameServices::~LocalGameServices() = default;

// Replaces the whole list. Calls already made keep the definitions they copied.
void LocalGameServices::SetAchievements(std::vector<AchievementDefinition> definitions) {
    std::lock_guard lock(impl_->mutex_);
    impl_->achievements_ = std::move(definitions);
}

void LocalGameServices::SetLeaderboards(std::vector<LeaderboardDefinition> definitions) {
    std::lock_guard lock(impl_->mutex_);
    impl_->leaderboards_ = std::move(definitions);
}

// Settings, Guid and clock are read here and copied into the job, so on the worker it touches
// nothing but the store. With a sign-in delay of 2 seconds, `now` is still the time of the call,
// not of the store's work.
void LocalGameServices::SignIn(SignInCallback onComplete) {
    const auto& s = impl_->settings_;
    std::string newId = engine::Guid::NewGuid().ToString();
    int64_t now = ToMillis(engine::Clock::UtcNow());
    bool allowed = s.signInSucceeds;
    ServiceStatus failure = s.signInFailure;
    std::string account = s.playerName;
    using Out = std::pair<ServiceStatus, std::optional<Player>>;
    std::weak_ptr<Impl> weak = impl_;
    Impl::Run(
        impl_, s.signInDelaySeconds,
        [newId, now, allowed, failure, account](detail::GameServicesStore& store) -> Out {
            if (!allowed) {
                return {failure, std::nullopt};
            }
            auto p = store.SignIn(account, newId, now);
            // An allowed sign-in for which the store returns no player becomes INTERNAL_ERROR.
            return {p ? ServiceStatus::SUCCESS : ServiceStatus::INTERNAL_ERROR, p};
        },
        [weak, cb = std::move(onComplete)](const Out& r) {
            // The player is set before the callback runs, so IsSignedIn is already true inside it,
            // and the lock has been released by then. A failed sign-in leaves an earlier player
            // signed in.
            if (auto self = weak.lock(); self && r.second) {
                std::lock_guard lock(self->mutex_);
                self->player_ = r.second;
            }
            engine::Debug::Log(std::string("Game services: sign-in ") +
                               (r.second ? "as " + r.second->displayName
                                         : std::string("failed: ") + ServiceStatusName(r.first)));
            LogCall("signIn", r.first,
                    r.second ? nlohmann::json{{"account", r.second->displayName}}
                             : nlohmann::json::object());
            if (cb) {
                // On failure the callback gets a default Player, so it has to look at the status
                // first.
                cb(r.first, r.second.value_or(Player{}));
            }
        });
}

// Takes effect at once, without the worker. Jobs queued earlier still finish for the old player,
// and a sign-in still under way will sign its player in when its answer arrives.
void LocalGameServices::SignOut() {
    bool was = false;
    {
        std::lock_guard lock(impl_->mutex_);
        was = impl_->player_.has_value();
        impl_->player_.reset();
    }
    LogCall("signOut", was ? ServiceStatus::SUCCESS : ServiceStatus::NOT_SIGNED_IN);
}

bool LocalGameServices::IsSignedIn() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->player_.has_value();
}

std::optional<Player> LocalGameServices::LocalPlayer() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->player_;
}

void LocalGameServices::UnlockAchievement(std::string_view id, AchievementCallback onComplete) {
    std::string playerId = impl_->PlayerId();
    auto def = impl_->FindAchievement(id);
    int64_t now = ToMillis(engine::Clock::UtcNow());
    // Doubles as the decision for the job: SUCCESS means "ask the store", anything else is
    // returned as the answer. Going through the worker even when refused keeps the callback out of
    // this call.
    AchievementResult early;
    early.id = std::string(id);
    early.status = ServiceStatus::SUCCESS;
    if (playerId.empty()) {
        early.status = ServiceStatus::NOT_SIGNED_IN;
    } else if (!def) {
        engine::Debug::LogWarning("Game services: unknown achievement '" + early.id + "'");
        early.status = ServiceStatus::NOT_FOUND;
    }
    Impl::Run(
        impl_, 0,
        [playerId, def, now, early](detail::GameServicesStore& store) {
            if (early.status != ServiceStatus::SUCCESS) {
                return early;
            }
            // Reached only when `def` holds a value, as a missing one has set NOT_FOUND above. The
            // one change is an unlock with 0 steps, and its result is the first of the list.
            return store.Achieve(playerId, {{*def, 0, true}}, now).front();
        },
        [cb = std::move(onComplete)](const AchievementResult& r) {
            LogCall("unlockAchievement", r.status, {{"id", r.id}, {"unlocked", r.unlocked}});
            if (cb) {
                cb(r);
            }
        });
}

void LocalGameServices::IncrementAchievement(std::string_view id, int32_t steps,
                                             AchievementCallback onComplete) {
    // Runs as a batch of one, so the checks and the log line are those of IncrementAchievements.
    IncrementAchievements({{std::string(id), steps}},
                          [cb = std::move(onComplete)](const std::vector<AchievementResult>& r) {
                              if (cb && !r.empty()) {
                                  cb(r.front());
                              }
                          });
}

// Refusals are settled here by Sort, and the rest goes to the store in a single call with one
// timestamp. An empty list still calls back, with an empty answer.
void LocalGameServices::IncrementAchievements(std::vector<AchievementIncrement> increments,
                                              AchievementBatchCallback onComplete) {
    std::string playerId = impl_->PlayerId();
    int64_t now = ToMillis(engine::Clock::UtcNow());
    Impl::Batch batch = impl_->Sort(increments, !playerId.empty());
    Impl::Run(
        impl_, 0,
        [playerId, now, batch = std::move(batch)](detail::GameServicesStore& store) mutable {
            if (!batch.changes.empty()) {
                auto stored = store.Achieve(playerId, batch.changes, now);
                for (size_t i = 0; i < stored.size(); ++i) {
                    // Puts each stored result back at its increment's place: with `changeIndex`
                    // {0, 2}, stored[1] becomes answers[2] and the refusal at 1 stays.
                    batch.answers[batch.changeIndex[i]] = std::move(stored[i]);
                }
            }
            // The explicit move avoids a copy, as a captured member is not moved on return by
            // itself. The batch is empty afterwards, which is fine because the job runs once.
            return std::move(batch.answers);
        },
        [cb = std::move(onComplete)](const std::vector<AchievementResult>& r) {
            // Writes one line per increment, refused ones included, so a batch of three gives
            // three lines.
            for (const auto& a : r) {
                LogCall("incrementAchievement", a.status,
                        {{"id", a.id}, {"steps", a.currentSteps}, {"unlocked", a.unlocked}});
            }
            if (cb) {
                cb(r);
            }
        });
}

void LocalGameServices::LoadAchievements(AchievementsCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::vector<AchievementDefinition> defs;
    {
        // Copied under the lock, so the worker never reads the shared list.
        std::lock_guard lock(impl_->mutex_);
        defs = impl_->achievements_;
    }
    using Out = std::pair<ServiceStatus, std::vector<AchievementState>>;
    Impl::Run(
        impl_, 0,
        [player, defs](detail::GameServicesStore& store) {
            // NOT_SIGNED_IN stands when there is no player. Otherwise the store is also handed
            // `out.first`, for its own status.
            Out out{ServiceStatus::NOT_SIGNED_IN, {}};
            if (!player.empty()) {
                out.second = store.LoadAchievements(player, defs, out.first);
            }
            return out;
        },
        [cb = std::move(onComplete)](const Out& r) {
            LogCall("loadAchievements", r.first, {{"count", r.second.size()}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::ReportScore(std::string_view leaderboardId, int64_t score,
                                    ScoreCallback onComplete) {
    std::string player = impl_->PlayerId();
    auto def = impl_->FindLeaderboard(leaderboardId);
    int64_t now = ToMillis(engine::Clock::UtcNow());
    // Carries the refusal, or SUCCESS to let the job go on to the store, as in UnlockAchievement.
    // It already holds the id, so a refused score is logged under the right leaderboard.
    ScoreResult early;
    early.leaderboardId = std::string(leaderboardId);
    early.status = ServiceStatus::SUCCESS;
    if (player.empty()) {
        early.status = ServiceStatus::NOT_SIGNED_IN;
    } else if (!def) {
        engine::Debug::LogWarning("Game services: unknown leaderboard '" + early.leaderboardId +
                                  "'");
        early.status = ServiceStatus::NOT_FOUND;
    }
    Impl::Run(
        impl_, 0,
        [player, def, score, now, early](detail::GameServicesStore& store) {
            if (early.status != ServiceStatus::SUCCESS) {
                return early;
            }
            return store.Score(player, *def, score, now);
        },
        [cb = std::move(onComplete), score](const ScoreResult& r) {
            LogCall("reportScore", r.status,
                    {{"id", r.leaderboardId}, {"score", score}, {"best", r.best}});
            if (cb) {
                cb(r);
            }
        });
}

// Works from a copy of the definitions taken now; a SetLeaderboards call made before the answer
// arrives affects later calls only.
void LocalGameServices::LoadLeaderboards(LeaderboardsCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::vector<LeaderboardDefinition> defs;
    {
        std::lock_guard lock(impl_->mutex_);
        defs = impl_->leaderboards_;
    }
    using Out = std::pair<ServiceStatus, std::vector<LeaderboardState>>;
    Impl::Run(
        impl_, 0,
        [player, defs](detail::GameServicesStore& store) {
            Out out{ServiceStatus::NOT_SIGNED_IN, {}};
            if (!player.empty()) {
                out.second = store.LoadLeaderboards(player, defs, out.first);
            }
            return out;
        },
        [cb = std::move(onComplete)](const Out& r) {
            LogCall("loadLeaderboards", r.first, {{"count", r.second.size()}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::LoadLeaderboardScores(std::string_view leaderboardId, int32_t maxCount,
                                              LeaderboardScoresCallback onComplete) {
    std::string player = impl_->PlayerId();
    auto def = impl_->FindLeaderboard(leaderboardId);
    std::string id(leaderboardId);
    using Out = std::pair<ServiceStatus, LeaderboardScores>;
    Impl::Run(
        impl_, 0,
        [player, def, id, maxCount](detail::GameServicesStore& store) {
            Out out{ServiceStatus::NOT_SIGNED_IN, {}};
            // Filled in first so that a refused answer still names the leaderboard in the log and
            // to the callback. The store's result replaces the whole value.
            out.second.definition.id = id;
            if (player.empty()) {
                return out;
            }
            if (!def) {
                out.first = ServiceStatus::NOT_FOUND;
                return out;
            }
            out.second = store.LoadScores(player, *def, maxCount, out.first);
            return out;
        },
        [cb = std::move(onComplete)](const Out& r) {
            LogCall("loadLeaderboardScores", r.first,
                    {{"id", r.second.definition.id}, {"count", r.second.top.size()}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::OpenSavedGame(std::string_view name, ConflictResolution resolution,
                                      SavedGameCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::string n(name);
    // Checked here so that the warning appears at the call, but the refusal itself comes from the
    // worker after the usual saved-game delay.
    bool valid = IsSavedGameName(n);
    if (!valid) {
        engine::Debug::LogWarning("Game services: '" + n + "' is not a valid saved-game name");
    }
    // When set, this status replaces the store's work for opening, reading and committing. It is
    // looked at last, so being signed out or giving an invalid name still reports its own status.
    auto forced = impl_->settings_.savedGameStatus;
    using Out = std::pair<ServiceStatus, SavedGame>;
    Impl::Run(
        impl_, impl_->settings_.savedGameDelaySeconds,
        [player, n, valid, resolution, forced](detail::GameServicesStore& store) -> Out {
            if (player.empty()) {
                return {ServiceStatus::NOT_SIGNED_IN, {}};
            }
            if (!valid) {
                return {ServiceStatus::INVALID_ARGUMENT, {}};
            }
            if (forced) {
                // The saved game is a default one here, whatever the forced status is, because the
                // store was not asked.
                return {*forced, {}};
            }
            return store.Open(player, n, resolution);
        },
        [cb = std::move(onComplete), n](const Out& r) {
            LogCall(
                "openSavedGame", r.first,
                {{"saveName", n}, {"revision", r.second.revision}, {"handle", r.second.handle}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::ReadSavedGame(const SavedGame& game, SavedGameDataCallback onComplete) {
    std::string player = impl_->PlayerId();
    // Only the handle is used to find the saved game; the other fields the caller holds play no
    // part.
    uint64_t handle = game.handle;
    auto forced = impl_->settings_.savedGameStatus;
    using Out = std::pair<ServiceStatus, std::vector<uint8_t>>;
    Impl::Run(
        impl_, impl_->settings_.savedGameDelaySeconds,
        [player, handle, forced](detail::GameServicesStore& store) -> Out {
            if (player.empty()) {
                return {ServiceStatus::NOT_SIGNED_IN, {}};
            }
            if (forced) {
                // The store is not touched, so a forced status leaves the handle as it was, unlike
                // in CommitSavedGame.
                return {*forced, {}};
            }
            return store.Read(player, handle);
        },
        [cb = std::move(onComplete), handle](const Out& r) {
            LogCall("readSavedGame", r.first, {{"handle", handle}, {"bytes", r.second.size()}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::CommitSavedGame(const SavedGame& game, const SavedGameUpdate& update,
                                        std::vector<uint8_t> data, SavedGameCallback onComplete) {
    std::string player = impl_->PlayerId();
    uint64_t handle = game.handle;
    int64_t now = ToMillis(engine::Clock::UtcNow());
    auto forced = impl_->settings_.savedGameStatus;
    // Taken now because `data` is moved into the job below and would be empty when the answer is
    // logged.
    size_t bytes = data.size();
    using Out = std::pair<ServiceStatus, SavedGame>;
    Impl::Run(
        impl_, impl_->settings_.savedGameDelaySeconds,
        [player, handle, update, data = std::move(data), now,
         forced](detail::GameServicesStore& store) mutable -> Out {
            if (player.empty()) {
                return {ServiceStatus::NOT_SIGNED_IN, {}};
            }
            if (forced) {
                // A commit ends the use of the handle even when its status is forced. Otherwise
                // the handle would stay open in the store, which is given a limit on open saved
                // games.
                store.Close(handle);
                return {*forced, {}};
            }
            // Moves the bytes out of the job, which is why the lambda is mutable.
            return store.Commit(player, handle, update, std::move(data), now);
        },
        [cb = std::move(onComplete), handle, bytes](const Out& r) {
            LogCall("commitSavedGame", r.first,
                    {{"handle", handle}, {"bytes", bytes}, {"revision", r.second.revision}});
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

// Goes straight to the worker without delay, callback or log line. It needs no player, so a saved
// game can be discarded after signing out.
void LocalGameServices::DiscardSavedGame(const SavedGame& game) {
    uint64_t handle = game.handle;
    Impl* impl = impl_.get();
    // The raw pointer is enough because the worker is joined before the rest of the Impl is
    // destroyed. The empty return value means there is nothing to run on the main thread.
    impl_->worker_.Run([impl, handle]() -> detail::MainThreadWork {
        impl->store_->Close(handle);
        return {};
    });
}

}  // namespace sdk
