/*
 * Keeps the local player, achievement progress, best scores and saved games in one SQLite store.
 * The public methods copy what a job needs (player id, definitions, current time) on the calling
 * thread and queue it; the job works on the database in the worker thread and hands its result to
 * a closure that calls back on the main thread. Refused requests take the same route. A saved game
 * is opened first, which yields a handle, and then read, committed or discarded through it; a
 * commit based on an outdated revision is kept as a conflict, which the next open settles.
 */
#include "sdk/GameServices.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/io/Log.h"
#include "sdk/Worker.h"

namespace sdk {
namespace {

// The store holds whole milliseconds since the clock's epoch; anything finer is cut off, so a time
// that went through the store can differ slightly from the one that went in.
int64_t ToMillis(engine::Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
engine::Clock::TimePoint FromMillis(int64_t ms) {
    return engine::Clock::TimePoint(std::chrono::duration_cast<engine::Clock::TimePoint::duration>(
        std::chrono::milliseconds(ms)));
}

// Wider than the check for bare file names: '~' and a leading '.' are allowed, because here the
// name is a key in the database and not a file. The ranges are spelled out so that the result
// doesn't depend on the locale.
bool IsSavedGameName(std::string_view name) {
    if (name.empty() || name.size() > LocalGameServices::MAX_SAVED_GAME_NAME_LENGTH) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == '~';
    });
}

// Run at every open, so each statement must do nothing when its table exists. The primary keys are
// what the ON CONFLICT clauses below rely on; a changed key needs a changed upsert. In
// saved_game_conflicts the growing seq records the order of writing, and a game may have several
// rows there.
const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS achievements(
  player TEXT NOT NULL, id TEXT NOT NULL, steps INTEGER NOT NULL, unlocked INTEGER NOT NULL,
  unlocked_ms INTEGER, PRIMARY KEY(player, id));
CREATE TABLE IF NOT EXISTS scores(
  player TEXT NOT NULL, leaderboard TEXT NOT NULL, score INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL, PRIMARY KEY(player, leaderboard));
CREATE TABLE IF NOT EXISTS saved_games(
  player TEXT NOT NULL, name TEXT NOT NULL, revision INTEGER NOT NULL,
  description TEXT NOT NULL, played_ms INTEGER NOT NULL, modified_ms INTEGER NOT NULL,
  data BLOB NOT NULL, PRIMARY KEY(player, name));
CREATE TABLE IF NOT EXISTS saved_game_conflicts(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL, name TEXT NOT NULL,
  description TEXT NOT NULL, played_ms INTEGER NOT NULL, modified_ms INTEGER NOT NULL,
  data BLOB NOT NULL);
)sql";

// Owns one prepared statement. An error sticks: after a failed prepare or bind the later binds and
// steps do nothing, so callers chain Bind calls and check once, through Run or Failed. Parameters
// count from 1, result columns from 0.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    // After a failed prepare the pointer is null, which sqlite3_finalize accepts.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, std::string_view s) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may be a temporary. The
        // length is passed along, so no terminating zero is needed.
        ok_ = ok_ && sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int i, const std::vector<uint8_t>& blob) {
        // An empty blob still binds as a blob (not NULL).
        static const uint8_t none = 0;
        ok_ = ok_ && sqlite3_bind_blob64(stmt_, i, blob.empty() ? &none : blob.data(), blob.size(),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    // True for a row; false when done or on an error (see Failed()).
    bool Next() {
        if (!ok_) {
            return false;
        }
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        // Any code but SQLITE_DONE, a busy store included, counts as an error. That is why a loop
        // over Next must be followed by a look at Failed: otherwise a read that broke off halfway
        // would pass for a complete one.
        ok_ = rc == SQLITE_DONE;
        done_ = true;
        return false;
    }
    // Runs a statement that returns no rows.
    bool Run() {
        Next();
        return ok_;
    }
    bool Failed() const { return !ok_; }
    std::string Error() const { return sqlite3_errmsg(db_); }

    // The column readers are valid only after Next has returned true, and until the next step.
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string Text(int col) const {
        // The text must be fetched before its length: sqlite3_column_text may convert the value,
        // and sqlite3_column_bytes then gives the size of the converted form. NULL reads as an
        // empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                            : std::string();
    }
    std::vector<uint8_t> Blob(int col) const {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
        // SQLite returns a null pointer for a blob of length zero, so an empty save comes back as
        // an empty vector.
        return p != nullptr ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
    bool done_ = false;
};

// BEGIN IMMEDIATE takes the write lock at once, so two processes sharing a store never
// interleave a read-then-write.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) {
        ok_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        // Leaving a job early undoes its writes. Statements declared after the transaction are
        // destroyed before it, so they are finalized by the time the rollback runs.
        if (ok_ && !done_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // A failed BEGIN doesn't stop the job by itself; the jobs test this together with the result
    // of their first read, before they write anything.
    bool Ok() const { return ok_; }
    bool Commit() {
        done_ = true;
        return ok_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

  private:
    sqlite3* db_;
    bool ok_ = false;
    bool done_ = false;
};

// One stored copy of a saved game, from either table. A default one stands for a game that has
// never been saved.
struct Version {
    int64_t seq = -1;  // -1: the saved game itself, else a conflict row
    std::string description;
    int64_t playedMs = 0;
    int64_t modifiedMs = 0;
    std::vector<uint8_t> data;
};

// Queues a job on the worker whose result is handed to `cb` on the main thread, unless the
// service is gone by then.
template <typename Impl, typename Work, typename Deliver>
void RunFor(const std::shared_ptr<Impl>& impl, Work work, Deliver deliver) {
    std::weak_ptr<Impl> weak = impl;
    // The job may use the raw pointer because Impl destroys its worker before its other members.
    // Capturing the shared pointer instead could leave the worker thread as the last owner,
    // destroying the worker from within.
    Impl* raw = impl.get();
    raw->worker.Run([raw, weak, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = work(*raw);
        return [weak, result = std::move(result), deliver = std::move(deliver)]() mutable {
            // The lock is just a test: the temporary pointer is gone before deliver runs, so
            // deliver must not rely on Impl staying alive.
            if (weak.lock()) {
                deliver(result);
            }
        };
    });
}

}  // namespace

// Some texts differ from the enumerators, such as "NotAuthenticated" for SIGN_IN_REQUIRED and
// "BadInput" for INVALID_ARGUMENT. Search logs for these texts, not for the enum names.
const char* ServiceStatusName(ServiceStatus status) {
    switch (status) {
        case ServiceStatus::SUCCESS:
            return "Success";
        case ServiceStatus::SIGN_IN_REQUIRED:
            return "NotAuthenticated";
        case ServiceStatus::NOT_FOUND:
            return "NotFound";
        case ServiceStatus::INVALID_ARGUMENT:
            return "BadInput";
        case ServiceStatus::INTERNAL_ERROR:
            return "InternalError";
    }
    return "Unknown";
}

// The state is split by thread. What the public methods read and change is guarded by the mutex;
// the connection and the open games belong to the worker and have no lock, so touch them only from
// a queued job.
struct LocalGameServices::Impl {
    LocalGameServicesSettings settings;
    std::filesystem::path storePath;

    // Main-thread view, guarded by `mutex`.
    mutable std::mutex mutex;
    // Empty while signed out. Jobs carry their own copy of the id, so a sign-out doesn't affect
    // work already queued.
    std::optional<Player> player;
    std::vector<AchievementDefinition> achievements;
    std::vector<LeaderboardDefinition> leaderboards;

    // Worker thread only. The connection is closed after the worker (the last member) has
    // been joined, so a job still queued at shutdown never finds it gone.
    struct Connection {
        sqlite3* db = nullptr;
        ~Connection() {
            if (db != nullptr) {
                sqlite3_close(db);
            }
        }
    } connection;
    // An alias: the handle that sqlite3_open_v2 stores through it lands in the connection, whose
    // destructor closes it.
    sqlite3*& db = connection.db;
    // Set once opening has failed for good. Later jobs then fail at once instead of trying again,
    // for as long as this service lives.
    bool openFailed = false;
    // A snapshot taken by Open. Reads are served from it, and its revision is what Commit compares
    // with the store to see whether somebody else has saved since. Revision 0 means there was no
    // saved game yet.
    struct OpenGame {
        std::string player;
        std::string name;
        uint64_t revision = 0;
        Version version;
    };
    std::map<uint64_t, OpenGame> open;
    // The same handles as in `open`, oldest first, so that Open knows which one to drop. Change
    // both together.
    std::deque<uint64_t> openOrder;
    // Starts at 1, so handle 0 never names an open game.
    uint64_t nextHandle = 1;

    // sqlite3_errmsg describes the latest call on the connection, so call this right after the
    // failure, before any other use of the database and before closing it.
    void Fail(const std::string& what) const {
        engine::Debug::LogError("Game services: " + what +
                                (db != nullptr ? std::string(": ") + sqlite3_errmsg(db) : ""));
    }

    bool TryOpen() {
        if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            // SQLite may set the handle even when opening fails, so the caller has to close it in
            // either case.
            return false;
        }
        // Waits up to 5000 ms for a lock held by another process before a statement gives up as
        // busy.
        sqlite3_busy_timeout(db, 5000);
        // SQLite looks at the contents late: a file that isn't a database usually opens without
        // complaint and is found out by this first statement.
        return sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Worker thread. An unreadable store is set aside and a new one started, as a broken save
    // would be: the player loses the local account copy, never the game.
    bool EnsureOpen() {
        if (db != nullptr) {
            return true;
        }
        if (openFailed) {
            return false;
        }
        std::error_code ec;
        // The error is ignored here, because a missing folder shows up as a failed open just
        // below.
        std::filesystem::create_directories(storePath.parent_path(), ec);
        // The second round is for the fresh store after an unreadable one was moved away. If that
        // fails too, the loop ends and the failure becomes permanent.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (TryOpen()) {
                return true;
            }
            // The code and the message must be taken before the close, which discards them. With
            // no handle at all there is nothing to ask, so the code for "can't open" stands in.
            int rc = db != nullptr ? sqlite3_errcode(db) : SQLITE_CANTOPEN;
            Fail("couldn't open the store '" + storePath.string() + "'");
            sqlite3_close(db);
            db = nullptr;
            // Only these two codes say that the contents are bad. On others, such as a locked
            // store or missing permissions, the file may be perfectly good and stays where it is.
            if ((rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) || attempt > 0) {
                break;
            }
            auto aside = storePath.string() + ".bad-" + detail::FileTimeStamp();
            std::filesystem::rename(storePath, aside, ec);
            // A journal left under the old name would be taken for that of the new store and might
            // be rolled back into it.
            std::filesystem::remove(storePath.string() + "-journal", ec);
            engine::Debug::LogError("Game services: the unreadable store was moved to '" + aside +
                                    "'; starting a new one");
        }
        openFailed = true;
        return false;
    }

    // Worker thread.
    std::optional<Player> LoadOrCreatePlayer(const std::string& newId, int64_t now) {
        if (!EnsureOpen()) {
            return std::nullopt;
        }
        {
            // The oldest player wins, with the id as tie-break, so each sign-in finds the same
            // account. newId is used just when the table is empty, and a stored name takes
            // precedence over the one in the settings.
            Statement q(db, "SELECT id, name FROM players ORDER BY created_ms, id LIMIT 1");
            if (q.Next()) {
                return Player{q.Text(0), q.Text(1)};
            }
            if (q.Failed()) {
                Fail("couldn't read the player");
                return std::nullopt;
            }
        }
        Statement ins(db, "INSERT INTO players(id, name, created_ms) VALUES(?, ?, ?)");
        if (!ins.Bind(1, newId).Bind(2, settings.playerName).Bind(3, now).Run()) {
            Fail("couldn't create the player");
            return std::nullopt;
        }
        return Player{newId, settings.playerName};
    }

    // Worker thread.
    AchievementResult Achieve(const std::string& playerId, const AchievementDefinition& def,
                              int32_t steps, bool unlock, int64_t now) {
        // Reads the stored progress, works out the new one and writes it back within one
        // transaction. Each early return leaves the result's status at its default.
        AchievementResult r;
        r.id = def.id;
        if (!EnsureOpen()) {
            return r;
        }
        Transaction tx(db);
        int64_t current = 0;
        bool wasUnlocked = false;
        {
            Statement q(db, "SELECT steps, unlocked FROM achievements WHERE player = ? AND id = ?");
            q.Bind(1, playerId).Bind(2, def.id);
            if (q.Next()) {
                // The definition may have changed since the steps were stored: 8 stored steps of a
                // total that is now 5 count as 5. The inner max keeps the upper bound from going
                // below the lower one, for which std::clamp is undefined.
                current = std::clamp<int64_t>(q.Int(0), 0, std::max(def.totalSteps, 0));
                wasUnlocked = q.Int(1) != 0;
            }
            if (!tx.Ok() || q.Failed()) {
                Fail("couldn't read achievement '" + def.id + "'");
                return r;
            }
        }
        int64_t total = def.totalSteps;
        if (unlock) {
            current = total;
        } else {
            // Computed in 64 bits, so a huge step count can't overflow. With 8 of 10 steps done,
            // adding 5 gives min(10, 13) = 10, which unlocks the achievement.
            current = std::min<int64_t>(total, current + steps);
        }
        // Once unlocked, it stays so even if the total is raised later: stored at 10 of 10 with a
        // new total of 20, it is still unlocked.
        bool unlocked = wasUnlocked || unlock || current >= total;
        // The numbered parameters serve both the insert and the update. COALESCE prefers the time
        // already in the row, so repeated unlocks keep the first unlock time.
        Statement up(db,
                     "INSERT INTO achievements(player, id, steps, unlocked, unlocked_ms) "
                     "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(player, id) DO UPDATE SET "
                     "steps = ?3, unlocked = ?4, unlocked_ms = COALESCE(unlocked_ms, ?5)");
        up.Bind(1, playerId).Bind(2, def.id).Bind(3, current).Bind(4, int64_t{unlocked});
        // A parameter that isn't bound is NULL, so an achievement still in progress gets no unlock
        // time.
        if (unlocked) {
            up.Bind(5, now);
        }
        if (!up.Run() || !tx.Commit()) {
            Fail("couldn't store achievement '" + def.id + "'");
            return r;
        }
        r.status = ServiceStatus::SUCCESS;
        r.currentSteps = static_cast<int32_t>(current);
        r.unlocked = unlocked;
        // Compared with the row read in this same transaction, so a repeated unlock reports
        // unlocked but not newly unlocked.
        r.newlyUnlocked = unlocked && !wasUnlocked;
        return r;
    }

    // Worker thread.
    ScoreResult Score(const std::string& playerId, const LeaderboardDefinition& def, int64_t score,
                      int64_t now) {
        ScoreResult r;
        r.leaderboardId = def.id;
        if (!EnsureOpen()) {
            return r;
        }
        Transaction tx(db);
        // Stays empty when the player has no score on this board; then whatever is reported counts
        // as better, zero and negative scores included.
        std::optional<int64_t> best;
        {
            Statement q(db, "SELECT score FROM scores WHERE player = ? AND leaderboard = ?");
            q.Bind(1, playerId).Bind(2, def.id);
            if (q.Next()) {
                best = q.Int(0);
            }
            if (!tx.Ok() || q.Failed()) {
                Fail("couldn't read leaderboard '" + def.id + "'");
                return r;
            }
        }
        // The comparison is strict, so equalling the best changes neither the row nor its time.
        // With a best of 100, a 90 is refused where larger is better and stored where smaller is.
        bool better =
            !best || (def.order == ScoreOrder::LARGER_IS_BETTER ? score > *best : score < *best);
        if (better) {
            Statement up(db,
                         "INSERT INTO scores(player, leaderboard, score, updated_ms) "
                         "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(player, leaderboard) DO UPDATE SET "
                         "score = ?3, updated_ms = ?4");
            if (!up.Bind(1, playerId).Bind(2, def.id).Bind(3, score).Bind(4, now).Run()) {
                Fail("couldn't store a score of '" + def.id + "'");
                return r;
            }
            best = score;
        }
        // Also reached when nothing was written, to end the transaction and give up the write
        // lock.
        if (!tx.Commit()) {
            Fail("couldn't store a score of '" + def.id + "'");
            return r;
        }
        r.status = ServiceStatus::SUCCESS;
        // Never empty here: it holds either the stored score or the one just written.
        r.best = *best;
        r.newBest = better;
        return r;
    }

    // Worker thread.
    std::pair<ServiceStatus, SavedGame> Open(const std::string& playerId, const std::string& name,
                                             ConflictResolution resolution) {
        if (!EnsureOpen()) {
            return {ServiceStatus::INTERNAL_ERROR, {}};
        }
        // Reading and settling share one transaction. Otherwise another process could add a
        // conflict in between, and the delete below would throw it away unseen.
        Transaction tx(db);
        std::optional<Version> head;
        uint64_t revision = 0;
        std::vector<Version> versions;
        {
            Statement q(db,
                        "SELECT revision, description, played_ms, modified_ms, data FROM "
                        "saved_games WHERE player = ? AND name = ?");
            q.Bind(1, playerId).Bind(2, name);
            if (q.Next()) {
                // A negative number in the store would become a huge unsigned one, so it is raised
                // to 0 first.
                revision = static_cast<uint64_t>(std::max<int64_t>(q.Int(0), 0));
                head = Version{-1, q.Text(1), q.Int(2), q.Int(3), q.Blob(4)};
                versions.push_back(*head);
            }
            Statement c(db,
                        "SELECT seq, description, played_ms, modified_ms, data FROM "
                        "saved_game_conflicts WHERE player = ? AND name = ? ORDER BY seq");
            c.Bind(1, playerId).Bind(2, name);
            while (c.Next()) {
                versions.push_back(Version{c.Int(0), c.Text(1), c.Int(2), c.Int(3), c.Blob(4)});
            }
            if (!tx.Ok() || q.Failed() || c.Failed()) {
                Fail("couldn't read saved game '" + name + "'");
                return {ServiceStatus::INTERNAL_ERROR, {}};
            }
        }
        if (versions.size() > 1) {
            // Versions are in the order they were written (the saved game first).
            auto beats = [resolution](const Version& a, const Version& b) {
                // Playtime decides only for LONGEST_PLAYTIME and only when it differs; in all
                // other cases the later modification wins. Take A with 600 s played, saved at time
                // 100, and B with 300 s, saved at 200: LONGEST_PLAYTIME picks A, any other
                // resolution B. On equal times >= favours the version written later.
                if (resolution == ConflictResolution::LONGEST_PLAYTIME &&
                    a.playedMs != b.playedMs) {
                    return a.playedMs > b.playedMs;
                }
                return a.modifiedMs >= b.modifiedMs;
            };
            Version winner = versions.front();
            for (size_t i = 1; i < versions.size(); ++i) {
                if (beats(versions[i], winner)) {
                    winner = versions[i];
                }
            }
            // Raised even if the saved game itself wins, so that handles opened earlier become
            // outdated. A game at revision 4 with conflicts is settled as 5, and a commit from a
            // handle opened at 4 turns into a new conflict instead of overwriting the result.
            ++revision;
            Statement up(db,
                         "INSERT INTO saved_games(player, name, revision, description, played_ms, "
                         "modified_ms, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                         "ON CONFLICT(player, name) DO UPDATE SET revision = ?3, "
                         "description = ?4, played_ms = ?5, modified_ms = ?6, data = ?7");
            up.Bind(1, playerId).Bind(2, name).Bind(3, static_cast<int64_t>(revision));
            up.Bind(4, winner.description).Bind(5, winner.playedMs).Bind(6, winner.modifiedMs);
            up.Bind(7, winner.data);
            Statement del(db, "DELETE FROM saved_game_conflicts WHERE player = ? AND name = ?");
            del.Bind(1, playerId).Bind(2, name);
            // The conflicts may go only together with a stored winner. If either write fails, the
            // transaction is rolled back and the versions are still there for the next open.
            if (!up.Run() || !del.Run() || !tx.Commit()) {
                Fail("couldn't settle the conflicts of saved game '" + name + "'");
                return {ServiceStatus::INTERNAL_ERROR, {}};
            }
            engine::Debug::Log("Game services: settled " + std::to_string(versions.size()) +
                               " versions of saved game '" + name + "'");
            head = std::move(winner);
        } else {
            // Nothing was changed; this just ends the transaction.
            tx.Commit();
        }

        uint64_t handle = nextHandle++;
        // The reference stays valid while other entries are erased below, as std::map guarantees.
        OpenGame& g = open[handle];
        g.player = playerId;
        g.name = name;
        g.revision = revision;
        if (head) {
            g.version = *head;
        }
        openOrder.push_back(handle);
        // The limit is at least 1 and the oldest goes first, so the new handle always survives.
        // With a limit of 2 and handles 3 and 4 open, opening 5 drops 3, and a later read or
        // commit through 3 is refused as not open.
        while (open.size() > std::max<size_t>(settings.maxOpenSavedGames, 1)) {
            open.erase(openOrder.front());
            openOrder.pop_front();
        }
        return {ServiceStatus::SUCCESS, Describe(handle, g)};
    }

    // Builds what the caller sees. The data is left out; it is fetched through ReadSavedGame.
    static SavedGame Describe(uint64_t handle, const OpenGame& g) {
        SavedGame s;
        s.handle = handle;
        s.name = g.name;
        s.revision = g.revision;
        s.description = g.version.description;
        s.playedTime = std::chrono::milliseconds(g.version.playedMs);
        // Revision 0 has never been saved, so there is no modification time to report.
        if (g.revision > 0) {
            s.lastModified = FromMillis(g.version.modifiedMs);
        }
        return s;
    }

    // Does nothing for a handle that is already closed, so discarding after a commit is harmless.
    void Close(uint64_t handle) {
        open.erase(handle);
        openOrder.erase(std::remove(openOrder.begin(), openOrder.end(), handle), openOrder.end());
    }

    // Worker thread.
    std::pair<ServiceStatus, SavedGame> Commit(const std::string& playerId, uint64_t handle,
                                               const SavedGameUpdate& update,
                                               std::vector<uint8_t> data, int64_t now) {
        auto it = open.find(handle);
        // The player is checked as well, so a handle opened under one account can't be used to
        // write under another.
        if (it == open.end() || it->second.player != playerId) {
            engine::Debug::LogWarning("Game services: commit of a saved game that is not open");
            return {ServiceStatus::INVALID_ARGUMENT, {}};
        }
        // Moved out first, because Close destroys the entry. From here on the handle is spent
        // whatever happens: after data that is too large or a database error the caller has to
        // open the game again.
        OpenGame g = std::move(it->second);
        Close(handle);
        if (data.size() > settings.maxSavedGameBytes) {
            engine::Debug::LogWarning("Game services: saved game '" + g.name + "' of " +
                                      std::to_string(data.size()) + " bytes is too large");
            return {ServiceStatus::INVALID_ARGUMENT, {}};
        }
        if (!EnsureOpen()) {
            return {ServiceStatus::INTERNAL_ERROR, {}};
        }
        Version v;
        // Fields missing from the update keep the values the game had when it was opened, not
        // those that may have been stored since.
        v.description = update.description.value_or(g.version.description);
        v.playedMs = update.playedTime ? update.playedTime->count() : g.version.playedMs;
        v.modifiedMs = now;
        v.data = std::move(data);

        Transaction tx(db);
        uint64_t current = 0;
        bool exists = false;
        {
            Statement q(db, "SELECT revision FROM saved_games WHERE player = ? AND name = ?");
            q.Bind(1, playerId).Bind(2, g.name);
            if (q.Next()) {
                exists = true;
                current = static_cast<uint64_t>(std::max<int64_t>(q.Int(0), 0));
            }
            if (!tx.Ok() || q.Failed()) {
                Fail("couldn't write saved game '" + g.name + "'");
                return {ServiceStatus::INTERNAL_ERROR, {}};
            }
        }
        // Nobody has saved in between if the revision is still the one opened, or if there was no
        // game then and is none now. With two handles opened at revision 3, the first commit
        // writes 4; the second finds 4 instead of 3 and becomes a conflict.
        bool latest = exists ? current == g.revision : g.revision == 0;
        bool ok;
        if (latest) {
            g.revision = current + 1;
            Statement up(db,
                         "INSERT INTO saved_games(player, name, revision, description, played_ms, "
                         "modified_ms, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                         "ON CONFLICT(player, name) DO UPDATE SET revision = ?3, "
                         "description = ?4, played_ms = ?5, modified_ms = ?6, data = ?7");
            up.Bind(1, playerId).Bind(2, g.name).Bind(3, static_cast<int64_t>(g.revision));
            up.Bind(4, v.description).Bind(5, v.playedMs).Bind(6, v.modifiedMs).Bind(7, v.data);
            ok = up.Run();
        } else {
            // The saved game itself is left alone and the new data is put beside it, so neither is
            // lost. The commit still reports success, and the next Open chooses between them.
            Statement ins(db,
                          "INSERT INTO saved_game_conflicts(player, name, description, played_ms, "
                          "modified_ms, data) VALUES(?, ?, ?, ?, ?, ?)");
            ins.Bind(1, playerId).Bind(2, g.name).Bind(3, v.description).Bind(4, v.playedMs);
            ins.Bind(5, v.modifiedMs).Bind(6, v.data);
            ok = ins.Run();
            // The result carries the revision of the saved game in the store, since a conflict row
            // has none of its own.
            g.revision = current;
        }
        if (!ok || !tx.Commit()) {
            Fail("couldn't write saved game '" + g.name + "'");
            return {ServiceStatus::INTERNAL_ERROR, {}};
        }
        g.version = std::move(v);
        // The handle was closed above, so the result gets 0; a further commit needs another open.
        SavedGame s = Describe(0, g);
        // Describe omits the time at revision 0, so it is set here for every successful commit.
        s.lastModified = FromMillis(now);
        return {ServiceStatus::SUCCESS, s};
    }

    // Worker thread.
    std::vector<AchievementState> LoadAchievements(const std::string& playerId,
                                                   const std::vector<AchievementDefinition>& defs,
                                                   ServiceStatus& status) {
        std::vector<AchievementState> out;
        // Assume failure: each early return then reports it, and success is set after the last
        // step.
        status = ServiceStatus::INTERNAL_ERROR;
        if (!EnsureOpen()) {
            return out;
        }
        std::map<std::string, AchievementState> stored;
        Statement q(db,
                    "SELECT id, steps, unlocked, unlocked_ms FROM achievements WHERE player = ?");
        q.Bind(1, playerId);
        while (q.Next()) {
            AchievementState& s = stored[q.Text(0)];
            // Brought into the 32-bit range before the cast, which would otherwise cut off high
            // bits.
            s.currentSteps = static_cast<int32_t>(std::clamp<int64_t>(q.Int(1), 0, INT32_MAX));
            s.unlocked = q.Int(2) != 0;
            if (!q.IsNull(3)) {
                s.unlockedAt = FromMillis(q.Int(3));
            }
        }
        if (q.Failed()) {
            Fail("couldn't read the achievements");
            return out;
        }
        // The definitions decide what is returned and in which order. Rows without a definition
        // are left out but stay in the store, and a definition without a row is returned with no
        // progress stored.
        for (const auto& def : defs) {
            AchievementState s;
            if (auto it = stored.find(def.id); it != stored.end()) {
                s = it->second;
            }
            s.definition = def;
            // The same limit as in Achieve, for a total that was lowered after the steps were
            // stored. The unlocked flag isn't touched.
            s.currentSteps = std::min(s.currentSteps, std::max(def.totalSteps, 0));
            out.push_back(std::move(s));
        }
        status = ServiceStatus::SUCCESS;
        return out;
    }

    // Worker thread.
    std::vector<LeaderboardState> LoadLeaderboards(const std::string& playerId,
                                                   const std::vector<LeaderboardDefinition>& defs,
                                                   ServiceStatus& status) {
        std::vector<LeaderboardState> out;
        status = ServiceStatus::INTERNAL_ERROR;
        if (!EnsureOpen()) {
            return out;
        }
        // Score and time of the best result, by leaderboard id.
        std::map<std::string, std::pair<int64_t, int64_t>> stored;
        Statement q(db, "SELECT leaderboard, score, updated_ms FROM scores WHERE player = ?");
        q.Bind(1, playerId);
        while (q.Next()) {
            stored[q.Text(0)] = {q.Int(1), q.Int(2)};
        }
        if (q.Failed()) {
            Fail("couldn't read the leaderboards");
            return out;
        }
        for (const auto& def : defs) {
            LeaderboardState s;
            s.definition = def;
            // A board without a stored score is still returned, with its best left at the default.
            if (auto it = stored.find(def.id); it != stored.end()) {
                s.best = it->second.first;
                s.bestAt = FromMillis(it->second.second);
            }
            out.push_back(std::move(s));
        }
        status = ServiceStatus::SUCCESS;
        return out;
    }

    // Main thread helpers.
    std::string PlayerId() const {
        // An empty id stands for signed out. This takes the mutex, which isn't recursive, so don't
        // call it with the lock held.
        std::lock_guard lock(mutex);
        return player ? player->id : std::string();
    }

    static void QueueAchievement(const std::shared_ptr<Impl>& self, std::string_view id,
                                 int32_t steps, bool unlock, AchievementCallback onComplete) {
        std::string playerId = self->PlayerId();
        std::optional<AchievementDefinition> def;
        {
            std::lock_guard lock(self->mutex);
            for (const auto& d : self->achievements) {
                // The loop doesn't stop at a match, so of several definitions with the same id the
                // last one counts.
                if (d.id == id) {
                    def = d;
                }
            }
        }
        // Taken at the call, so time spent waiting in the queue doesn't shift the unlock time.
        int64_t now = ToMillis(engine::Clock::UtcNow());
        AchievementResult early;
        early.id = std::string(id);
        // SUCCESS means here that nothing speaks against running the job. Any other status is
        // passed through the worker and delivered as the result, without touching the store.
        early.status = ServiceStatus::SUCCESS;
        if (playerId.empty()) {
            early.status = ServiceStatus::SIGN_IN_REQUIRED;
        } else if (!def) {
            engine::Debug::LogWarning("Game services: unknown achievement '" + early.id + "'");
            early.status = ServiceStatus::NOT_FOUND;
        } else if (!unlock && (steps <= 0 || def->totalSteps <= 0)) {
            // Direct unlocks skip this check: they pass 0 steps and also work for achievements
            // without a step total.
            engine::Debug::LogWarning(
                "Game services: achievement '" + early.id +
                (def->totalSteps <= 0 ? "' is not incremental" : "' needs a positive step count"));
            early.status = ServiceStatus::INVALID_ARGUMENT;
        }
        RunFor(
            self,
            [playerId, def, steps, unlock, now, early](Impl& impl) {
                if (early.status != ServiceStatus::SUCCESS) {
                    return early;
                }
                return impl.Achieve(playerId, *def, steps, unlock, now);
            },
            [cb = std::move(onComplete)](const AchievementResult& r) {
                if (cb) {
                    cb(r);
                }
            });
    }

    // Must stay the last member, so that it is destroyed first. Its jobs hold raw pointers to this
    // Impl and use the members above.
    detail::Worker worker{"game services"};
};

LocalGameServices::LocalGameServices(LocalGameServicesSettings settings)
    : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
    auto folder = impl_->settings.dataFolder.empty() ? engine::DataFolder::Path()
                                                     : impl_->settings.dataFolder;
    // A store path of its own takes precedence over the data folder. Nothing is opened yet; that
    // happens in the first job that needs the store.
    impl_->storePath =
        impl_->settings.storePath.empty() ? folder / STORE_FILE_NAME : impl_->settings.storePath;
    impl_->achievements = impl_->settings.achievements;
    impl_->leaderboards = impl_->settings.leaderboards;
}

LocalGameServices::~LocalGameServices() = default;

void LocalGameServices::SetAchievements(std::vector<AchievementDefinition> definitions) {
    // Applies to later calls; queued jobs keep the copy they were given. Progress already stored
    // isn't changed.
    std::lock_guard lock(impl_->mutex);
    impl_->achievements = std::move(definitions);
}

void LocalGameServices::SetLeaderboards(std::vector<LeaderboardDefinition> definitions) {
    std::lock_guard lock(impl_->mutex);
    impl_->leaderboards = std::move(definitions);
}

void LocalGameServices::SignIn(SignInCallback onComplete) {
    // Made for every sign-in, but kept only if the store has no player yet.
    std::string newId = engine::Guid::NewGuid().ToString();
    int64_t now = ToMillis(engine::Clock::UtcNow());
    bool allowed = impl_->settings.signInSucceeds;
    std::weak_ptr<Impl> weak = impl_;
    Impl* impl = impl_.get();
    impl_->worker.Run([impl, weak, newId, now, allowed, cb = std::move(onComplete)]() mutable {
        std::optional<Player> p;
        ServiceStatus status = ServiceStatus::SIGN_IN_REQUIRED;
        if (allowed) {
            p = impl->LoadOrCreatePlayer(newId, now);
            status = p ? ServiceStatus::SUCCESS : ServiceStatus::INTERNAL_ERROR;
        }
        return [weak, p, status, cb = std::move(cb)] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The player is set at delivery, before the callback, so the callback can already use
            // the account. A failed attempt leaves an earlier sign-in in place. The lock ends with
            // this block because the callback may call methods that take it.
            if (p) {
                std::lock_guard lock(self->mutex);
                self->player = p;
            }
            engine::Debug::Log(std::string("Game services: sign-in ") +
                               (p ? "as " + p->displayName : std::string("failed")));
            if (cb) {
                cb(status, p.value_or(Player{}));
            }
        };
    });
}

void LocalGameServices::SignOut() {
    // Open saved games aren't closed, but reads and commits are refused while no player is signed
    // in.
    std::lock_guard lock(impl_->mutex);
    impl_->player.reset();
}

bool LocalGameServices::IsSignedIn() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->player.has_value();
}

std::optional<Player> LocalGameServices::LocalPlayer() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->player;
}

void LocalGameServices::UnlockAchievement(std::string_view id, AchievementCallback onComplete) {
    impl_->QueueAchievement(impl_, id, 0, true, std::move(onComplete));
}

void LocalGameServices::IncrementAchievement(std::string_view id, int32_t steps,
                                             AchievementCallback onComplete) {
    impl_->QueueAchievement(impl_, id, steps, false, std::move(onComplete));
}

void LocalGameServices::LoadAchievements(AchievementsCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::vector<AchievementDefinition> defs;
    {
        std::lock_guard lock(impl_->mutex);
        defs = impl_->achievements;
    }
    using Out = std::pair<ServiceStatus, std::vector<AchievementState>>;
    RunFor(
        impl_,
        [player, defs](Impl& impl) {
            // This status stands if there is no player; otherwise LoadAchievements overwrites it
            // through the reference.
            Out out{ServiceStatus::SIGN_IN_REQUIRED, {}};
            if (!player.empty()) {
                out.second = impl.LoadAchievements(player, defs, out.first);
            }
            return out;
        },
        [cb = std::move(onComplete)](const Out& r) {
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::ReportScore(std::string_view leaderboardId, int64_t score,
                                    ScoreCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::optional<LeaderboardDefinition> def;
    {
        std::lock_guard lock(impl_->mutex);
        for (const auto& d : impl_->leaderboards) {
            if (d.id == leaderboardId) {
                def = d;
            }
        }
    }
    // The time of the report, not of the write, is stored with a new best.
    int64_t now = ToMillis(engine::Clock::UtcNow());
    ScoreResult early;
    early.leaderboardId = std::string(leaderboardId);
    early.status = ServiceStatus::SUCCESS;
    if (player.empty()) {
        early.status = ServiceStatus::SIGN_IN_REQUIRED;
    } else if (!def) {
        engine::Debug::LogWarning("Game services: unknown leaderboard '" + early.leaderboardId +
                                  "'");
        early.status = ServiceStatus::NOT_FOUND;
    }
    RunFor(
        impl_,
        [player, def, score, now, early](Impl& impl) {
            if (early.status != ServiceStatus::SUCCESS) {
                return early;
            }
            return impl.Score(player, *def, score, now);
        },
        [cb = std::move(onComplete)](const ScoreResult& r) {
            if (cb) {
                cb(r);
            }
        });
}

void LocalGameServices::LoadLeaderboards(LeaderboardsCallback onComplete) {
    std::string player = impl_->PlayerId();
    std::vector<LeaderboardDefinition> defs;
    {
        std::lock_guard lock(impl_->mutex);
        defs = impl_->leaderboards;
    }
    using Out = std::pair<ServiceStatus, std::vector<LeaderboardState>>;
    RunFor(
        impl_,
        [player, defs](Impl& impl) {
            Out out{ServiceStatus::SIGN_IN_REQUIRED, {}};
            if (!player.empty()) {
                out.second = impl.LoadLeaderboards(player, defs, out.first);
            }
            return out;
        },
        [cb = std::move(onComplete)](const Out& r) {
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::OpenSavedGame(std::string_view name, ConflictResolution resolution,
                                      SavedGameCallback onComplete) {
    std::string player = impl_->PlayerId();
    // The view may not outlive this call, so the job gets its own string.
    std::string n(name);
    bool valid = IsSavedGameName(n);
    if (!valid) {
        engine::Debug::LogWarning("Game services: '" + n + "' is not a valid saved-game name");
    }
    using Out = std::pair<ServiceStatus, SavedGame>;
    RunFor(
        impl_,
        [player, n, valid, resolution](Impl& impl) -> Out {
            // Checked before the name, so a signed-out caller with a bad name is told to sign in
            // first.
            if (player.empty()) {
                return {ServiceStatus::SIGN_IN_REQUIRED, {}};
            }
            if (!valid) {
                return {ServiceStatus::INVALID_ARGUMENT, {}};
            }
            return impl.Open(player, n, resolution);
        },
        [cb = std::move(onComplete)](const Out& r) {
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::ReadSavedGame(const SavedGame& game, SavedGameDataCallback onComplete) {
    std::string player = impl_->PlayerId();
    uint64_t handle = game.handle;
    using Out = std::pair<ServiceStatus, std::vector<uint8_t>>;
    RunFor(
        impl_,
        [player, handle](Impl& impl) -> Out {
            if (player.empty()) {
                return {ServiceStatus::SIGN_IN_REQUIRED, {}};
            }
            // Looked up inside the job because the open games belong to the worker thread. The
            // data comes from the snapshot, not from the store, so later saves by others don't
            // show.
            auto it = impl.open.find(handle);
            if (it == impl.open.end() || it->second.player != player) {
                engine::Debug::LogWarning("Game services: read of a saved game that is not open");
                return {ServiceStatus::INVALID_ARGUMENT, {}};
            }
            // A copy: the game stays open and can be read again or committed.
            return {ServiceStatus::SUCCESS, it->second.version.data};
        },
        [cb = std::move(onComplete)](const Out& r) {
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
    using Out = std::pair<ServiceStatus, SavedGame>;
    RunFor(
        impl_,
        [player, handle, update, data = std::move(data), now](Impl& impl) mutable -> Out {
            if (player.empty()) {
                return {ServiceStatus::SIGN_IN_REQUIRED, {}};
            }
            // Moving the captured data spares a copy of the whole save; it is why the lambda is
            // mutable.
            return impl.Commit(player, handle, update, std::move(data), now);
        },
        [cb = std::move(onComplete)](const Out& r) {
            if (cb) {
                cb(r.first, r.second);
            }
        });
}

void LocalGameServices::DiscardSavedGame(const SavedGame& game) {
    uint64_t handle = game.handle;
    Impl* impl = impl_.get();
    // Queued rather than done here, because the worker owns the open games. There is no callback,
    // so the job returns empty work for the main thread.
    impl_->worker.Run([impl, handle]() -> detail::MainThreadWork {
        impl->Close(handle);
        return {};
    });
}

}  // namespace sdk
