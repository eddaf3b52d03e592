// starting over: the store moved aside as a backup after asking, never while a game has it open
#include "sim/store_reset.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/store.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;

// Runs runReset on a real SQLite store in a temporary folder and judges it by its exit status, its
// text and what the files then hold. Progress is written and the store closed, the reset gets its
// answer from a string in place of the keyboard, and the files are then opened again to see which
// level each one holds. Status 0 stands for done or nothing to do, 1 for declined and 2 for
// refused.
class StoreResetTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "crowdrun.db").string(); }
  // The store closes when this returns, which the reset needs: with one still open it is refused
  // with status 2.
  void makeProgress(int level) {
    StoreOpening opening;
    auto store = openSqliteStore(path(), opening);
    ASSERT_TRUE(store) << opening.error;
    store->setInt("levelNo", level);
    store->setInt("cash", 900);
  }
  // Gives -1 when the file can't be opened, so a failed opening can't pass for the 0 of a fresh
  // store.
  int levelIn(const std::string& file) {
    StoreOpening opening;
    auto store = openSqliteStore(file, opening);
    EXPECT_TRUE(store) << opening.error;
    return store ? store->getInt("levelNo") : -1;
  }
  struct Said {
    int status;
    std::string out, err;
  };
  Said reset(bool yes, const std::string& answer) {
    std::istringstream in(answer);
    std::ostringstream out, err;
    const int status = runReset(path(), yes, in, out, err);
    return {status, out.str(), err.str()};
  }

  testsupport::TempFolder dir_{"crowdrun_reset"};
};

TEST_F(StoreResetTest, SaysWhatItWillDoAndDoesNothingUnlessTold) {
  makeProgress(7);
  // The empty answer is input that ends before any line; it must count as a no.
  for (const char* answer : {"", "n\n", "no\n", "whatever\n"}) {
    const Said s = reset(false, answer);
    EXPECT_EQ(s.status, 1) << answer;
    EXPECT_NE(s.out.find(path()), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(path() + ".backup"), std::string::npos) << "says where it will go: " << s.out;
    EXPECT_NE(s.out.find("Nothing changed"), std::string::npos) << s.out;
  }
  EXPECT_EQ(levelIn(path()), 7);
  EXPECT_FALSE(fs::exists(path() + ".backup"));
}

TEST_F(StoreResetTest, MovesTheStoreAsideAndKeepsEveryBackup) {
  makeProgress(7);
  const Said first = reset(false, "y\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(fs::exists(path()));
  EXPECT_EQ(levelIn(path() + ".backup"), 7) << "the progress is kept";
  // Comes after the exists check, because opening a path with no store gives a new one.
  EXPECT_EQ(levelIn(path()), 0) << "the next game starts afresh";

  makeProgress(3);
  const Said second = reset(true, "");  // --yes: nothing asked
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.find("[y/N]"), std::string::npos);
  EXPECT_EQ(levelIn(path() + ".backup"), 7) << "an older backup is never overwritten";
  EXPECT_EQ(levelIn(path() + ".backup.1"), 3);
}

TEST_F(StoreResetTest, NothingToDoWithoutAStoreAndRefusedWhileAGameHasItOpen) {
  const Said none = reset(true, "");
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("nothing to do"), std::string::npos) << none.out;

  makeProgress(5);
  StoreOpening opening;
  // Stays open to the end of the test, so the reset below meets a store in use.
  auto open = openSqliteStore(path(), opening);  // a game playing on it
  ASSERT_TRUE(open) << opening.error;
  const Said busy = reset(true, "");
  EXPECT_EQ(busy.status, 2);
  EXPECT_NE(busy.err.find("in use"), std::string::npos) << busy.err;
  EXPECT_EQ(std::count(busy.err.begin(), busy.err.end(), '\n'), 1) << busy.err;
  EXPECT_TRUE(fs::exists(path()));
  EXPECT_FALSE(fs::exists(path() + ".backup"));
  EXPECT_EQ(open->getInt("levelNo"), 5);
}

}  // namespace
}  // namespace crowdrun
