// The preference store on disk: one SQLite table, one autocommitted upsert per
// write, write-ahead logging with full syncs so a commit survives a killed
// process (and a power cut).
//
//   prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL)
//
// kind 0 holds an INTEGER value, kind 1 a REAL one (a float widens to a double
// exactly, so floats come back bit for bit). The file is marked with our
// application id and a schema version.
//
// Opening never writes to a file until it has been checked to be one of ours;
// a file that is not is renamed out of the way, untouched, together with its
// journal files. A single row that is not ours is skipped and named instead.
//
// One process at a time: the store holds an flock on <path>.lock for as long
// as it lives (see store.h for why).
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/store.h"
#include "platform/store/value_table.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using store_detail::StoredValue;
using store_detail::ValueTable;

constexpr std::int32_t kApplicationId = 0x4352554e;  // "CRUN"
constexpr std::int32_t kSchemaVersion = 1;
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
// A write waits this long for another connection's lock before giving up;
// it runs on the game thread, so keep it short.
constexpr int kBusyTimeoutMs = 200;
// Opening may wait longer for another program that is reading the file (the
// game holds the store alone; see store.h), and tries a few times over.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kOpenAttempts = 3;

// The files SQLite keeps next to a database.
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL) "
    "WITHOUT ROWID";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kSelectSql = "SELECT key, kind, value FROM prefs";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

bool isCorruptCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's message for the last failure, with the OS reason when there is one.
std::string describe(sqlite3* db, int rc) {
  std::string msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  const int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (sys != 0 &&
      (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL || primary == SQLITE_READONLY)) {
    msg += " (";
    msg += std::strerror(sys);
    msg += ")";
  }
  return msg;
}

std::string quotePath(const std::string& path) { return "\"" + path + "\""; }

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool isBusyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The exclusive lock on <path>.lock that says one game has this store open.
class StoreLock {
 public:
  StoreLock() = default;
  explicit StoreLock(int fd) : fd_(fd) {}
  StoreLock(StoreLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  StoreLock& operator=(StoreLock&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~StoreLock() { release(); }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the flock
    fd_ = -1;
  }
  int fd_ = -1;
};

// ---------------------------------------------------------------------------
// The open store.

class SqliteStore final : public PreferenceStore {
 public:
  SqliteStore(std::string path, StoreLock lock, DbPtr db, StmtPtr upsert, ValueTable values)
      : path_(std::move(path)),
        lock_(std::move(lock)),
        db_(std::move(db)),
        upsert_(std::move(upsert)),
        values_(std::move(values)) {
    if (path_ == ":memory:") return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path_, ec);  // immune to the game changing folder later
    struct stat st {};
    if (!ec && ::stat(absolute.c_str(), &st) == 0) file_ = FileId{absolute.string(), st.st_dev, st.st_ino};
  }

  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  ~SqliteStore() override {
    if (pending_.empty()) return;
    try {
      quiet_ = true;  // one summary line below rather than a line per key
      retryPending();
      if (!pending_.empty()) {
        std::fprintf(stderr, "crowdrun: %zu value(s) never reached preference store %s: %s\n", pending_.size(),
                     quotePath(path_).c_str(), lastReason_.c_str());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "crowdrun: closing preference store %s: %s\n", quotePath(path_).c_str(), e.what());
    }
  }

  std::int32_t getInt(std::string_view key) const override { return values_.getInt(key); }
  float getFloat(std::string_view key) const override { return values_.getFloat(key); }
  std::vector<StoreEntry> entries() const override { return values_.entries(); }
  std::uint64_t revision() const override { return values_.revision(); }

  void setInt(std::string_view key, std::int32_t value) override { write(key, StoredValue::ofInt(value)); }

  void setFloat(std::string_view key, float value) override {
    store_detail::checkFloat(value);
    if (std::isnan(value)) {
      std::fprintf(stderr, "crowdrun: refused to store NaN under %s in preference store %s\n",
                   store_detail::quoteKey(key).c_str(), quotePath(path_).c_str());
      return;
    }
    write(key, StoredValue::ofFloat(value));
  }

  bool healthy() const override { return pending_.empty(); }
  std::string lastError() const override { return pending_.empty() ? std::string() : lastError_; }
  std::vector<std::string> unsavedKeys() const override { return {pending_.begin(), pending_.end()}; }

  bool retryUnsaved() override {
    try {
      retryPending();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "crowdrun: retrying preference store %s: %s\n", quotePath(path_).c_str(), e.what());
    }
    return pending_.empty();
  }

 private:
  void write(std::string_view key, const StoredValue& value) noexcept {
    store_detail::checkKey(key);
    try {
      const bool changed = values_.set(key, value);
      const auto pendingIt = pending_.find(key);
      const bool wasPending = pendingIt != pending_.end();
      if (!changed && !wasPending) return;  // the file already holds exactly this
      if (!persist(key, value)) {
        if (!wasPending) pending_.emplace(key);
        return;
      }
      if (wasPending) pending_.erase(pendingIt);
      retryPending();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "crowdrun: could not save %s to preference store %s: %s\n",
                   store_detail::quoteKey(key).c_str(), quotePath(path_).c_str(), e.what());
    }
  }

  // In write-ahead mode SQLite happily goes on writing to a file that has
  // been deleted or replaced, which would lose every later write. Returns
  // why the file is not ours any more, or an empty string.
  std::string fileGone() const {
    if (!file_) return {};
    struct stat st {};
    if (::stat(file_->path.c_str(), &st) != 0) return std::string("the file is gone (") + std::strerror(errno) + ")";
    if (st.st_dev != file_->device || st.st_ino != file_->inode) return "the file was replaced by another one";
    return {};
  }

  // One autocommitted upsert. On failure reports it and returns false.
  bool persist(std::string_view key, const StoredValue& value) {
    assert(key.size() < static_cast<std::size_t>(INT_MAX) && "preference key too long");
    if (std::string gone = fileGone(); !gone.empty()) {
      reportFailure(key, gone);
      return false;
    }
    sqlite3_stmt* s = upsert_.get();
    sqlite3_reset(s);
    int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, value.isFloat ? kKindFloat : kKindInt);
    if (rc == SQLITE_OK) {
      rc = value.isFloat ? sqlite3_bind_double(s, 3, static_cast<double>(value.floatValue))
                         : sqlite3_bind_int(s, 3, value.intValue);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
      sqlite3_reset(s);
      return true;
    }
    const std::string reason = describe(db_.get(), rc);
    sqlite3_reset(s);
    if (sqlite3_get_autocommit(db_.get()) == 0) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    reportFailure(key, reason);
    return false;
  }

  // Writes again the keys that earlier failed, stopping at the first failure.
  void retryPending() {
    while (!pending_.empty()) {
      auto it = pending_.begin();
      const StoredValue* value = values_.find(*it);
      assert(value != nullptr && "an unsaved key must still be in memory");
      if (value != nullptr && !persist(*it, *value)) return;
      pending_.erase(it);
    }
  }

  void reportFailure(std::string_view key, const std::string& reason) {
    lastReason_ = reason;
    std::string message = "could not save " + store_detail::quoteKey(key) + " to preference store " + quotePath(path_) +
                          ": " + reason + "; keeping it in memory and retrying on the next write";
    // A retry that fails the same way as the last attempt says nothing new.
    if (!quiet_ && message != lastError_) std::fprintf(stderr, "crowdrun: %s\n", message.c_str());
    lastError_ = std::move(message);
  }

  struct FileId {
    std::string path;  // absolute
    dev_t device;
    ino_t inode;
  };

  std::string path_;
  std::optional<FileId> file_;  // the file opened, to notice it being removed
  StoreLock lock_;              // declared before db_: held until the connection is closed
  DbPtr db_;
  StmtPtr upsert_;  // declared after db_: finalized before the connection closes
  ValueTable values_;
  std::set<std::string, std::less<>> pending_;  // in memory, not yet in the file
  std::string lastError_;
  std::string lastReason_;
  bool quiet_ = false;
};

// ---------------------------------------------------------------------------
// Opening.

// Why an open failed. `foreign` means the file is there but is not a store of
// ours (or is damaged), and must be moved aside rather than reused.
struct OpenFailure {
  bool foreign = false;
  std::string reason;
  int code = SQLITE_OK;  // the SQLite result, when SQLite failed
};

OpenFailure failed(std::string reason) { return {false, std::move(reason), SQLITE_OK}; }
OpenFailure foreign(std::string reason) { return {true, std::move(reason), SQLITE_OK}; }

// A failed SQLite call during opening: damage means the file is not usable.
OpenFailure sqliteFailure(sqlite3* db, int rc) { return {isCorruptCode(rc), describe(db, rc), rc}; }

// Runs `sql` and hands each row to `onRow`; returns an SQLite result code.
template <typename OnRow>
int forEachRow(sqlite3* db, const char* sql, OnRow&& onRow) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  StmtPtr stmt(raw);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) onRow(raw);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string columnText(sqlite3_stmt* s, int column) {
  const unsigned char* text = sqlite3_column_text(s, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The integrity check answers with many lines; the message has room for one.
std::string summarize(const std::vector<std::string>& answer) {
  std::vector<std::string> lines;
  for (const std::string& row : answer) {
    std::size_t start = 0;
    while (start <= row.size()) {
      std::size_t end = row.find('\n', start);
      if (end == std::string::npos) end = row.size();
      std::string line = row.substr(start, end - start);
      if (!line.empty() && line.rfind("***", 0) != 0) lines.push_back(std::move(line));
      start = end + 1;
    }
  }
  if (lines.empty()) return "no details";
  std::string out = lines.front();
  if (lines.size() > 1) out += " (and " + std::to_string(lines.size() - 1) + " more problems)";
  return out;
}

// Before SQLite touches anything: the folder must exist (we create it) and be
// writable, since SQLite keeps its journal beside the file, and whatever is at
// the path must be a readable and writable regular file.
std::optional<OpenFailure> checkLocation(const std::string& path) {
  const fs::path file(path);
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";

  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    // Another process may be making the same folder at this moment: what counts is that it is
    // a folder afterwards.
    std::error_code made;
    fs::create_directories(folder, made);
    if (!fs::is_directory(folder, ec)) {
      if (fs::exists(folder, ec)) {
        return failed("cannot use " + quotePath(folder.string()) + " as its folder: " + std::strerror(ENOTDIR));
      }
      return failed("cannot create its folder " + quotePath(folder.string()) + ": " + made.message());
    }
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return failed("cannot write in its folder " + quotePath(folder.string()) + ": " + std::strerror(errno));
  }

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;  // a new store
    return failed(std::string("cannot look at it: ") + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return failed("it is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return failed("it is not a regular file");
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    return failed(std::string("cannot read and write it: ") + std::strerror(errno));
  }
  return std::nullopt;
}

// Checks that the open database is one of ours and loads it. Reads only.
// Sets `fresh` when the database is empty and still needs its table. Rows
// that hold no value of ours are skipped and described in `skipped`.
std::optional<OpenFailure> verifyAndLoad(sqlite3* db, ValueTable& values, bool& fresh,
                                         std::vector<std::string>& skipped) {
  std::vector<std::string> problems;
  int rc = forEachRow(db, "PRAGMA quick_check", [&](sqlite3_stmt* s) { problems.push_back(columnText(s, 0)); });
  if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  if (problems.size() != 1 || problems.front() != "ok")
    return foreign("integrity check failed: " + summarize(problems));

  std::int64_t appId = 0;
  std::int64_t version = 0;
  std::int64_t objects = 0;
  rc = forEachRow(db, "PRAGMA application_id", [&](sqlite3_stmt* s) { appId = sqlite3_column_int64(s, 0); });
  if (rc == SQLITE_OK) {
    rc = forEachRow(db, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  }
  if (rc == SQLITE_OK) {
    rc = forEachRow(db, "SELECT count(*) FROM sqlite_schema",
                    [&](sqlite3_stmt* s) { objects = sqlite3_column_int64(s, 0); });
  }
  if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  if (appId != 0 && appId != kApplicationId) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%08llx", static_cast<unsigned long long>(appId & 0xffffffff));
    return foreign(std::string("it belongs to another program (application id ") + hex + ")");
  }
  if (objects == 0) {
    fresh = true;
    return std::nullopt;
  }

  struct Column {
    std::string name, type;
    bool primaryKey = false;
  };
  std::vector<Column> columns;
  rc = forEachRow(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
    columns.push_back({columnText(s, 1), columnText(s, 2), sqlite3_column_int(s, 5) != 0});
  });
  if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  if (columns.empty()) return foreign("it is another database: it has no prefs table");
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
  };
  const bool ours = columns.size() == 3 && columns[0].name == "key" && upper(columns[0].type) == "TEXT" &&
                    columns[0].primaryKey && columns[1].name == "kind" && upper(columns[1].type) == "INTEGER" &&
                    columns[2].name == "value";
  if (!ours) {
    std::string names;
    for (const Column& c : columns) names += (names.empty() ? "" : ", ") + c.name;
    return foreign("it is another database: its prefs table has the columns (" + names +
                   ") instead of (key, kind, value)");
  }
  if (version > kSchemaVersion) {
    return failed("it was written by a newer version of the game (schema version " + std::to_string(version) +
                  ", this one knows " + std::to_string(kSchemaVersion) + ")");
  }

  rc = forEachRow(db, kSelectSql, [&](sqlite3_stmt* s) {
    const std::string key = columnText(s, 0);
    const int keyType = sqlite3_column_type(s, 0);
    const int valueType = sqlite3_column_type(s, 2);
    const std::int64_t kind = sqlite3_column_int64(s, 1);
    const bool kindIsInt = sqlite3_column_type(s, 1) == SQLITE_INTEGER;
    std::string why;
    if (keyType != SQLITE_TEXT || !store_detail::isValidKey(key)) {
      why = "its key is not printable text";
    } else if (kindIsInt && kind == kKindInt && valueType == SQLITE_INTEGER) {
      const std::int64_t v = sqlite3_column_int64(s, 2);
      if (v >= INT32_MIN && v <= INT32_MAX) {
        values.set(key, StoredValue::ofInt(static_cast<std::int32_t>(v)));
        return;
      }
      why = "its value " + std::to_string(v) + " is out of the range of a 32-bit integer";
    } else if (kindIsInt && kind == kKindFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
      const double v = sqlite3_column_double(s, 2);
      if (std::isinf(v) || std::fabs(v) <= static_cast<double>(FLT_MAX)) {  // infinities are ours too
        values.set(key, StoredValue::ofFloat(static_cast<float>(v)));
        return;
      }
      why = "its value is out of the range of a float";
    } else {
      why = "it does not hold a value of ours";
    }
    skipped.push_back("skipped the row for key " + store_detail::quoteKey(key) + ": " + why +
                      " (left in the file; the key reads as 0 until the game writes it)");
  });
  if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  return std::nullopt;
}

// Puts the connection in the mode every write relies on and creates the table
// of a new store.
std::optional<OpenFailure> configure(sqlite3* db, bool onDisk, bool fresh) {
  int rc = SQLITE_OK;
  if (onDisk) {
    // WAL with FULL syncs: each commit is on disk before the write returns.
    // Should WAL be unavailable here, the rollback journal with FULL syncs
    // is just as safe, only slower; keep whatever SQLite settled on.
    rc = forEachRow(db, "PRAGMA journal_mode=WAL", [](sqlite3_stmt*) {});
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  }
  if (!fresh) return std::nullopt;
  const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateSql +
                             "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                             "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
  rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    OpenFailure failure = sqliteFailure(db, rc);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
  }
  return std::nullopt;
}

// The first of <path>.corrupt, <path>.corrupt.1, ... that is free, journal
// file names included.
std::optional<std::string> pickAsideName(const std::string& path) {
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = path + ".corrupt" + (n == 0 ? std::string() : "." + std::to_string(n));
    bool taken = pathExists(candidate);
    for (const char* suffix : kSidecarSuffixes) taken = taken || pathExists(candidate + suffix);
    if (!taken) return candidate;
  }
  return std::nullopt;
}

// Moves a file that is not ours out of the way, with its journal files, and
// describes what happened. The connection must already be closed.
std::string moveAside(const std::string& path, const std::string& reason, std::string& keptAs) {
  const std::string head = "preference store " + quotePath(path) + " is damaged or is not ours (" + reason + ")";
  const std::optional<std::string> aside = pickAsideName(path);
  if (!aside) return head + "; could not find a free name to move it aside, left it in place";
  if (::rename(path.c_str(), aside->c_str()) != 0) {
    return head + "; could not move it to " + quotePath(*aside) + " (" + std::strerror(errno) + "), left it in place";
  }
  keptAs = *aside;
  std::string message = head + "; kept it as " + quotePath(*aside);
  for (const char* suffix : kSidecarSuffixes) {
    const std::string from = path + suffix;
    if (!pathExists(from)) continue;
    const std::string to = *aside + suffix;
    if (::rename(from.c_str(), to.c_str()) != 0) {
      message += "; could not move " + quotePath(from) + " (" + std::strerror(errno) + ")";
    }
  }
  return message;
}

// The file at `path` that was set aside last, if any.
std::optional<std::string> lastAside(const std::string& path) {
  std::optional<std::string> last;
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = path + ".corrupt" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (!pathExists(candidate)) break;
    last = std::move(candidate);
  }
  return last;
}

// Takes the store's lock file, or says who holds it.
std::optional<OpenFailure> takeLock(const std::string& path, StoreLock& lock, bool& inUse) {
  const std::string lockPath = path + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return failed("cannot create its lock file " + quotePath(lockPath) + ": " + std::strerror(errno));
  StoreLock held(fd);
  int rc = 0;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int why = errno;
    if (why != EWOULDBLOCK) {
      return failed("cannot lock its lock file " + quotePath(lockPath) + ": " + std::strerror(why));
    }
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    inUse = true;
    return failed("another copy of the game is using it (" +
                  (pid > 0 ? "process " + std::to_string(pid) : std::string("a process that is just starting")) +
                  ", lock file " + quotePath(lockPath) + "); close that one first");
  }
  // The lock itself is what counts; the process id is only for the message, so a failure to
  // write it changes nothing.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
    const ssize_t wrote = ::pwrite(fd, pid.data(), pid.size(), 0);
  lock = std::move(held);
  return std::nullopt;
}

std::unique_ptr<PreferenceStore> openStore(const std::string& path, StoreOpening& outcome) {
  outcome = StoreOpening{};
  if (path.empty()) {
    outcome.problem = StoreOpening::Problem::Unusable;
    outcome.error = "cannot open preference store: no file name given";
    return nullptr;
  }
  const bool onDisk = path != ":memory:";
  const auto fail = [&](const std::string& reason) {
    outcome.problem = StoreOpening::Problem::Unusable;
    outcome.error = "cannot open preference store " + quotePath(path) + ": " + reason;
    return nullptr;
  };
  StoreLock lock;
  if (onDisk) {
    if (std::optional<OpenFailure> problem = checkLocation(path)) return fail(problem->reason);
    bool inUse = false;
    if (std::optional<OpenFailure> problem = takeLock(path, lock, inUse)) {
      fail(problem->reason);
      if (inUse) outcome.problem = StoreOpening::Problem::InUse;
      return nullptr;
    }
  }

  // Another program reading or writing the file can make a step busy for a
  // moment beyond the busy timeout; such a step is tried again from the start.
  for (int attempt = 1;; ++attempt) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) return fail(describe(db.get(), rc));
    sqlite3_extended_result_codes(db.get(), 1);
    if (onDisk && sqlite3_db_readonly(db.get(), "main") == 1) return fail("the file is read-only");
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);

    ValueTable values;
    bool fresh = false;
    std::vector<std::string> skipped;
    std::optional<OpenFailure> problem = verifyAndLoad(db.get(), values, fresh, skipped);
    if (!problem) problem = configure(db.get(), onDisk, fresh);

    StmtPtr upsert;
    if (!problem) {
      sqlite3_stmt* stmt = nullptr;
      const int prc = sqlite3_prepare_v3(db.get(), kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      upsert.reset(stmt);
      if (prc != SQLITE_OK) problem = sqliteFailure(db.get(), prc);
    }

    if (problem) {
      if (!problem->foreign && isBusyCode(problem->code) && attempt < kOpenAttempts) continue;
      if (!problem->foreign || !onDisk) return fail(problem->reason);
      // Close without the usual checkpoint so not one byte of the file changes.
      upsert.reset();
      sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      db.reset();
      outcome.error = moveAside(path, problem->reason, outcome.keptAs);
      outcome.problem = outcome.keptAs.empty() ? StoreOpening::Problem::Unusable : StoreOpening::Problem::SetAside;
      return nullptr;
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    for (std::string& line : skipped) outcome.notices.push_back("preference store " + quotePath(path) + ": " + line);
    if (fresh && onDisk) {
      if (std::optional<std::string> aside = lastAside(path)) {
        outcome.notices.push_back("started a new preference store at " + quotePath(path) +
                                  "; the damaged one before it is kept as " + quotePath(*aside));
      }
    }
    return std::make_unique<SqliteStore>(path, std::move(lock), std::move(db), std::move(upsert), std::move(values));
  }
}

}  // namespace

std::unique_ptr<PreferenceStore> openSqliteStore(const std::string& path, StoreOpening& outcome) {
  try {
    return openStore(path, outcome);
  } catch (const std::exception& e) {
    outcome = StoreOpening{};
    outcome.problem = StoreOpening::Problem::Unusable;
    outcome.error = "cannot open preference store " + quotePath(path) + ": " + e.what();
    return nullptr;
  }
}

std::unique_ptr<PreferenceStore> openSqliteStore(const std::string& path, std::string& error) {
  StoreOpening outcome;
  auto store = openSqliteStore(path, outcome);
  error = outcome.error;
  for (const std::string& line : outcome.notices) std::fprintf(stderr, "crowdrun: %s\n", line.c_str());
  return store;
}

}  // namespace crowdrun
