// The preference store: the flat key/value table that holds all of the
// player's progress (coins, unlocked skins, best distances, settings...).
//
// Keys are ASCII strings compared byte for byte. A value is a 32-bit signed
// integer or a 32-bit float, and a key is meant to be used with one type
// only. Reading a key that was never written gives 0 (or 0.0f); reading a
// key through the other type also gives 0 - nothing is reinterpreted.
//
// Every write reaches the disk before the call returns, so a game that is
// killed at any moment keeps everything it had written. Reads come from
// memory: the whole table is loaded when the store is opened. Keys are never
// deleted. Stores are not thread-safe; use one from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crowdrun {

// One key and its value. `isFloat` says which of the two values is meaningful;
// the other one is zero.
struct StoreEntry {
  std::string key;
  bool isFloat = false;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;

  bool operator==(const StoreEntry&) const = default;
};

// The interface the game sees.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // 0 when the key is absent or holds a float.
  virtual std::int32_t getInt(std::string_view key) const = 0;
  // Stores an integer, replacing whatever the key held (even a float).
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  // 0.0f when the key is absent or holds an integer.
  virtual float getFloat(std::string_view key) const = 0;
  // Stores a float, replacing whatever the key held (even an integer).
  // NaN cannot be stored; such a write is refused.
  virtual void setFloat(std::string_view key, float value) = 0;
  // Every key with its value, sorted by key (byte order). Used by run reports.
  virtual std::vector<StoreEntry> entries() const = 0;

  // A number that changes whenever a value held by the store changes, and that no other store in
  // this process ever gives: a reader that shows store values every frame keeps what it read with
  // the revision it read them at, and reads again only when the revision differs. A store that
  // does not count its changes gives a new number on every call, so its readers always read.
  virtual std::uint64_t revision() const;

  // False while some write has not reached the disk (disk full, file removed,
  // file locked by another program). The values stay readable from memory and
  // the store retries the unsaved keys on every later write and on
  // retryUnsaved(). A front end shows this to the player: a write that did not
  // reach the disk is never reported as saved.
  virtual bool healthy() const { return true; }
  // One line describing the most recent write failure; empty when healthy.
  virtual std::string lastError() const { return {}; }
  // The keys whose latest value is only in memory, sorted; empty when healthy.
  virtual std::vector<std::string> unsavedKeys() const { return {}; }
  // Tries once more to write every unsaved key. Returns healthy().
  virtual bool retryUnsaved() { return healthy(); }
};

// A revision number never handed out before in this process (for stores and their tests).
std::uint64_t freshStoreRevision();

// How an attempt to open a store file went.
struct StoreOpening {
  enum class Problem {
    None,      // the store is open
    SetAside,  // the file was damaged or not ours and was renamed to `keptAs`
    InUse,     // another copy of the game has the store open
    Unusable,  // anything else (read-only, no room, newer schema...): every file left as it was
  };
  Problem problem = Problem::None;
  std::string error;   // one line naming the file and the reason; empty when open
  std::string keptAs;  // SetAside: where the old file is now
  // The store opened, but the player should hear about something: rows that
  // could not be read (skipped and left in the file), or a new store started
  // where a damaged one was set aside before.
  std::vector<std::string> notices;
};

// Opens the SQLite file at `path`, creating it (and its folder) if needed.
// ":memory:" gives a private store that lives only as long as the object.
//
// On failure returns nullptr and fills `outcome` (problem and one line naming
// the file and the reason). An existing file that is not one of our stores
// (garbage, damaged, another program's database) is never written to: it is
// renamed to `<path>.corrupt` (or `.corrupt.1`, `.corrupt.2` ...) and the
// message says where it was kept, so opening the same path again starts a
// fresh store. Other failures (no permission, a folder in the way, a newer
// schema...) leave every file as it was. A row that holds no value of ours
// (a wrong type, an integer out of the 32-bit range) is skipped, named in
// `outcome.notices` and left in the file until the game writes that key.
//
// One game per store. The game reads a counter and writes it back
// (getInt then setInt), and reads come from the table loaded at open, so two
// processes sharing a file would each write from their own copy and lose the
// other's coins. Opening therefore takes an exclusive lock (flock) on
// `<path>.lock` and holds it as long as the store lives; a second open of the
// same file, from another process or from this one, is refused with
// Problem::InUse and a message naming the process that holds it and the lock
// file. The kernel drops the lock when its holder dies, even by SIGKILL, so a
// crashed game never keeps the store locked. The lock file stays on disk (it
// holds only the holder's process id). Other programs reading the file
// (the sqlite3 shell) are only waited for, a moment, through SQLite's own
// busy handling.
std::unique_ptr<PreferenceStore> openSqliteStore(const std::string& path, StoreOpening& outcome);

// The same, with only the one-line error (cleared on success). Notices of a
// store that opened go to standard error.
std::unique_ptr<PreferenceStore> openSqliteStore(const std::string& path, std::string& error);

// A store kept only in memory, with the same rules as the SQLite one.
std::unique_ptr<PreferenceStore> makeMemoryStore();

// A write as seen by RecordingStore: the same shape as an entry.
using StoreWrite = StoreEntry;

// Remembers every write, in call order (repeats included), and passes it on to
// another store. Meant for tests that check what the game saved.
class RecordingStore : public PreferenceStore {
 public:
  // Owns a fresh memory store.
  RecordingStore();
  // Owns `inner`, which must not be null.
  explicit RecordingStore(std::unique_ptr<PreferenceStore> inner);
  // Uses `inner` without owning it; `inner` must outlive this object.
  explicit RecordingStore(PreferenceStore& inner);

  std::int32_t getInt(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  float getFloat(std::string_view key) const override;
  void setFloat(std::string_view key, float value) override;
  std::vector<StoreEntry> entries() const override;
  std::uint64_t revision() const override;
  bool healthy() const override;
  std::string lastError() const override;
  std::vector<std::string> unsavedKeys() const override;
  bool retryUnsaved() override;

  const std::vector<StoreWrite>& writes() const { return writes_; }
  void clearWrites() { writes_.clear(); }

 private:
  std::unique_ptr<PreferenceStore> owned_;
  PreferenceStore* inner_;
  std::vector<StoreWrite> writes_;
};

// Where the player's own store lives: $XDG_DATA_HOME/crowdrun/crowdrun.db when
// XDG_DATA_HOME is set to an absolute path, else
// ~/.local/share/crowdrun/crowdrun.db. Creates the crowdrun folder if it can;
// if it cannot, openSqliteStore reports why.
std::string defaultStorePath();

}  // namespace crowdrun
