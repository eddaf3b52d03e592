// diagnostic log: a bounded ring of recent lines, and a sink that sees every line
#include "platform/log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/time.h"

namespace crowdrun {
namespace {

TEST(Log, KeepsTheMostRecentLinesAndTheSinkSeesEvery) {
  Time time;
  Log log;
  log.attach(&time);
  std::vector<std::string> seen;
  log.setSink([&seen](const Log::Line& l) { seen.push_back(l.text); });
  for (int i = 1; i <= 2000; ++i) {
    time.frameCount = static_cast<std::uint64_t>(i);
    log.write("line " + std::to_string(i));
  }
  ASSERT_EQ(log.lines().size(), Log::kDefaultKeep);
  EXPECT_EQ(log.lines().front().text, "line " + std::to_string(2000 - Log::kDefaultKeep + 1));
  EXPECT_EQ(log.lines().back().text, "line 2000");
  EXPECT_EQ(log.lines().back().frame, 2000u);
  EXPECT_EQ(log.written(), 2000u);
  ASSERT_EQ(seen.size(), 2000u);
  EXPECT_EQ(seen.front(), "line 1");
  EXPECT_TRUE(log.contains("line 2000"));
  EXPECT_FALSE(log.contains("line 1"));

  log.setKeep(3);
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines().front().text, "line 1998");
}

TEST(EventLog, KeepsEveryEventUnlessToldToKeepRecentOnes) {
  EventLog events;
  for (int i = 0; i < 3000; ++i) events.record("tick", {{"n", std::to_string(i)}});
  EXPECT_EQ(events.events().size(), 3000u);
  events.setKeep(100);
  ASSERT_EQ(events.events().size(), 100u);
  events.record("tock");
  ASSERT_EQ(events.events().size(), 100u);
  EXPECT_EQ(events.events().front().field("n"), "2901");
  EXPECT_EQ(events.events().back().kind, "tock");
}

}  // namespace
}  // namespace crowdrun
