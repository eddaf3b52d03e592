/*
 * Checks preference stores through their shared interface: values are set, read back and listed,
 * and file stores are closed and opened again to see what reached the disk. One parameterised
 * suite holds four kinds of store to the same expectations, and the later groups plant damaged,
 * foreign, locked or unwritable files at a path in a temporary folder and look at the answer of
 * the open. Tests about kills, locks, dropped privileges and a full disk fork a child, which
 * reports through a pipe, a log file or its exit status, because a failed gtest check there would
 * not reach the parent. A file store has to be gone before its path is opened again, since a
 * second open is refused while the first holder lives.
 */
#include "platform/store.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crowdrun {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  // mkdtemp replaces the trailing X characters inside the buffer it is given, so `pattern` must be
  // writable and holds the folder's real name once the call is back. That is why path_ is taken
  // from it afterwards.
  TempFolder() {
    std::string pattern = (fs::path(testing::TempDir()) / "crowdrun_store_XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "mkdtemp " << pattern << ": " << std::strerror(errno);
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal there instead of throwing it out of
    // the destructor. A folder that cannot be removed stays behind without failing the test.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, and could do so while the first object is
  // still in use.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Gives a string rather than a path because the store functions take strings and the tests
  // append suffixes such as ".corrupt" or "-wal" to it. It creates nothing, and the name may
  // itself contain slashes.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives nullopt, which keeps it apart from an empty file. Callers
// that need no such distinction fold it into a text of their choice with value_or.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The ASSERT leaves this function alone, so after a failed write
// the test is marked as failed but the caller still goes on.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "could not write " << path;
}

// Compares a file with the bytes it should hold, describing a difference
// briefly rather than dumping kilobytes of binary.
testing::AssertionResult holdsBytes(const std::string& path, const std::string& expected) {
  const std::optional<std::string> actual = readFile(path);
  if (!actual) return testing::AssertionFailure() << path << " cannot be read";
  if (*actual == expected) return testing::AssertionSuccess();
  // Stops at the first byte that differs, or at the end of the shorter text when one is the
  // beginning of the other: "abc" against "abcd" gives offset 3.
  std::size_t at = 0;
  while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
  return testing::AssertionFailure() << path << " holds " << actual->size() << " bytes, expected " << expected.size()
                                     << "; first difference at offset " << at;
}

// The error text starts out filled, so the last check proves that a successful open clears it. The
// checks are EXPECTs because the function returns a value; on failure the caller gets null and has
// to test for it before using the store.
std::unique_ptr<PreferenceStore> openOrFail(const std::string& path) {
  std::string error = "stale text";
  auto store = openSqliteStore(path, error);
  EXPECT_NE(store, nullptr) << error;
  EXPECT_EQ(error, "");
  return store;
}

// Runs SQL on a database file with a plain connection, as another program would.
void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // An EXPECT rather than an ASSERT, so that the message is freed and the connection closed even
  // when the SQL fails. The close matters to callers that read the file's bytes or open a store on
  // it next.
  EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "") << " in: " << sql;
  sqlite3_free(message);
  sqlite3_close(db);
}

// With == the floats 0.0f and -0.0f are equal, but their bits are 0x00000000 and 0x80000000.
// Comparing the bits is how the tests ask for exactly the value that was stored.
std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// ---------------------------------------------------------------------------
// Behaviour every store shares, checked on each kind. Stores backed by a file
// are also checked again after closing and reopening.

struct StoreKind {
  // Also becomes the last part of the generated test names, so it has to be unique and made of
  // letters, digits or underscores.
  const char* name;
  // True when a second open of the same path must bring the values back; it switches on the second
  // pass of checkNowAndAfterReopen.
  bool onDisk;
  // Makes a store for the given path, or null on failure. Kinds that keep nothing on disk ignore
  // the path.
  std::function<std::unique_ptr<PreferenceStore>(const std::string& path)> open;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of StoreKind.
// Without it a failure would show the parameter as a dump of its bytes.
void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

class StoreSemantics : public testing::TestWithParam<StoreKind> {
 protected:
  // When the ASSERT fails here gtest does not run the test body, so the bodies can use store_
  // without checking it.
  void SetUp() override {
    store_ = GetParam().open(path_);
    ASSERT_NE(store_, nullptr);
  }

  // Runs `check` on the open store and, for file-backed kinds, again after a
  // reopen: whatever holds in memory must hold on disk too.
  void checkNowAndAfterReopen(const std::function<void(const PreferenceStore&)>& check) {
    {
      // The inner block ends this trace before the reopen, so a failure in the second pass carries
      // the other label and not both.
      SCOPED_TRACE("in memory");
      check(*store_);
    }
    if (!GetParam().onDisk) return;
    // The old store has to go before the new one is made. Assigning straight away would run the
    // open first, while the old store still held the file, and that open would be refused as in
    // use.
    store_.reset();
    store_ = GetParam().open(path_);
    ASSERT_NE(store_, nullptr);
    SCOPED_TRACE("after reopening");
    check(*store_);
  }

  // The order of these three matters. path_ is built from folder_, and destruction runs backwards,
  // so the store is closed before its folder is removed.
  TempFolder folder_;
  std::string path_ = folder_ / "crowdrun.db";
  std::unique_ptr<PreferenceStore> store_;
};

TEST_P(StoreSemantics, AbsentKeysReadZero) {
  store_->setInt("present", 3);
  checkNowAndAfterReopen([](const PreferenceStore& s) {
    EXPECT_EQ(s.getInt("absent"), 0);
    EXPECT_EQ(bitsOf(s.getFloat("absent")), bitsOf(0.0f));
    // One character less and one more than the stored key. A lookup by prefix, or one that ignored
    // the tail of the key, would answer 3 to one of these.
    EXPECT_EQ(s.getInt("presen"), 0);
    EXPECT_EQ(s.getInt("present!"), 0);
    // The reads of absent keys above must not have created entries for them.
    EXPECT_EQ(s.entries().size(), 1u);
  });
}

TEST_P(StoreSemantics, ValueTypesAreSeparate) {
  store_->setFloat("one", 1.0f);  // 1.0f read as raw bits would be 1065353216
  // This is the bit pattern of 1.0f. A store that kept bare bits without their type would read
  // this key as 1.0f below instead of 0.0f.
  store_->setInt("bits", 0x3f800000);
  store_->setInt("flipped", 42);
  store_->setFloat("flipped", 2.5f);  // a float replaces the integer
  store_->setFloat("flopped", 2.5f);
  store_->setInt("flopped", -9);  // and an integer replaces the float
  checkNowAndAfterReopen([](const PreferenceStore& s) {
    EXPECT_EQ(s.getInt("one"), 0);
    EXPECT_EQ(s.getFloat("one"), 1.0f);
    EXPECT_EQ(s.getInt("bits"), 0x3f800000);
    EXPECT_EQ(s.getFloat("bits"), 0.0f);
    EXPECT_EQ(s.getInt("flipped"), 0);
    EXPECT_EQ(s.getFloat("flipped"), 2.5f);
    EXPECT_EQ(s.getInt("flopped"), -9);
    EXPECT_EQ(s.getFloat("flopped"), 0.0f);
    // In an entry the member that does not match its type has to be zero. "flipped" held 42 before
    // its float, and nothing of that may show in the integer member.
    const std::vector<StoreEntry> expected = {
        {"bits", false, 0x3f800000, 0.0f},
        {"flipped", true, 0, 2.5f},
        {"flopped", false, -9, 0.0f},
        {"one", true, 0, 1.0f},
    };
    EXPECT_EQ(s.entries(), expected);
  });
}

TEST_P(StoreSemantics, KeysAreComparedExactly) {
  // Case, padding, quotes, SQL text and LIKE wildcards are all just bytes.
  const std::vector<std::string> keys = {
      "coins", "Coins", "COINS", " coins", "coins ", "co'ins", "co\"ins",     "co;ins", "x'); DROP TABLE prefs;--",
      "%",     "_",     "c_ins", "c%",     "a\\b",   "?1",     "' OR '1'='1", "prefs",  "key",
  };
  // The values start at 100 and differ from key to key. The first key therefore cannot pass by
  // reading zero like an absent one, and two keys taken for the same would show up as one wrong
  // value.
  for (std::size_t i = 0; i < keys.size(); ++i) store_->setInt(keys[i], static_cast<std::int32_t>(i) + 100);
  checkNowAndAfterReopen([&](const PreferenceStore& s) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(s.getInt(keys[i]), static_cast<std::int32_t>(i) + 100) << "key [" << keys[i] << "]";
    }
    EXPECT_EQ(s.getInt("coin"), 0);
    // With case folded this would find one of the three spellings stored above. The count that
    // follows shows from the other side that no two keys were merged into one row.
    EXPECT_EQ(s.getInt("cOins"), 0);
    EXPECT_EQ(s.entries().size(), keys.size());
  });
}

TEST_P(StoreSemantics, EntriesAreSortedByKeyWithTheirTypes) {
  store_->setInt("shop.skin.7", 1);
  store_->setFloat("audio.volume", 0.75f);
  store_->setInt("Zebra", 2);  // upper case sorts before lower case
  store_->setInt("coins", 120);
  store_->setInt("coins", 125);  // rewriting keeps a single entry
  store_->setFloat("best.distance", 512.25f);
  checkNowAndAfterReopen([](const PreferenceStore& s) {
    // The expected order is that of the key's bytes and not that of the writes: "Z" is 0x5a and
    // "a" is 0x61.
    const std::vector<StoreEntry> expected = {
        {"Zebra", false, 2, 0.0f},   {"audio.volume", true, 0, 0.75f}, {"best.distance", true, 0, 512.25f},
        {"coins", false, 125, 0.0f}, {"shop.skin.7", false, 1, 0.0f},
    };
    EXPECT_EQ(s.entries(), expected);
  });
}

// Readers keep what they read with the revision they read it at, so every change of a value must
// give a revision not seen before, in this store or any other, and reads must leave it alone.
TEST_P(StoreSemantics, EveryChangedValueGivesANewRevisionAndReadsKeepIt) {
  // Holds the revision of the untouched store as well, so the very first write already has to move
  // away from it. expectNew looks through the whole history and not just at the last value, so a
  // revision that came back after a while would fail too.
  std::vector<std::uint64_t> seen = {store_->revision()};
  auto expectNew = [&](const char* what) {
    const std::uint64_t now = store_->revision();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0) << what;
    seen.push_back(now);
  };
  store_->setInt("coins", 5);
  expectNew("a new key");
  store_->getInt("coins");
  store_->getFloat("coins");
  store_->getInt("absent");
  store_->entries();
  EXPECT_EQ(store_->revision(), seen.back()) << "reads";
  store_->setInt("coins", 6);
  expectNew("a changed integer");
  store_->setFloat("coins", 0.0f);
  expectNew("an integer replaced by a float");
  // The two zeros compare equal with ==, so a store that looked for changes that way would keep
  // its revision here and a reader would go on using the old value.
  store_->setFloat("coins", -0.0f);
  expectNew("0.0 and -0.0 are different values");
  store_->setInt("coins", 0);
  expectNew("a float replaced by an integer of the same bits");
  // A separate store given a key and value that this one also held for a while. Its revision must
  // still be unknown to `seen`; otherwise a reader handed the other store would believe that it
  // had already read it.
  const std::unique_ptr<PreferenceStore> other = makeMemoryStore();
  other->setInt("coins", 6);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), other->revision()), 0) << "another store";
}

// A store that keeps no count of its changes never lets a reader skip a read.
TEST(StoreRevision, AStoreThatDoesNotCountGivesANewRevisionOnEveryCall) {
  // Forwards the reads and writes to a memory store but leaves revision() as the base class
  // defines it, so the calls below reach that default.
  class Uncounted : public PreferenceStore {
   public:
    std::int32_t getInt(std::string_view key) const override { return inner_->getInt(key); }
    void setInt(std::string_view key, std::int32_t value) override { inner_->setInt(key, value); }
    float getFloat(std::string_view key) const override { return inner_->getFloat(key); }
    void setFloat(std::string_view key, float value) override { inner_->setFloat(key, value); }
    std::vector<StoreEntry> entries() const override { return inner_->entries(); }

   private:
    std::unique_ptr<PreferenceStore> inner_ = makeMemoryStore();
  } store;
  const std::uint64_t first = store.revision();
  // No write comes between the two calls, and the numbers must differ all the same. Whoever
  // compares revisions then reads again, which costs time but cannot give an outdated value.
  EXPECT_NE(store.revision(), first);
  // Wraps `store` by reference, so it has to ask it anew on each call. A recorder that remembered
  // a revision of its own would give equal numbers in the next line.
  RecordingStore recording(store);
  EXPECT_NE(recording.revision(), recording.revision()) << "passed on by a recording store";
}

INSTANTIATE_TEST_SUITE_P(
    StoreKinds, StoreSemantics,
    testing::Values(StoreKind{"Memory", false, [](const std::string&) { return makeMemoryStore(); }},
                    StoreKind{"SqliteInMemory", false,
                              [](const std::string&) {
                                // The text is dropped because a failed open gives null, which
                                // SetUp reports.
                                std::string error;
                                return openSqliteStore(":memory:", error);
                              }},
                    StoreKind{"SqliteFile", true, [](const std::string& path) { return openOrFail(path); }},
                    StoreKind{"Recording", false,
                              [](const std::string&) -> std::unique_ptr<PreferenceStore> {
                                // Made without a store to pass writes on to, the recorder has to
                                // behave as a full store by itself.
                                return std::make_unique<RecordingStore>();
                              }}),
    [](const testing::TestParamInfo<StoreKind>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------
// Persistence.

TEST(StorePersistence, ValuesComeBackBitExactAfterReopening) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  const std::vector<std::int32_t> ints = {
      0, 1, -1, 7, -123456789, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  // Values that a detour through text, or a comparison with ==, could change: the negative zero,
  // the smallest denormal, the infinities and both ends of the range. 16777217 is 2^24 + 1, which
  // a float cannot hold, so that literal is already 16777216.0f and this is what must come back.
  const std::vector<float> floats = {0.02f,
                                     -0.02f,
                                     0.1f,
                                     1.0f / 3.0f,
                                     -0.0f,
                                     1e-30f,
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     16777217.0f};
  {
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    for (std::size_t i = 0; i < ints.size(); ++i) store->setInt("i" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) store->setFloat("f" + std::to_string(i), floats[i]);
    // Asked before the store closes, so that a write which did not reach the file is told apart
    // from a value that was lost on reading.
    EXPECT_TRUE(store->healthy()) << store->lastError();
  }
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(store->getInt("i" + std::to_string(i)), ints[i]);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(bitsOf(store->getFloat("f" + std::to_string(i))), bitsOf(floats[i])) << "float #" << i;
  }
  EXPECT_EQ(store->entries().size(), ints.size() + floats.size());
}

TEST(StorePersistence, CreatesMissingFolders) {
  TempFolder folder;
  // None of a, b and c exists yet, so the open has to make all three before it can create the
  // file.
  const std::string path = folder / "a/b/c/crowdrun.db";
  {
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    store->setInt("coins", 9);
  }
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("coins"), 9);
}

TEST(StorePersistence, InMemoryStoresArePrivate) {
  std::string error;
  // The same name is opened twice in one process, which for a file would be refused as in use.
  // Here each open must succeed and get a database of its own.
  auto first = openSqliteStore(":memory:", error);
  auto second = openSqliteStore(":memory:", error);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->setInt("coins", 5);
  EXPECT_EQ(second->getInt("coins"), 0);
}

// A game killed at any moment keeps every write that had returned. The child
// reports each write on a pipe once the call is back; the parent kills it with
// SIGKILL at various points, most likely in the middle of the next write.
TEST(StoreKill, WritesThatReturnedSurviveSigkill) {
  constexpr int kWrites = 100000;
  for (int killAfter : {1, 20, 150}) {
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " reported writes");
    TempFolder folder;
    const std::string path = folder / "crowdrun.db";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      std::string error;
      auto store = openSqliteStore(path, error);
      // The child uses no gtest checks and leaves through _exit, which runs no destructors. Its
      // copy of `folder` therefore does not delete the files that the parent is about to inspect.
      // Exit code 2 stands for a failed open and 3 for a failed write or report.
      if (store == nullptr) ::_exit(2);
      for (std::int32_t i = 0; i < kWrites; ++i) {
        // Neither formula gives zero for the indexes it is used with: write 0 stores -3, write 1
        // stores 0.02f, write 2 stores 11. A lost key reads as zero and so cannot pass for a saved
        // one.
        if (i % 2 == 0) {
          store->setInt("k" + std::to_string(i), i * 7 - 3);
        } else {
          store->setFloat("k" + std::to_string(i), static_cast<float>(i) * 0.02f);
        }
        // The report goes out after the store's call is back, so an index that the parent reads
        // stands for a write already acknowledged. So few bytes go into a pipe in one piece, and a
        // kill cannot leave half a report.
        if (!store->healthy() || ::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    std::int32_t reported = 0;  // writes the child said were done
    std::int32_t index = 0;
    // Goes on reading after the kill, because reports still in the pipe were sent before the child
    // died and count as well. The loop ends when the last write end is closed, which is why the
    // parent closed its own copy first.
    while (::read(fds[0], &index, sizeof index) == sizeof index) {
      ASSERT_EQ(index, reported);
      // Sends the signal once, when the count is met exactly: for 20 that is on reading index 19.
      // The child may have got further by then, so `reported` can end up higher than killAfter.
      if (++reported == killAfter) ::kill(child, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit is accepted too, since the child may finish all its writes before the signal
    // reaches it. Exit codes 2 and 3 fail here.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "child failed with status " << status;
    ASSERT_GE(reported, killAfter);

    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    for (std::int32_t i = 0; i < reported; ++i) {
      const std::string key = "k" + std::to_string(i);
      if (i % 2 == 0) {
        ASSERT_EQ(store->getInt(key), i * 7 - 3) << key;
      } else {
        ASSERT_EQ(bitsOf(store->getFloat(key)), bitsOf(static_cast<float>(i) * 0.02f)) << key;
      }
    }
    // At most the one write in flight may have made it in as well.
    const std::size_t found = store->entries().size();
    // If 23 writes were reported, 23 or 24 entries are right: the child can die after write 23 was
    // stored but before its report was sent.
    EXPECT_GE(found, static_cast<std::size_t>(reported));
    EXPECT_LE(found, static_cast<std::size_t>(reported) + 1);
  }
}

// ---------------------------------------------------------------------------
// Files that are not ours are moved aside, never written to.

std::string randomBytes(std::size_t n) {
  // The seed is fixed, so each call starts the same sequence and a failure can be repeated. A
  // shorter result is the beginning of a longer one.
  std::mt19937 rng(1234);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
  return bytes;
}

// A real store with enough keys to span many pages.
std::string realStoreBytes(const TempFolder& folder) {
  const std::string path = folder / "donor.db";
  {
    auto store = openOrFail(path);
    if (store == nullptr) return {};
    const std::string padding(100, 'x');  // long keys fill pages with few (slow, synced) writes
    // Each key is at least 116 characters long, so 400 of them come to more than 46,000 bytes,
    // over eleven pages of 4096. That is why the cases below find pages 1 and 3 to damage and
    // still have whole pages after cutting the file in half.
    for (int i = 0; i < 400; ++i) store->setInt("progress.level." + std::to_string(i) + padding, i);
  }
  // The block above has closed the store by now, so the bytes are those of a finished file.
  return readFile(path).value_or(std::string());
}

// Overwrites the start of a page (after the page header's first bytes).
std::string damagePage(std::string bytes, std::size_t page) {
  // Pages count from 0 here. For page 1 the loop covers offsets 4104 to 4295 and leaves the first
  // eight bytes of the page alone. The length of the text stays the same, and a text that is too
  // short is left as it is from its end on.
  constexpr std::size_t kPageSize = 4096;
  for (std::size_t i = page * kPageSize + 8; i < page * kPageSize + 200 && i < bytes.size(); ++i) bytes[i] = '\x5a';
  return bytes;
}

// Builds the database under another name and hands back its bytes, so that the caller can put them
// at the store's path as a plain file.
std::string sqliteFileBytes(const TempFolder& folder, const std::string& sql) {
  const std::string path = folder / "foreign.db";
  runSql(path, sql);
  return readFile(path).value_or(std::string());
}

struct NotOursCase {
  const char* name;
  std::function<std::string(const TempFolder&)> bytes;
};

// The cases go from bytes that are no database, through stores with parts cut off or overwritten,
// to sound databases that hold something else. The cut at 60 bytes ends inside SQLite's header,
// which is 100 bytes long. The test expects the same outcome for each of them.
const NotOursCase kNotOursCases[] = {
    {"random bytes", [](const TempFolder&) { return randomBytes(8192); }},
    {"a short text file", [](const TempFolder&) { return std::string("coins=120\nbest=512\n"); }},
    {"a real store cut in half",
     [](const TempFolder& f) {
       // The front of the file stays whole, header included, so the first bytes alone do not show
       // that the rest is gone.
       const std::string bytes = realStoreBytes(f);
       return bytes.substr(0, bytes.size() / 2);
     }},
    {"a real store cut inside its header", [](const TempFolder& f) { return realStoreBytes(f).substr(0, 60); }},
    {"a real store with its schema page damaged", [](const TempFolder& f) { return damagePage(realStoreBytes(f), 1); }},
    {"a real store with a data page damaged", [](const TempFolder& f) { return damagePage(realStoreBytes(f), 3); }},
    {"a real store with a broken free list",  // reading the table never notices this one
     [](const TempFolder& f) {
       std::string bytes = realStoreBytes(f);
       // Offsets 32 and 36 of an SQLite header hold the first free page and the number of free
       // pages, most significant byte first. 0x270f is 9999, a page far beyond the end of this
       // file, while the table itself stays readable.
       const unsigned char header[8] = {0, 0, 0x27, 0x0f, 0, 0, 0, 1};  // first free page 9999, one free page
       bytes.replace(32, 8, reinterpret_cast<const char*>(header), 8);
       return bytes;
     }},
    {"a prefs table with other columns",
     [](const TempFolder& f) {
       // The table has the name that the store uses, so looking for that name is not enough to
       // recognise a store.
       return sqliteFileBytes(f, "CREATE TABLE prefs(name TEXT, score REAL); INSERT INTO prefs VALUES('a', 1.5);");
     }},
    {"another program's database",
     [](const TempFolder& f) {
       return sqliteFileBytes(f,
                              "CREATE TABLE contacts(id INTEGER PRIMARY KEY, name TEXT);"
                              "INSERT INTO contacts(name) VALUES('someone');");
     }},
    {"our table under another program's id",
     [](const TempFolder& f) {
       // The columns are the ones that the bad-row test fills, in the same order, so the
       // application id is what has to give this file away.
       return sqliteFileBytes(f,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value NOT NULL);"
                              "PRAGMA application_id=305419896;");
     }},
};

TEST(StoreNotOurs, FileIsMovedAsideIntactAndTheNextOpenStartsFresh) {
  for (const NotOursCase& c : kNotOursCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "crowdrun.db";
    const std::string original = c.bytes(folder);
    ASSERT_FALSE(original.empty());
    writeFile(path, original);

    std::string error;
    EXPECT_EQ(openSqliteStore(path, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The closing quote belongs to the search text. Without it a numbered name such as
    // ".corrupt.1" would be accepted as well.
    EXPECT_NE(error.find(path + ".corrupt\""), std::string::npos) << "should say where it went: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(holdsBytes(path + ".corrupt", original)) << "the file was not kept byte for byte";
    EXPECT_FALSE(fs::exists(path));

    // Opening again starts afresh and works as a store.
    {
      auto store = openOrFail(path);
      ASSERT_NE(store, nullptr);
      EXPECT_TRUE(store->entries().empty());
      store->setInt("coins", 1);
    }
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("coins"), 1);
    EXPECT_TRUE(holdsBytes(path + ".corrupt", original));
  }
}

TEST(StoreNotOurs, LaterBadFilesGetNumberedNamesAndNothingIsOverwritten) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  const std::vector<std::string> bad = {randomBytes(5000), "second bad file", randomBytes(100)};
  const std::vector<std::string> names = {path + ".corrupt", path + ".corrupt.1", path + ".corrupt.2"};
  // Each refused open moves the file away and so frees the path for the next one. The first bad
  // file gets the plain suffix and the numbers start at 1 with the second.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    writeFile(path, bad[i]);
    std::string error;
    EXPECT_EQ(openSqliteStore(path, error), nullptr);
    EXPECT_NE(error.find(names[i] + "\""), std::string::npos) << error;
  }
  // Compared after all three moves, so that a later file landing on an earlier one would show.
  for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_TRUE(holdsBytes(names[i], bad[i]));
}

TEST(StoreNotOurs, JournalFilesGoAlongWithTheFile) {
  // A write-ahead log left beside a bad file belongs to it: it must not be
  // replayed into the fresh store, nor lost.
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  const std::string log = randomBytes(4000);
  writeFile(path, randomBytes(4096));
  writeFile(path + "-wal", log);

  std::string error;
  EXPECT_EQ(openSqliteStore(path, error), nullptr);
  // The "-wal" stays at the very end of the new name. SQLite looks for a log under the database's
  // name plus this suffix, so the moved pair still belongs together.
  EXPECT_TRUE(holdsBytes(path + ".corrupt-wal", log)) << error;
  EXPECT_FALSE(fs::exists(path + "-wal"));
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->entries().empty());
}

TEST(StoreNotOurs, StoreFromANewerGameIsRefusedButLeftInPlace) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  {
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    store->setInt("coins", 77);
  }
  // SQLite stores this number in the file header and leaves its meaning to the program. `before`
  // is read after the change, so the comparison below covers what the refused open did and nothing
  // else.
  runSql(path, "PRAGMA user_version=2");
  const std::string before = readFile(path).value_or("");

  std::string error;
  EXPECT_EQ(openSqliteStore(path, error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("newer version"), std::string::npos) << error;
  EXPECT_TRUE(holdsBytes(path, before));
  // The file is sound, and setting it aside would make the next open start with an empty store.
  EXPECT_FALSE(fs::exists(path + ".corrupt"));
}

// ---------------------------------------------------------------------------
// Paths that cannot hold a store: an error naming the path and the reason,
// and everything left as it was.

struct BadPathCase {
  const char* name;
  bool needsNonRoot;  // permission bits do not stop root
  // Prepares the folder and returns the store path to try.
  std::function<std::string(const TempFolder&)> prepare;
  const char* reason;  // expected in the message
};

const BadPathCase kBadPathCases[] = {
    {"its folder is a regular file", false,
     [](const TempFolder& f) {
       writeFile(f / "blocker", "keep me");
       return f / "blocker/crowdrun.db";
     },
     "blocker"},
    {"its folder's parent is a regular file", false,
     [](const TempFolder& f) {
       writeFile(f / "blocker", "keep me");
       return f / "blocker/sub/crowdrun.db";
     },
     "blocker"},
    {"a folder stands at its path", false,
     [](const TempFolder& f) {
       fs::create_directory(f / "crowdrun.db");
       writeFile(f / "crowdrun.db/inside", "keep me");
       return f / "crowdrun.db";
     },
     "folder"},
    {"the file cannot be read", true,
     [](const TempFolder& f) {
       writeFile(f / "crowdrun.db", "keep me");
       ::chmod((f / "crowdrun.db").c_str(), 0);
       return f / "crowdrun.db";
     },
     "Permission denied"},
    {"the folder cannot be written", true,
     [](const TempFolder& f) {
       fs::create_directory(f / "locked");
       ::chmod((f / "locked").c_str(), 0555);
       return f / "locked/crowdrun.db";
     },
     "Permission denied"},
};

// Every file under `root` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are recorded too, so a folder made by a failed open shows up as a difference. A file
    // without read permission is recorded as "?" both before and after, which lets that case
    // compare equal.
    files[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path().string()).value_or("?") : "dir";
  }
  return files;
}

TEST(StoreOpenErrors, ClearMessageAndNothingTouched) {
  for (const BadPathCase& c : kBadPathCases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) continue;
    TempFolder folder;
    const std::string path = c.prepare(folder);
    // Taken after prepare has set the scene, so any difference later comes from the open.
    const auto before = snapshot(folder.path());

    std::string error;
    EXPECT_EQ(openSqliteStore(path, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(snapshot(folder.path()), before);
    std::error_code ignored;  // let the folder be cleaned up
    // Just one case makes this folder. For the others the call fails, and the error code takes
    // that without a throw.
    fs::permissions(folder.path() / "locked", fs::perms::owner_all, ignored);
  }
}

// Read-only places, for real even when the suite runs as root: the open runs in a child that
// has given up root (or is not root anyway).
TEST(StoreOpenErrors, ReadOnlyFileOrFolderIsUnusableAndUntouched) {
  struct Case {
    const char* name;
    const char* file;  // relative to the test folder
    // The modes given to the folder and to the store file before the child tries to open it. In
    // the first case the folder is open to everyone, which leaves the file's own mode as the
    // obstacle.
    mode_t folderMode, fileMode;
    const char* reason;
  };
  const Case cases[] = {
      {"a read-only file", "crowdrun.db", 0777, 0444, "cannot read and write it"},
      {"a read-only folder", "crowdrun.db", 0555, 0644, "cannot write in its folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / c.file;
    {
      auto store = openOrFail(path);
      ASSERT_NE(store, nullptr);
      store->setInt("cash", 250);
    }
    // Clears away what the first open may have left, so that the child starts from the database
    // file alone. Removing a file that does not exist is no error here, so none of the three has
    // to be there.
    for (const char* suffix : {".lock", "-wal", "-shm"}) fs::remove(path + suffix);
    ::chmod(path.c_str(), c.fileMode);
    ::chmod(folder.path().c_str(), c.folderMode);
    const auto before = snapshot(folder.path());
    // Lies outside the test folder, where the child may not be allowed to write and where an extra
    // file would upset the snapshot. The process id in the name keeps runs at the same time apart.
    const std::string log = (fs::path(testing::TempDir()) / ("readonly_" + std::to_string(::getpid()))).string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Root that is given up with setuid cannot be taken back, so this has to happen in a child
      // and not in the test process. Exit code 10 says that the change of user failed.
      if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(10);
      StoreOpening opening;
      auto store = openSqliteStore(path, opening);
      // The child's memory is its own, so the message travels through a file. The exit status
      // carries the verdict: 1 when the store opened after all, 2 when the problem was of another
      // kind, 0 when it was as expected.
      if (FILE* f = std::fopen(log.c_str(), "w")) {
        std::fprintf(f, "%s", opening.error.c_str());
        std::fclose(f);
      }
      if (store != nullptr) ::_exit(1);
      if (opening.problem != StoreOpening::Problem::Unusable) ::_exit(2);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string error = readFile(log).value_or("");
    std::remove(log.c_str());
    ::chmod(folder.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(snapshot(folder.path()), before);
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("cash"), 250);
  }
}

TEST(StoreOpenErrors, EmptyPathIsAnError) {
  std::string error;
  EXPECT_EQ(openSqliteStore("", error), nullptr);
  EXPECT_FALSE(error.empty());
}

// A row that is not ours costs that row only: it is skipped and named, the
// other rows load, and the row stays in the file until the game writes the key.
TEST(StoreBadRow, IsSkippedAndNamedAndTheRestLoads) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  {
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    store->setInt("levelNo", 5);
    store->setFloat("playershield", 0.5f);
  }
  struct BadRow {
    const char* key;
    // Goes into the statement without added quotes, so that each row chooses its own storage type:
    // a number, a quoted text or an x'..' blob.
    const char* value;  // SQL
    int kind;
    const char* why;  // part of the notice
  };
  // Kind 0 is read as an integer and kind 1 as a float; 7 is neither. 9999999999 lies above
  // 2147483647, -2147483649 is one below the lowest 32-bit integer, and 1e300 is far beyond the
  // largest float, about 3.4e38.
  const BadRow rows[] = {
      {"cash", "9999999999", 0, "9999999999 is out of the range of a 32-bit integer"},
      {"keys", "-2147483649", 0, "out of the range of a 32-bit integer"},
      {"coins", "'lots'", 0, "does not hold a value of ours"},
      {"playerweapon", "1e300", 1, "out of the range of a float"},
      {"mat", "3", 7, "does not hold a value of ours"},
      {"propss", "x'00ff'", 0, "does not hold a value of ours"},
  };
  std::string sql;
  for (const BadRow& r : rows) {
    sql += "INSERT INTO prefs VALUES('" + std::string(r.key) + "', " + std::to_string(r.kind) + ", " + r.value + ");";
  }
  sql += "INSERT INTO prefs VALUES(x'6b0a', 0, 1);";  // a key with a line break in it
  runSql(path, sql);

  StoreOpening opening;
  auto store = openSqliteStore(path, opening);
  ASSERT_NE(store, nullptr) << opening.error;
  EXPECT_EQ(opening.problem, StoreOpening::Problem::None);
  EXPECT_EQ(opening.error, "");
  EXPECT_EQ(store->getInt("levelNo"), 5);
  EXPECT_EQ(store->getFloat("playershield"), 0.5f);
  // Six listed rows and the one with the odd key make seven notices, one for each.
  ASSERT_EQ(opening.notices.size(), std::size(rows) + 1);
  for (const BadRow& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(store->getInt(r.key), 0);
    EXPECT_EQ(store->getFloat(r.key), 0.0f);
    // The quotes are part of the search, so that a short key such as "mat" is not found inside
    // some other word of a notice or in the path.
    const std::string quoted = std::string("\"") + r.key + "\"";
    const auto notice = std::find_if(opening.notices.begin(), opening.notices.end(),
                                     [&](const std::string& n) { return n.find(quoted) != std::string::npos; });
    ASSERT_NE(notice, opening.notices.end()) << "no notice names " << quoted;
    EXPECT_NE(notice->find(r.why), std::string::npos) << *notice;
    EXPECT_NE(notice->find(path), std::string::npos) << *notice;
  }
  // The literal spells out a backslash, an x and two characters, so it matches the escaped form
  // and not a real line break.
  EXPECT_TRUE(std::any_of(opening.notices.begin(), opening.notices.end(), [](const std::string& n) {
    return n.find("\"k\\x0a\"") != std::string::npos;
  })) << "the odd key is shown escaped, on one line";
  for (const std::string& n : opening.notices) EXPECT_EQ(n.find('\n'), std::string::npos) << n;
  EXPECT_EQ(store->entries().size(), 2u);

  // The game writing one of the keys replaces its bad row; the others stay as they were.
  store->setInt("cash", 120);
  store.reset();
  store = openSqliteStore(path, opening);
  ASSERT_NE(store, nullptr) << opening.error;
  EXPECT_EQ(store->getInt("cash"), 120);
  // One of the seven bad rows has been replaced. The six notices left are five listed rows and the
  // odd key, which happens to be the number of listed rows again.
  EXPECT_EQ(opening.notices.size(), std::size(rows));
  for (const std::string& n : opening.notices) EXPECT_EQ(n.find("\"cash\""), std::string::npos) << n;
}

// After a damaged store was set aside, the new store says so once, when it is made.
TEST(StoreNotOurs, TheNewStoreSaysWhereTheOldOneWasKept) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  writeFile(path, randomBytes(4096));
  StoreOpening opening;
  EXPECT_EQ(openSqliteStore(path, opening), nullptr);
  EXPECT_EQ(opening.problem, StoreOpening::Problem::SetAside);
  EXPECT_EQ(opening.keptAs, path + ".corrupt");

  auto store = openSqliteStore(path, opening);
  ASSERT_NE(store, nullptr) << opening.error;
  ASSERT_EQ(opening.notices.size(), 1u);
  EXPECT_NE(opening.notices[0].find(path + ".corrupt\""), std::string::npos) << opening.notices[0];
  store.reset();
  store = openSqliteStore(path, opening);
  ASSERT_NE(store, nullptr) << opening.error;
  // The same StoreOpening has been through three opens, so an empty list also shows that an open
  // clears what the one before left in it.
  EXPECT_TRUE(opening.notices.empty());
}

// ---------------------------------------------------------------------------
// One game per store: the second open, in another process or in this one, is
// refused and told who holds it; the lock goes with its holder, even killed.

// A child process that opens `path`, says so on a pipe and keeps the store
// until told to go (or killed).
struct StoreHolder {
  // Stays or becomes -1 when a pipe or the fork fails or the child could not open the store. Tests
  // check it before they rely on the holder.
  pid_t pid = -1;
  // The write end of the `go` pipe. Nothing is written to it; closing it is the sign to leave.
  int toldToGo = -1;

  explicit StoreHolder(const std::string& path) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      std::string error;
      auto store = openSqliteStore(path, error);
      const char answer = store != nullptr ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
      char c;
      // Blocks while the parent keeps its end open and gives 0 once that is closed. The child
      // closed its own copy of the write end above, otherwise it would wait for itself.
      while (::read(go[0], &c, 1) > 0) {
      }
      // Written after the parent has let go, which shows that the store still worked at the end.
      // The child then leaves through _exit without closing it, so the value has to be in the file
      // when this call is back.
      if (store != nullptr) store->setInt("holder", 1);
      ::_exit(store != nullptr ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    toldToGo = go[1];
    char answer = 'n';
    // Waits until the child has finished its open. Once the constructor is done, a positive pid
    // therefore means that the store is held at this moment and not merely about to be.
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') pid = -1;
    ::close(ready[0]);
  }
  // Returns the child's exit status.
  int finish() {
    ::close(toldToGo);
    // For a pid of -1 waitpid would take any child of this process, so the pid has to be checked
    // before finish() is called.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

TEST(StoreOneGame, ASecondOpenIsRefusedNamingTheHolder) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  StoreHolder holder(path);
  ASSERT_GT(holder.pid, 0) << "the child could not open the store";

  StoreOpening opening;
  EXPECT_EQ(openSqliteStore(path, opening), nullptr);
  EXPECT_EQ(opening.problem, StoreOpening::Problem::InUse);
  EXPECT_NE(opening.error.find(path), std::string::npos) << opening.error;
  EXPECT_NE(opening.error.find("process " + std::to_string(holder.pid)), std::string::npos) << opening.error;
  EXPECT_NE(opening.error.find(path + ".lock"), std::string::npos) << opening.error;
  EXPECT_EQ(opening.error.find('\n'), std::string::npos);

  const int status = holder.finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("holder"), 1);

  // The same file twice in one process is the same mistake.
  auto again = openSqliteStore(path, opening);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(opening.problem, StoreOpening::Problem::InUse);
  EXPECT_NE(opening.error.find("process " + std::to_string(::getpid())), std::string::npos) << opening.error;
}

TEST(StoreOneGame, AKilledHolderLeavesTheStoreFree) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  StoreHolder holder(path);
  ASSERT_GT(holder.pid, 0);
  ::kill(holder.pid, SIGKILL);
  // Waits for the child as well as closing the pipe, so the holder is certainly gone before the
  // next open is tried.
  const int status = holder.finish();
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  auto store = openOrFail(path);
  EXPECT_NE(store, nullptr);
}

// Two processes making a new store at the same moment: each either opens it
// or is told that the other has it, never a "database is locked".
TEST(StoreOneGame, TwoProcessesCreatingAStoreAtOnce) {
  int opened = 0, refused = 0;
  for (int round = 0; round < 40; ++round) {
    TempFolder folder;
    // The folder "sub" does not exist at the start of a round, so the two processes compete over
    // making it as well.
    const std::string path = folder / "sub/crowdrun.db";
    const std::string log = folder / "children.txt";
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(start[1]);
        char c;
        // Both children wait here until the last write end of the pipe is closed, which lets them
        // go at nearly the same moment. Each child closes its own copy first, so the parent's
        // close is the one that frees them.
        while (::read(start[0], &c, 1) > 0) {
        }
        // Exit code 0 means opened and saved, 1 refused because the other process has the store, 2
        // refused for another reason, and 3 opened but not saved. The parent accepts 0 and 1.
        StoreOpening opening;
        auto store = openSqliteStore(path, opening);
        if (store != nullptr) {
          store->setInt("made", 1);
          ::_exit(store->healthy() ? 0 : 3);
        }
        if (FILE* f = std::fopen(log.c_str(), "a")) {
          std::fprintf(f, "%s\n", opening.error.c_str());
          std::fclose(f);
        }
        ::_exit(opening.problem == StoreOpening::Problem::InUse ? 1 : 2);
      }
    }
    ::close(start[0]);
    ::close(start[1]);  // both go
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      const int code = WEXITSTATUS(status);
      ASSERT_TRUE(code == 0 || code == 1)
          << "round " << round << ": exit " << code << "; " << readFile(log).value_or("");
      (code == 0 ? opened : refused) += 1;
    }
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("made"), 1);
  }
  // At least one child has to get the store in each of the 40 rounds. Both can get it when the
  // first has already left before the second tries, so the count may go up to 80.
  EXPECT_GE(opened, 40);
  std::printf("two processes creating a store, 40 rounds: %d opened, %d told the other had it\n", opened, refused);
}

// ---------------------------------------------------------------------------
// Writes that cannot reach the disk: the game keeps going with the value in
// memory, one line on stderr, and the store catches up when it can.

TEST(StoreWriteFailure, LockedFileKeepsValuesInMemoryAndCatchesUpLater) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  store->setInt("coins", 10);

  // BEGIN IMMEDIATE takes SQLite's write lock without changing anything. Until the ROLLBACK no
  // other connection can write to the file, the store's included.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  testing::internal::CaptureStderr();
  store->setInt("coins", 10);  // unchanged: nothing to write, nothing to fail
  EXPECT_TRUE(store->healthy());
  store->setInt("coins", 11);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(store->getInt("coins"), 11);
  EXPECT_FALSE(store->healthy());
  EXPECT_NE(store->lastError().find(path), std::string::npos) << store->lastError();
  EXPECT_NE(store->lastError().find("\"coins\""), std::string::npos) << store->lastError();
  EXPECT_NE(printed.find(path), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"coins\""), std::string::npos) << printed;
  // The capture spans both calls, so a single line break also shows that the unchanged write
  // printed nothing.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The game saving the same coins again is what gets them to the disk.
  store->setInt("coins", 11);
  // The value was already 11 in memory. Skipping unchanged values must therefore not apply to a
  // value that has not reached the file yet.
  EXPECT_TRUE(store->healthy());
  EXPECT_EQ(store->lastError(), "");
  store->setFloat("volume", 0.5f);
  store.reset();

  store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("coins"), 11);
  EXPECT_EQ(store->getFloat("volume"), 0.5f);
}

TEST(StoreWriteFailure, UnsavedValuesAreWrittenWhenTheStoreCloses) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::internal::CaptureStderr();
  store->setInt("coins", 4);
  testing::internal::GetCapturedStderr();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The lock is gone by now, but no write has come since, so the value is still in memory alone
  // and closing the store is the next chance to save it.
  EXPECT_FALSE(store->healthy());
  store.reset();

  store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("coins"), 4);
}

TEST(StoreWriteFailure, RemovedFileDoesNotStopTheGame) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  store->setInt("coins", 1);
  // On a POSIX system an open file lives on without its name, so a write through the old handle
  // could succeed and still be lost on closing. The store has to report such writes as failed.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);

  testing::internal::CaptureStderr();
  store->setInt("coins", 2);
  store->setFloat("volume", 0.25f);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(store->getInt("coins"), 2);
  EXPECT_EQ(store->getFloat("volume"), 0.25f);
  EXPECT_FALSE(store->healthy());
  EXPECT_NE(store->lastError().find(path), std::string::npos) << store->lastError();
  EXPECT_NE(printed.find("\"volume\""), std::string::npos) << printed;
  // One line for each of the two writes, "coins" and "volume".
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
  testing::internal::CaptureStderr();
  store.reset();  // the last attempt on closing fails too: one summary line
  const std::string closing = testing::internal::GetCapturedStderr();
  EXPECT_NE(closing.find(path), std::string::npos) << closing;
  EXPECT_EQ(std::count(closing.begin(), closing.end(), '\n'), 1) << closing;
}

// A full disk, played by a file size limit in a child process: the failed
// write stays in memory, is saved once there is room again, and the file is
// not damaged by the attempt.
TEST(StoreWriteFailure, FullDiskLosesNothingOnceThereIsRoom) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  const std::string log = folder / "stderr.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Standard error goes to a file because the parent wants to read it after the child has gone.
    if (!std::freopen(log.c_str(), "w", stderr)) ::_exit(100);
    ::signal(SIGXFSZ, SIG_IGN);  // make oversized writes fail with EFBIG instead
    std::string error;
    auto store = openSqliteStore(path, error);
    if (store == nullptr) ::_exit(101);
    store->setInt("before", 1);
    struct stat db {
    }, wal{};
    ::stat(path.c_str(), &db);
    ::stat((path + "-wal").c_str(), &wal);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    // The limit applies to each file's size, so the larger of the two sizes stops both from
    // growing past it: with 4096 and 12392 bytes it becomes 12392. An absent log counts as 0. Just
    // the soft limit is lowered, which lets the child raise it again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(std::max(db.st_size, wal.st_size));
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(102);

    // Becomes the exit status, one bit per failed check: 5 would mean that the store called itself
    // healthy (1) and that its error did not name the key (4). The codes from 100 on stand for a
    // failed setup and lie above 15, the highest sum of bits.
    int failures = 0;
    store->setInt("during", 2);
    if (store->healthy()) failures |= 1;
    if (store->getInt("during") != 2) failures |= 2;
    if (store->lastError().find("\"during\"") == std::string::npos) failures |= 4;

    limit.rlim_cur = unlimited;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(103);
    // Writes another key and does not repeat "during". For the store to be healthy again, this
    // write has to bring the outstanding one to the disk as well.
    store->setInt("after", 3);
    if (!store->healthy()) failures |= 8;
    // _exit runs no destructors, so the store has to be closed by hand, and the stderr buffer is
    // flushed for the same reason.
    store.reset();
    std::fflush(stderr);
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "child died with status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks in the child (bit mask); its stderr:\n"
                                    << readFile(log).value_or("");
  const std::string printed = readFile(log).value_or("");
  EXPECT_NE(printed.find(path), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"during\""), std::string::npos) << printed;

  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("before"), 1);
  EXPECT_EQ(store->getInt("during"), 2);
  EXPECT_EQ(store->getInt("after"), 3);
}

#ifndef NDEBUG
// Built just where NDEBUG is not defined, the builds in which assert is active.
TEST(StoreDeathTest, BadKeysAndNaNAreCallerBugs) {
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "sqlite" : "memory");
    std::string error;
    auto store = onDisk ? openSqliteStore(":memory:", error) : makeMemoryStore();
    ASSERT_NE(store, nullptr);
    // EXPECT_DEATH runs the statement in a child process and matches the text against what that
    // child prints to stderr. The store in this process is not touched, so the next lines can use
    // it again.
    EXPECT_DEATH(store->setInt("", 1), "printable ASCII");
    EXPECT_DEATH(store->setInt("caf\xc3\xa9", 1), "printable ASCII");
    EXPECT_DEATH(store->setInt("line\nbreak", 1), "printable ASCII");
    EXPECT_DEATH(store->setFloat("volume", std::nanf("")), "NaN");
  }
}
#endif

// ---------------------------------------------------------------------------
// The recording store.

TEST(StoreRecording, RecordsEveryWriteInOrderAndPassesItOn) {
  auto inner = makeMemoryStore();
  // Refers to the inner store without owning it, which lets the test read `inner` directly to see
  // what was passed on.
  RecordingStore recorder(*inner);
  recorder.setInt("coins", 5);
  recorder.setFloat("volume", 0.5f);
  recorder.setInt("coins", 5);  // repeats are writes too
  recorder.setFloat("coins", -1.5f);
  const std::vector<StoreWrite> expected = {
      {"coins", false, 5, 0.0f},
      {"volume", true, 0, 0.5f},
      {"coins", false, 5, 0.0f},
      {"coins", true, 0, -1.5f},
  };
  EXPECT_EQ(recorder.writes(), expected);
  EXPECT_EQ(inner->getFloat("coins"), -1.5f);
  EXPECT_EQ(inner->getInt("coins"), 0);
  EXPECT_EQ(recorder.entries(), inner->entries());

  recorder.clearWrites();
  EXPECT_TRUE(recorder.writes().empty());
  EXPECT_EQ(recorder.getFloat("volume"), 0.5f);  // clearing the log keeps the values
}

TEST(StoreRecording, OwnedFileStoreStillPersists) {
  TempFolder folder;
  const std::string path = folder / "crowdrun.db";
  {
    // Here the recorder is handed the store itself and owns it. The end of the block closes the
    // file and gives up its lock, without which the open below would be refused.
    RecordingStore recorder(openOrFail(path));
    recorder.setInt("coins", 3);
    EXPECT_TRUE(recorder.healthy());
  }
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("coins"), 3);
}

// ---------------------------------------------------------------------------
// Where the player's store lives.

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before the environment changes, because a later setenv or unsetenv
    // may make the pointer from getenv invalid. A value of nullopt asks for the variable to be
    // removed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was not set before is removed again and not set to an empty text, since the
  // two are different states for whoever asks with getenv.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Kept as a bare pointer, so the name has to outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StoreDefaultPath, HonoursXdgDataHomeElseHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;  // relative to the temp folder when not absolute
    // When true, the value reaches the variable as it stands; when false, it is put under the temp
    // folder and so becomes absolute. The empty value is marked true for this reason, otherwise it
    // would turn into the folder's own path.
    bool xdgIsRelative;
    const char* expected;  // under the temp folder
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", "xdg", false, "xdg/crowdrun/crowdrun.db"},
      {"XDG_DATA_HOME unset", std::nullopt, false, "home/.local/share/crowdrun/crowdrun.db"},
      {"XDG_DATA_HOME empty", "", true, "home/.local/share/crowdrun/crowdrun.db"},
      {"XDG_DATA_HOME relative", "relative/data", true, "home/.local/share/crowdrun/crowdrun.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::optional<std::string> xdg = c.xdg;
    if (xdg && !c.xdgIsRelative) xdg = folder / *xdg;
    // Both variables are set for each case, so that neither the real home folder nor a value from
    // the caller's environment takes part. They are put back at the end of the round, before the
    // folder is removed.
    ScopedEnv home("HOME", folder / "home");
    ScopedEnv data("XDG_DATA_HOME", xdg);

    const std::string path = defaultStorePath();
    EXPECT_EQ(path, folder / c.expected);
    EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << "the folder should be created";
    EXPECT_FALSE(fs::exists(path)) << "only the folder, not the file";
  }
}

}  // namespace
}  // namespace crowdrun
