// headless run and the store's health: values that never reached the disk are named in the report
// and give exit status 3; two runs on one store never lose coins, the second is told
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store.h"
#include "sim/sim_run.h"
#include "support/full_disk_vfs.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using json = nlohmann::json;
using testsupport::TempFolder;

// Long enough for the autopilot to win level 1 (400 coins), short of finishing level 2.
constexpr const char* kWinLevelOneSeconds = "22";

std::unique_ptr<PreferenceStore> openOrFail(const std::string& path) {
  std::string error;
  auto store = openSqliteStore(path, error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

void seedCash(const std::string& path, int cash) {
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  store->setInt("cash", cash);
}

TEST(SimStoreHealth, AFullDiskGivesStatusThreeAndTheReportNamesTheUnsavedKeys) {
  TempFolder tmp;
  const std::string path = tmp / "crowdrun.db";
  seedCash(path, 100);

  SimOptions o;
  o.level = 1;
  o.autopilot = true;
  o.seconds = std::stod(kWinLevelOneSeconds);
  o.store = path;
  std::ostringstream out, err;
  int status = 0;
  {
    testsupport::FullDiskVfs disk;
    disk.full = true;
    status = runSim(o, out, err);
    EXPECT_GT(disk.refused.load(), 0);
  }
  EXPECT_EQ(status, kSimStatusUnsaved) << err.str();
  EXPECT_EQ(kSimStatusUnsaved, 3);
  const json report = json::parse(out.str());
  // The game went on with what it had in memory...
  EXPECT_EQ(report["store"]["cash"], 500);
  // ...and the report does not pass it off as saved.
  ASSERT_TRUE(report.contains("storeProblem")) << report.dump();
  const json& problem = report["storeProblem"];
  const std::vector<std::string> unsaved = problem["unsaved"].get<std::vector<std::string>>();
  for (const char* key : {"First", "cash", "levelNo"})
    EXPECT_NE(std::find(unsaved.begin(), unsaved.end(), key), unsaved.end()) << key << " in " << problem.dump();
  EXPECT_TRUE(std::is_sorted(unsaved.begin(), unsaved.end()));
  const std::string error = problem["error"].get<std::string>();
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("full"), std::string::npos) << error;
  EXPECT_NE(err.str().find("not saved"), std::string::npos) << err.str();

  // The file still holds what it held before the run, intact.
  auto store = openOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("cash"), 100);
}

TEST(SimStoreHealth, AHealthyRunHasNoStoreProblem) {
  TempFolder tmp;
  SimOptions o;
  o.level = 1;
  o.frames = 30;
  o.store = tmp / "crowdrun.db";
  std::ostringstream out, err;
  EXPECT_EQ(runSim(o, out, err), 0) << err.str();
  EXPECT_FALSE(json::parse(out.str()).contains("storeProblem"));
}

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

std::string readAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// `crowdrun sim --level 1 --autopilot` on `path`, started now, not waited for.
Child startSim(const std::string& path) {
  Child c;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    ::execl(CROWDRUN_BINARY, CROWDRUN_BINARY, "sim", "--level", "1", "--autopilot", "--seconds", kWinLevelOneSeconds,
            "--store", path.c_str(), "--report", "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  c.out = out[0];
  c.err = err[0];
  return c;
}

// Two games on one store, each winning 400 coins from 100: both runs count (900) or the one that
// could not have the store is refused and says so; never 500 with two runs that went through.
TEST(SimStoreHealth, TwoRunsOnOneStoreNeverLoseCoins) {
  int bothRan = 0, oneRefused = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder tmp;
    const std::string path = tmp / "crowdrun.db";
    seedCash(path, 100);
    Child runs[2] = {startSim(path), startSim(path)};
    int succeeded = 0;
    for (Child& c : runs) {
      ASSERT_GT(c.pid, 0);
      // Read both pipes to the end before waiting: a report fills a pipe.
      const std::string report = readAll(c.out);
      const std::string err = readAll(c.err);
      int status = 0;
      ASSERT_EQ(::waitpid(c.pid, &status, 0), c.pid);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == 0) {
        ++succeeded;
        continue;
      }
      EXPECT_EQ(WEXITSTATUS(status), 2) << err;
      EXPECT_NE(err.find("another copy of the game"), std::string::npos) << err;
      EXPECT_NE(err.find(path + ".lock"), std::string::npos) << err;
    }
    auto store = openOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("cash"), 100 + 400 * succeeded);
    (succeeded == 2 ? bothRan : oneRefused) += 1;
  }
  std::printf("two runs on one store, 6 rounds: %d with both counted, %d with one refused\n", bothRan, oneRefused);

  // While this process holds the store, a run is always refused, naming this process.
  TempFolder tmp;
  const std::string path = tmp / "crowdrun.db";
  auto held = openOrFail(path);
  ASSERT_NE(held, nullptr);
  Child c = startSim(path);
  ASSERT_GT(c.pid, 0);
  readAll(c.out);
  const std::string err = readAll(c.err);
  int status = 0;
  ASSERT_EQ(::waitpid(c.pid, &status, 0), c.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << ": " << err;
  EXPECT_NE(err.find("process " + std::to_string(::getpid())), std::string::npos) << err;
}

}  // namespace
}  // namespace crowdrun
