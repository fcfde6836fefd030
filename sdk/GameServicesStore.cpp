// The game services' SQLite store, shared by every process of one machine. In order:
//   statements and transactions (BEGIN IMMEDIATE: one writer at a time across processes)
//   opening the store and its tables
//   accounts (sign-in), achievements (unlocks and batched increments), leaderboards (scores,
//     the top of a board with the player's rank)
//   saved games: open with conflict resolution, read, commit, close

#include "sdk/GameServicesStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "engine/io/Log.h"
#include "sdk/Worker.h"

namespace sdk::detail {
namespace {

// Turns game progress calls into SQLite reads and writes over one connection, opened at the first
// operation that needs it and kept until the store object goes. Operations that change data read
// the current rows, decide the new values and write them inside one Transaction, so an early
// return rolls back. Failures come back as a status or an empty result after Fail has logged
// SQLite's message. Saved games also have state in memory: Open copies a version into a numbered
// snapshot, Read serves its bytes from there, and Commit compares its revision with the stored one
// to choose between replacing the saved game and adding a conflict, which the next Open settles.
engine::Clock::TimePoint FromMillis(int64_t ms) {
    return engine::Clock::TimePoint(std::chrono::duration_cast<engine::Clock::TimePoint::duration>(
        std::chrono::milliseconds(ms)));
}

// One transaction: each statement on its own would be a transaction of its own, with its own
// syncs to the disk, and a new store would cost a start two dozen of them.
const char* SCHEMA = R"sql(
BEGIN;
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
CREATE INDEX IF NOT EXISTS scores_by_board ON scores(leaderboard, score);
COMMIT;
)sql";

// A prepared statement whose ok_ flag is sticky: once preparing, binding or stepping fails, later
// Bind and Next calls do nothing. Callers can therefore chain the binds and test once, through
// Run() or Failed(). Parameters count from 1, result columns from 0, as in SQLite.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    // Finalizing a null statement, left by a failed prepare, is a harmless no-op in SQLite.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's string may go
    // away before the statement runs.
    Statement& Bind(int i, std::string_view s) {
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
        // SQLite binds NULL for a null data pointer, and an empty vector may have one. The data
        // columns are NOT NULL, so without the dummy address saving zero bytes would be refused.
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
        // Leaves ok_ true at a normal end and false on an error such as a busy or damaged store. A
        // loop over Next() ends the same way in both cases, so Failed() has to be asked afterwards
        // before the rows are taken as complete.
        ok_ = rc == SQLITE_DONE;
        return false;
    }
    // Runs a statement that returns no rows.
    bool Run() {
        Next();
        return ok_;
    }
    bool Failed() const { return !ok_; }

    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string Text(int col) const {
        // The text is fetched before its byte count because the fetch may convert the value and so
        // change its length. Using the count keeps embedded zero characters, and NULL becomes an
        // empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p != nullptr ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                            : std::string();
    }
    std::vector<uint8_t> Blob(int col) const {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
        // empty vector.
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
        return p != nullptr ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

// BEGIN IMMEDIATE takes the write lock at once, so two processes sharing a store never
// interleave a read-then-write.
class Transaction {
  public:
    // A failed BEGIN, for example when another process holds the lock past the busy timeout, only
    // clears ok_. Statements run after it would each commit on their own, so callers test Ok()
    // before they write.
    explicit Transaction(sqlite3* db) : db_(db) {
        ok_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Undoes the work when the scope is left without a Commit() call. Statements declared after
    // the Transaction are destroyed before it, so they are finalized by the time ROLLBACK runs.
    ~Transaction() {
        if (ok_ && !done_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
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

// Writes a whole saved game row, new or existing; the numbered parameters let both branches use
// the same seven values. It doesn't compare revisions, so Open and Commit read the stored revision
// first, in the same transaction.
constexpr const char* UPSERT_SAVED_GAME =
    "INSERT INTO saved_games(player, name, revision, description, played_ms, modified_ms, data) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(player, name) DO UPDATE SET revision = ?3, "
    "description = ?4, played_ms = ?5, modified_ms = ?6, data = ?7";

}  // namespace

// Touches no file; EnsureOpen does that later. The limit is raised to at least 1 because Open
// trims the oldest snapshots right after adding one: with 0 it would erase the snapshot it is
// about to describe.
GameServicesStore::GameServicesStore(std::filesystem::path path, size_t maxOpenSavedGames,
                                     size_t maxSavedGameBytes)
    : path_(std::move(path)),
      maxOpenSavedGames_(std::max<size_t>(maxOpenSavedGames, 1)),
      maxSavedGameBytes_(maxSavedGameBytes) {}

GameServicesStore::~GameServicesStore() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
    }
}

// Appends the connection's latest error text, so it has to be called before another SQLite call,
// including the rollback at the end of a scope, replaces that text.
void GameServicesStore::Fail(const std::string& what) const {
    engine::Debug::LogError("Game services: " + what +
                            (db_ != nullptr ? std::string(": ") + sqlite3_errmsg(db_) : ""));
}

// Returns false with db_ possibly set: SQLite usually hands out a connection even when opening
// fails, and EnsureOpen reads the error code from it and then closes it.
bool GameServicesStore::TryOpen() {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    // Makes a locked store wait up to 5000 ms for the other process instead of failing at once. It
    // is set before the schema runs, since that may already need the lock.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite reads the file lazily, so a file that isn't a database is typically noticed here and
    // not by the open call. On an existing store the IF NOT EXISTS clauses leave tables and rows
    // as they are.
    return sqlite3_exec(db_, SCHEMA, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens the store on first use; later calls return at once. A failure is remembered in
// openFailed_, so later operations fail quickly without repeating the attempt and its log lines.
bool GameServicesStore::EnsureOpen() {
    if (db_ != nullptr) {
        return true;
    }
    if (openFailed_) {
        return false;
    }
    std::error_code ec;
    // The error code is ignored: if the folder can't be made, the open below fails and reports it.
    std::filesystem::create_directories(path_.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (TryOpen()) {
            return true;
        }
        // Taken before the connection is closed, because it decides below whether the file may be
        // replaced. Without a connection there is nothing to ask, and SQLITE_CANTOPEN leads to
        // giving up.
        int rc = db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        Fail("couldn't open the store '" + path_.string() + "'");
        sqlite3_close(db_);
        db_ = nullptr;
        // Only a file that SQLite calls damaged or not a database is moved aside, and only once.
        // Other errors, such as a lock or missing rights, say nothing against the contents, so the
        // player's data stays where it is.
        if ((rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) || attempt > 0) {
            break;
        }
        auto aside = path_.string() + ".bad-" + FileTimeStamp();
        std::filesystem::rename(path_, aside, ec);
        // A rollback journal belongs to the old file. Left beside a new database of the same name,
        // it could be taken for that database's own and played back into it.
        std::filesystem::remove(path_.string() + "-journal", ec);
        engine::Debug::LogError("Game services: the unreadable store was moved to '" + aside +
                                "'; starting a new one");
    }
    openFailed_ = true;
    return false;
}

// Finds the player with this account name or creates one with newId; newId goes unused when the
// account exists. The lookup and the insert share a write transaction, so a second device waits
// and then finds the first one's row.
std::optional<Player> GameServicesStore::SignIn(const std::string& account,
                                                const std::string& newId, int64_t nowMs) {
    if (!EnsureOpen()) {
        return std::nullopt;
    }
    // Two devices signing in to a new account at once must make one player, not two.
    Transaction tx(db_);
    {
        // Should several rows carry one name, the oldest is taken, then the smallest id, so
        // devices agree on the player.
        Statement q(db_, "SELECT id, name FROM players WHERE name = ? ORDER BY created_ms, id");
        q.Bind(1, account);
        if (q.Next()) {
            Player p{q.Text(0), q.Text(1)};
            // Nothing was written, so this only ends the transaction; its result doesn't affect
            // the player already read.
            tx.Commit();
            return p;
        }
        if (!tx.Ok() || q.Failed()) {
            Fail("couldn't read the player");
            return std::nullopt;
        }
    }
    Statement ins(db_, "INSERT INTO players(id, name, created_ms) VALUES(?, ?, ?)");
    if (!ins.Bind(1, newId).Bind(2, account).Bind(3, nowMs).Run() || !tx.Commit()) {
        Fail("couldn't create the player");
        return std::nullopt;
    }
    return Player{newId, account};
}

// Applies one change inside the transaction that Achieve holds, and opens none of its own. An
// empty result means the store failed, and the caller must then drop the whole batch.
std::optional<AchievementResult> GameServicesStore::AchieveOne(const std::string& playerId,
                                                               const AchievementChange& change,
                                                               int64_t nowMs) {
    const AchievementDefinition& def = change.definition;
    AchievementResult r;
    r.id = def.id;
    int64_t current = 0;
    bool wasUnlocked = false;
    {
        Statement q(db_, "SELECT steps, unlocked FROM achievements WHERE player = ? AND id = ?");
        q.Bind(1, playerId).Bind(2, def.id);
        if (q.Next()) {
            // Fits stored steps to the current definition, which may have changed since: 8 stored
            // steps with a total now of 5 count as 5. A missing row leaves 0 steps and locked.
            current = std::clamp<int64_t>(q.Int(0), 0, std::max(def.totalSteps, 0));
            wasUnlocked = q.Int(1) != 0;
        }
        if (q.Failed()) {
            Fail("couldn't read achievement '" + def.id + "'");
            return std::nullopt;
        }
    }
    const int64_t total = def.totalSteps;
    // Added in 64 bits, so large step counts can't overflow before the cap. With a total of 10, 8
    // stored steps and 5 more give min(10, 13) = 10, which unlocks on the next line.
    current = change.unlock ? total : std::min<int64_t>(total, current + change.steps);
    // An unlock is permanent: if the total later grows from 10 to 20, a player unlocked at 10
    // steps stays unlocked.
    const bool unlocked = wasUnlocked || change.unlock || current >= total;
    Statement up(db_,
                 "INSERT INTO achievements(player, id, steps, unlocked, unlocked_ms) "
                 "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(player, id) DO UPDATE SET "
                 "steps = ?3, unlocked = ?4, unlocked_ms = COALESCE(unlocked_ms, ?5)");
    up.Bind(1, playerId).Bind(2, def.id).Bind(3, current).Bind(4, int64_t{unlocked});
    // An unbound parameter is NULL, so a locked achievement stores no unlock time. COALESCE keeps
    // a time that is already there, so repeated unlocks don't move the first date.
    if (unlocked) {
        up.Bind(5, nowMs);
    }
    if (!up.Run()) {
        Fail("couldn't store achievement '" + def.id + "'");
        return std::nullopt;
    }
    r.status = ServiceStatus::SUCCESS;
    r.currentSteps = static_cast<int32_t>(current);
    r.unlocked = unlocked;
    // True only for the change that crosses from locked to unlocked; repeating an unlock succeeds
    // with false here.
    r.newlyUnlocked = unlocked && !wasUnlocked;
    return r;
}

// Applies the changes in order, all or none. An id may occur twice, because the second change
// reads what the first wrote: from 8 of 10 steps, two increments of 1 give 9, then 10, and only
// the second result is newlyUnlocked.
std::vector<AchievementResult> GameServicesStore::Achieve(
    const std::string& playerId, const std::vector<AchievementChange>& changes, int64_t nowMs) {
    // One result per change in the same order, with its id and the default INTERNAL_ERROR. Results
    // already gathered can't be returned after a failure, since their writes are undone.
    auto failedAll = [&changes] {
        std::vector<AchievementResult> out;
        for (const auto& c : changes) {
            AchievementResult r;
            r.id = c.definition.id;
            out.push_back(std::move(r));
        }
        return out;
    };
    if (changes.empty()) {
        return {};
    }
    if (!EnsureOpen()) {
        return failedAll();
    }
    Transaction tx(db_);
    if (!tx.Ok()) {
        Fail("couldn't store the achievements");
        return failedAll();
    }
    std::vector<AchievementResult> out;
    out.reserve(changes.size());
    for (const auto& c : changes) {
        auto r = AchieveOne(playerId, c, nowMs);
        if (!r) {
            return failedAll();  // the transaction rolls back
        }
        out.push_back(std::move(*r));
    }
    if (!tx.Commit()) {
        Fail("couldn't store the achievements");
        return failedAll();
    }
    return out;
}

// Stores the score only if it beats the player's best and returns the best either way. Until the
// commit succeeds the result keeps its default INTERNAL_ERROR, so the early returns report failure
// without setting it.
ScoreResult GameServicesStore::Score(const std::string& playerId, const LeaderboardDefinition& def,
                                     int64_t score, int64_t nowMs) {
    ScoreResult r;
    r.leaderboardId = def.id;
    if (!EnsureOpen()) {
        return r;
    }
    Transaction tx(db_);
    std::optional<int64_t> best;
    {
        Statement q(db_, "SELECT score FROM scores WHERE player = ? AND leaderboard = ?");
        q.Bind(1, playerId).Bind(2, def.id);
        if (q.Next()) {
            best = q.Int(0);
        }
        if (!tx.Ok() || q.Failed()) {
            Fail("couldn't read leaderboard '" + def.id + "'");
            return r;
        }
    }
    // A first score always counts, even 0 or a negative one. An equal score doesn't, so updated_ms
    // keeps the time the score was first reached, which LoadScores uses to rank ties.
    bool better =
        !best || (def.order == ScoreOrder::LARGER_IS_BETTER ? score > *best : score < *best);
    if (better) {
        Statement up(db_,
                     "INSERT INTO scores(player, leaderboard, score, updated_ms) "
                     "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(player, leaderboard) DO UPDATE SET "
                     "score = ?3, updated_ms = ?4");
        if (!up.Bind(1, playerId).Bind(2, def.id).Bind(3, score).Bind(4, nowMs).Run()) {
            Fail("couldn't store a score of '" + def.id + "'");
            return r;
        }
        best = score;
    }
    if (!tx.Commit()) {
        Fail("couldn't store a score of '" + def.id + "'");
        return r;
    }
    r.status = ServiceStatus::SUCCESS;
    // Has a value here: either a row was read, or there was none and the new score was stored as
    // best.
    r.best = *best;
    r.newBest = better;
    return r;
}

// Reads the player's rows into a map by id, then walks the definitions, so the result follows
// their order. A definition without a row shows 0 steps and locked; a row without a definition is
// left out but stays in the store.
std::vector<AchievementState> GameServicesStore::LoadAchievements(
    const std::string& playerId, const std::vector<AchievementDefinition>& defs,
    ServiceStatus& status) {
    std::vector<AchievementState> out;
    // Failure is assumed until the end, so the early returns need not set the status.
    status = ServiceStatus::INTERNAL_ERROR;
    if (!EnsureOpen()) {
        return out;
    }
    std::map<std::string, AchievementState> stored;
    Statement q(db_, "SELECT id, steps, unlocked, unlocked_ms FROM achievements WHERE player = ?");
    q.Bind(1, playerId);
    while (q.Next()) {
        AchievementState& s = stored[q.Text(0)];
        s.currentSteps = static_cast<int32_t>(
            std::clamp<int64_t>(q.Int(1), 0, std::numeric_limits<int32_t>::max()));
        s.unlocked = q.Int(2) != 0;
        if (!q.IsNull(3)) {
            s.unlockedAt = FromMillis(q.Int(3));
        }
    }
    if (q.Failed()) {
        Fail("couldn't read the achievements");
        return out;
    }
    for (const auto& def : defs) {
        AchievementState s;
        if (auto it = stored.find(def.id); it != stored.end()) {
            s = it->second;
        }
        s.definition = def;
        // Caps the steps shown without changing the row: 8 stored steps with a total of 5 show as
        // 5, and a standard achievement shows 0.
        s.currentSteps = std::min(s.currentSteps, std::max(def.totalSteps, 0));
        out.push_back(std::move(s));
    }
    status = ServiceStatus::SUCCESS;
    return out;
}

// Joins stored scores to the definitions as LoadAchievements does. A board without a score keeps
// best and bestAt empty, which differs from a best of 0.
std::vector<LeaderboardState> GameServicesStore::LoadLeaderboards(
    const std::string& playerId, const std::vector<LeaderboardDefinition>& defs,
    ServiceStatus& status) {
    std::vector<LeaderboardState> out;
    status = ServiceStatus::INTERNAL_ERROR;
    if (!EnsureOpen()) {
        return out;
    }
    std::map<std::string, std::pair<int64_t, int64_t>> stored;
    Statement q(db_, "SELECT leaderboard, score, updated_ms FROM scores WHERE player = ?");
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
        if (auto it = stored.find(def.id); it != stored.end()) {
            s.best = it->second.first;
            s.bestAt = FromMillis(it->second.second);
        }
        out.push_back(std::move(s));
    }
    status = ServiceStatus::SUCCESS;
    return out;
}

// Reads the top rows first and takes the player's own row from them if it is there; otherwise a
// second query computes the rank by counting. A player without a score gets no row, and the status
// is still SUCCESS.
LeaderboardScores GameServicesStore::LoadScores(const std::string& playerId,
                                                const LeaderboardDefinition& def, int32_t maxCount,
                                                ServiceStatus& status) {
    LeaderboardScores out;
    out.definition = def;
    status = ServiceStatus::INTERNAL_ERROR;
    if (!EnsureOpen()) {
        return out;
    }
    const bool larger = def.order == ScoreOrder::LARGER_IS_BETTER;
    // Equal scores rank by who got there first.
    Statement top(db_, larger ? "SELECT s.player, COALESCE(p.name, ''), s.score FROM scores s "
                                "LEFT JOIN players p ON p.id = s.player WHERE s.leaderboard = ? "
                                "ORDER BY s.score DESC, s.updated_ms, s.player LIMIT ?"
                              : "SELECT s.player, COALESCE(p.name, ''), s.score FROM scores s "
                                "LEFT JOIN players p ON p.id = s.player WHERE s.leaderboard = ? "
                                "ORDER BY s.score ASC, s.updated_ms, s.player LIMIT ?");
    // SQLite reads a negative LIMIT as no limit, so it is raised to 0. With 0 the top is empty and
    // the player's row comes from the second query.
    top.Bind(1, def.id).Bind(2, int64_t{std::max(maxCount, 0)});
    int32_t rank = 0;
    while (top.Next()) {
        LeaderboardEntry e;
        e.rank = ++rank;
        e.isLocalPlayer = top.Text(0) == playerId;
        e.playerName = top.Text(1);
        e.score = top.Int(2);
        if (e.isLocalPlayer) {
            out.player = e;
        }
        out.top.push_back(std::move(e));
    }
    if (top.Failed()) {
        Fail("couldn't read leaderboard '" + def.id + "'");
        return out;
    }
    if (!out.player) {
        // The rank is one more than the number of better rows, where an equal score reached
        // earlier counts as better. With larger scores better and 90, 80 and a later 80, the last
        // player has two rows ahead and gets rank 3.
        Statement mine(
            db_, larger ? "SELECT s.score, p.name, (SELECT COUNT(*) FROM scores o WHERE "
                          "o.leaderboard = s.leaderboard AND (o.score > s.score OR (o.score = "
                          "s.score AND o.updated_ms < s.updated_ms))) FROM scores s LEFT JOIN "
                          "players p ON p.id = s.player WHERE s.leaderboard = ? AND s.player = ?"
                        : "SELECT s.score, p.name, (SELECT COUNT(*) FROM scores o WHERE "
                          "o.leaderboard = s.leaderboard AND (o.score < s.score OR (o.score = "
                          "s.score AND o.updated_ms < s.updated_ms))) FROM scores s LEFT JOIN "
                          "players p ON p.id = s.player WHERE s.leaderboard = ? AND s.player = ?");
        mine.Bind(1, def.id).Bind(2, playerId);
        if (mine.Next()) {
            LeaderboardEntry e;
            e.score = mine.Int(0);
            e.playerName = mine.Text(1);
            e.rank = static_cast<int32_t>(
                std::min<int64_t>(mine.Int(2) + 1, std::numeric_limits<int32_t>::max()));
            e.isLocalPlayer = true;
            out.player = std::move(e);
        }
        if (mine.Failed()) {
            Fail("couldn't read leaderboard '" + def.id + "'");
            return out;
        }
    }
    status = ServiceStatus::SUCCESS;
    return out;
}

// Loads the saved game and its waiting conflicts, stores one winner if there are several versions,
// and keeps a copy in memory under a new handle. A name without a row opens as an empty snapshot
// at revision 0; nothing is stored for it until a commit.
std::pair<ServiceStatus, SavedGame> GameServicesStore::Open(const std::string& playerId,
                                                            const std::string& name,
                                                            ConflictResolution resolution) {
    if (!EnsureOpen()) {
        return {ServiceStatus::INTERNAL_ERROR, {}};
    }
    Transaction tx(db_);
    std::optional<Version> head;
    uint64_t revision = 0;
    std::vector<Version> versions;
    {
        Statement q(db_,
                    "SELECT revision, description, played_ms, modified_ms, data FROM "
                    "saved_games WHERE player = ? AND name = ?");
        q.Bind(1, playerId).Bind(2, name);
        if (q.Next()) {
            revision = static_cast<uint64_t>(std::max<int64_t>(q.Int(0), 0));
            // The saved game has no conflict sequence number, so -1 stands in that place.
            head = Version{-1, q.Text(1), q.Int(2), q.Int(3), q.Blob(4)};
            versions.push_back(*head);
        }
        Statement c(db_,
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
            if (resolution == ConflictResolution::LONGEST_PLAYTIME && a.playedMs != b.playedMs) {
                return a.playedMs > b.playedMs;
            }
            // The >= lets the version written later win a tie, as the loop passes the later one
            // first. Suppose the saved game has 60 s played and time 10, and a conflict 40 s and
            // time 20: the conflict wins by most recent, the saved game by longest playtime.
            return a.modifiedMs >= b.modifiedMs;
        };
        Version winner = versions.front();
        for (size_t i = 1; i < versions.size(); ++i) {
            if (beats(versions[i], winner)) {
                winner = versions[i];
            }
        }
        // Raised even when the saved game itself wins. A device still holding a snapshot from
        // before, say revision 3 when this makes it 4, then commits into a conflict instead of
        // replacing the settled version.
        ++revision;
        Statement up(db_, UPSERT_SAVED_GAME);
        up.Bind(1, playerId).Bind(2, name).Bind(3, static_cast<int64_t>(revision));
        up.Bind(4, winner.description).Bind(5, winner.playedMs).Bind(6, winner.modifiedMs);
        up.Bind(7, winner.data);
        Statement del(db_, "DELETE FROM saved_game_conflicts WHERE player = ? AND name = ?");
        del.Bind(1, playerId).Bind(2, name);
        // Storing the winner and deleting the conflicts share one commit, so a failure leaves all
        // versions for the next open.
        if (!up.Run() || !del.Run() || !tx.Commit()) {
            Fail("couldn't settle the conflicts of saved game '" + name + "'");
            return {ServiceStatus::INTERNAL_ERROR, {}};
        }
        engine::Debug::Log("Game services: settled " + std::to_string(versions.size()) +
                           " versions of saved game '" + name + "'");
        head = std::move(winner);
    } else {
        tx.Commit();
    }

    uint64_t handle = nextHandle_++;
    OpenGame& g = open_[handle];
    g.player = playerId;
    g.name = name;
    g.revision = revision;
    if (head) {
        g.version = *head;
    }
    openOrder_.push_back(handle);
    // Erases from the oldest handle on. The new handle is last in openOrder_ and the limit is at
    // least 1, so g stays valid for Describe below.
    while (open_.size() > maxOpenSavedGames_) {
        open_.erase(openOrder_.front());
        openOrder_.pop_front();
    }
    return {ServiceStatus::SUCCESS, Describe(handle, g)};
}

// Builds the caller's view without the bytes, which Read delivers. At revision 0 lastModified
// stays empty, because no version was ever stored.
SavedGame GameServicesStore::Describe(uint64_t handle, const OpenGame& g) {
    SavedGame s;
    s.handle = handle;
    s.name = g.name;
    s.revision = g.revision;
    s.description = g.version.description;
    s.playedTime = std::chrono::milliseconds(g.version.playedMs);
    if (g.revision > 0) {
        s.lastModified = FromMillis(g.version.modifiedMs);
    }
    return s;
}

// Removes the handle from both open_ and openOrder_, which have to stay in step for the
// oldest-first trimming in Open. An unknown handle changes nothing.
void GameServicesStore::Close(uint64_t handle) {
    open_.erase(handle);
    openOrder_.erase(std::remove(openOrder_.begin(), openOrder_.end(), handle), openOrder_.end());
}

// Answers from the snapshot in memory, so commits made since the open don't show. The snapshot
// stays open for a later commit. A handle opened by another player is refused like an unknown one.
std::pair<ServiceStatus, std::vector<uint8_t>> GameServicesStore::Read(const std::string& playerId,
                                                                       uint64_t handle) const {
    auto it = open_.find(handle);
    if (it == open_.end() || it->second.player != playerId) {
        engine::Debug::LogWarning("Game services: read of a saved game that is not open");
        return {ServiceStatus::INVALID_ARGUMENT, {}};
    }
    return {ServiceStatus::SUCCESS, it->second.version.data};
}

std::pair<ServiceStatus, SavedGame> GameServicesStore::Commit(const std::string& playerId,
                                                              uint64_t handle,
                                                              const SavedGameUpdate& update,
                                                              std::vector<uint8_t> data,
                                                              int64_t nowMs) {
    auto it = open_.find(handle);
    if (it == open_.end() || it->second.player != playerId) {
        engine::Debug::LogWarning("Game services: commit of a saved game that is not open");
        return {ServiceStatus::INVALID_ARGUMENT, {}};
    }
    // Moved out first, because Close destroys the entry. From here on the handle is gone whatever
    // happens, so after a failed commit the game has to open the saved game again.
    OpenGame g = std::move(it->second);
    Close(handle);
    if (data.size() > maxSavedGameBytes_) {
        engine::Debug::LogWarning("Game services: saved game '" + g.name + "' of " +
                                  std::to_string(data.size()) + " bytes is too large");
        return {ServiceStatus::INVALID_ARGUMENT, {}};
    }
    if (!EnsureOpen()) {
        return {ServiceStatus::INTERNAL_ERROR, {}};
    }
    Version v;
    // Fields missing from the update keep the values of the opened snapshot, not those another
    // device may have stored since.
    v.description = update.description.value_or(g.version.description);
    v.playedMs = update.playedTime ? update.playedTime->count() : g.version.playedMs;
    v.modifiedMs = nowMs;
    v.data = std::move(data);

    Transaction tx(db_);
    uint64_t current = 0;
    bool exists = false;
    {
        Statement q(db_, "SELECT revision FROM saved_games WHERE player = ? AND name = ?");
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
    // Two devices open revision 4: the first commit finds 4 and stores 5, the second finds 5
    // against its 4 and becomes a conflict. For a new name both hold 0, so the first commit
    // creates the row and the second conflicts with it.
    bool latest = exists ? current == g.revision : g.revision == 0;
    bool ok;
    if (latest) {
        g.revision = current + 1;
        Statement up(db_, UPSERT_SAVED_GAME);
        up.Bind(1, playerId).Bind(2, g.name).Bind(3, static_cast<int64_t>(g.revision));
        up.Bind(4, v.description).Bind(5, v.playedMs).Bind(6, v.modifiedMs).Bind(7, v.data);
        ok = up.Run();
    } else {
        Statement ins(db_,
                      "INSERT INTO saved_game_conflicts(player, name, description, played_ms, "
                      "modified_ms, data) VALUES(?, ?, ?, ?, ?, ?)");
        ins.Bind(1, playerId).Bind(2, g.name).Bind(3, v.description).Bind(4, v.playedMs);
        ins.Bind(5, v.modifiedMs).Bind(6, v.data);
        ok = ins.Run();
        // A conflict doesn't advance the saved game, so the result names the stored revision next
        // to the description and time of the version just written. The status is SUCCESS here too,
        // as the data was kept.
        g.revision = current;
    }
    if (!ok || !tx.Commit()) {
        Fail("couldn't write saved game '" + g.name + "'");
        return {ServiceStatus::INTERNAL_ERROR, {}};
    }
    g.version = std::move(v);
    // Handle 0, since the snapshot is already closed and can't be committed again.
    SavedGame s = Describe(0, g);
    // Set explicitly because Describe leaves it empty at revision 0, which a conflict can have
    // when no saved game row was found.
    s.lastModified = FromMillis(nowMs);
    return {ServiceStatus::SUCCESS, s};
}

}  // namespace sdk::detail
