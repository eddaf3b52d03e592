// the store against a killed game: a child writing as fast as it can is killed with SIGKILL at
// random moments, and every write it had seen return must be in a sound file afterwards
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/store.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

using testsupport::TempFolder;

// What write i of the store writer (tests/helpers/store_writer.cpp) puts where.
struct Write {
  std::string key;
  bool isFloat;
  std::int32_t intValue;
  float floatValue;
};
Write writeNumber(std::int32_t i) {
  const int slot = i % 29;
  return {"k" + std::to_string(slot), slot % 2 == 1, i, static_cast<float>(i) / 2.0f};
}

// SQLite's own full integrity check, on a plain connection (which recovers a write-ahead log left
// by the killed writer, as any program opening the file would).
std::string integrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db);
    sqlite3_close(db);
    return "cannot open: " + why;
  }
  std::string answer;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!answer.empty()) answer += "; ";
      answer += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
  } else {
    answer = sqlite3_errmsg(db);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return answer;
}

struct KilledRun {
  std::int32_t acknowledged = 0;  // writes 0 .. acknowledged-1 returned in the child
  int status = 0;
};

// Starts the writer on `path`, lets it run for `micros` (counted from its first reported write
// when `fromFirstWrite`, so that a slow start does not eat the time), kills it and collects what
// it said.
KilledRun runAndKill(const std::string& path, long micros, bool fromFirstWrite) {
  KilledRun run;
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(CROWDRUN_STORE_WRITER, CROWDRUN_STORE_WRITER, path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::int32_t index = 0;
  if (fromFirstWrite && ::read(out[0], &index, sizeof index) == sizeof index) {
    EXPECT_EQ(index, 0);
    ++run.acknowledged;
  }
  const timespec pause{micros / 1000000, (micros % 1000000) * 1000};
  ::nanosleep(&pause, nullptr);
  ::kill(child, SIGKILL);
  // What is in the pipe was written before the kill, so it all counts.
  while (::read(out[0], &index, sizeof index) == sizeof index) {
    EXPECT_EQ(index, run.acknowledged) << "the writer's reports are out of order";
    ++run.acknowledged;
  }
  ::close(out[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

TEST(StoreCrash, EveryAcknowledgedWriteSurvivesSigkillAtRandomMoments) {
  constexpr int kRuns = 120;
  std::mt19937 random(20261224);
  // Most kills land while it writes; one in five at any moment from its start, which may be
  // while it opens or creates the store.
  std::uniform_int_distribution<long> delay(0, 8000);
  int beforeAnyWrite = 0, total = 0, inFlightFound = 0, maxAcked = 0;
  for (int run = 0; run < kRuns; ++run) {
    TempFolder folder("crowdrun_crash");
    const std::string path = folder / "crowdrun.db";
    // Every other run goes on with a store that earlier kills already wrote to.
    const int rounds = run % 2 == 0 ? 1 : 2;
    std::map<std::string, Write> expected;  // the last acknowledged write per key
    std::int32_t acknowledged = 0;
    for (int round = 0; round < rounds; ++round) {
      const long micros = delay(random);
      const bool fromStart = (run + round) % 5 == 0;
      const KilledRun k = runAndKill(path, micros, !fromStart);
      SCOPED_TRACE("run " + std::to_string(run) + " round " + std::to_string(round) + ", killed after " +
                   std::to_string(micros) + " µs and " + std::to_string(k.acknowledged) + " writes");
      ASSERT_TRUE(WIFSIGNALED(k.status) && WTERMSIG(k.status) == SIGKILL)
          << "the writer stopped by itself, status " << k.status;
      acknowledged = k.acknowledged;
      total += k.acknowledged;
      maxAcked = std::max(maxAcked, k.acknowledged);
      if (k.acknowledged == 0) ++beforeAnyWrite;
      for (std::int32_t i = 0; i < k.acknowledged; ++i) expected[writeNumber(i).key] = writeNumber(i);

      if (::access(path.c_str(), F_OK) == 0) {
        ASSERT_EQ(integrityOf(path), "ok");
      }
      StoreOpening opening;
      auto store = openSqliteStore(path, opening);
      ASSERT_NE(store, nullptr) << opening.error;
      EXPECT_TRUE(opening.notices.empty()) << opening.notices.front();
      // The one write that had not been reported may or may not be there.
      const Write inFlight = writeNumber(acknowledged);
      std::size_t keys = 0;
      for (const StoreEntry& e : store->entries()) {
        ++keys;
        const auto it = expected.find(e.key);
        const bool isExpected = it != expected.end() && e.isFloat == it->second.isFloat &&
                                (e.isFloat ? e.floatValue == it->second.floatValue : e.intValue == it->second.intValue);
        const bool isInFlight = e.key == inFlight.key && e.isFloat == inFlight.isFloat &&
                                (e.isFloat ? e.floatValue == inFlight.floatValue : e.intValue == inFlight.intValue);
        EXPECT_TRUE(isExpected || isInFlight)
            << e.key << " holds " << (e.isFloat ? std::to_string(e.floatValue) : std::to_string(e.intValue));
        if (isInFlight && !isExpected) ++inFlightFound;
      }
      EXPECT_GE(keys, expected.size()) << "acknowledged keys are missing";
      // The next round starts the writer again from write 0 on the same file.
      store.reset();
      if (round + 1 < rounds) expected.clear();
      if (round + 1 < rounds) {
        // The values of the first round stay until the writer overwrites them, so only what the
        // second round acknowledges is checked after it; keys it never reaches keep old values.
        for (const StoreEntry& e : openSqliteStore(path, opening)->entries()) {
          if (e.isFloat)
            expected[e.key] = {e.key, true, 0, e.floatValue};
          else
            expected[e.key] = {e.key, false, e.intValue, 0.0f};
        }
      }
    }
  }
  std::printf(
      "%d kills; %d before the first write returned; %d acknowledged writes in all (at most %d in one "
      "run); %d unacknowledged writes found in the file\n",
      kRuns + kRuns / 2, beforeAnyWrite, total, maxAcked, inFlightFound);
  EXPECT_GT(total, kRuns) << "the kills did not land while the writer was writing";
}

}  // namespace
}  // namespace crowdrun
