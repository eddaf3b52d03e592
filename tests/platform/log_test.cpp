// diagnostic log: a bounded ring of recent lines, and a sink that sees every line
#include "platform/log.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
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
  for (int i = 0; i < 3000; ++i) events.record("tick", {{"n", i}});
  EXPECT_EQ(events.events().size(), 3000u);
  events.setKeep(100);
  ASSERT_EQ(events.events().size(), 100u);
  events.record("tock");
  ASSERT_EQ(events.events().size(), 100u);
  EXPECT_EQ(events.events().front().value("n"), 2901);
  EXPECT_EQ(events.events().back().kind, "tock");
}

// A field keeps the type it was recorded with; its text form is what a reader of text sees.
TEST(EventValue, KeepsTheTypeItWasMadeWith) {
  struct Case {
    EventValue value;
    EventValue::Type type;
    const char* text;
  };
  const std::size_t members = 23;
  const Case cases[] = {
      {EventValue(2), EventValue::Type::Integer, "2"},
      {EventValue(members), EventValue::Type::Integer, "23"},
      {EventValue(std::int64_t{-9000000000}), EventValue::Type::Integer, "-9000000000"},
      {EventValue(0.6f), EventValue::Type::Number, "0.6"},  // the float's shortest form, not 0.6000000238
      {EventValue(2.5), EventValue::Type::Number, "2.5"},
      {EventValue(true), EventValue::Type::Flag, "true"},
      {EventValue(false), EventValue::Type::Flag, "false"},
      {EventValue("barrier"), EventValue::Type::Text, "barrier"},
      {EventValue(std::string("23")), EventValue::Type::Text, "23"},
      {EventValue(std::string_view("x")), EventValue::Type::Text, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.type(), c.type);
    EXPECT_EQ(c.value.toText(), c.text);
  }
  EXPECT_EQ(EventValue(0.6f).number(), 0.6);
  EXPECT_EQ(EventValue(7).number(), 7.0);
  EXPECT_FALSE(EventValue(23) == EventValue("23")) << "a count is not its text";
  EXPECT_FALSE(EventValue(1) == EventValue(true));
  EXPECT_TRUE(EventValue(members) == EventValue(23));

  EventLog events;
  events.record("member lost", {{"left", 2}, {"cause", "barrier"}, {"shielded", false}});
  const Event& e = events.events().back();
  EXPECT_TRUE(e.has("left"));
  EXPECT_EQ(e.value("left"), 2);
  EXPECT_EQ(e.value("left").integer(), 2);
  EXPECT_EQ(e.value("left"), 2);
  EXPECT_EQ(e.field("shielded"), "false");
  EXPECT_FALSE(e.has("missing"));
  EXPECT_EQ(e.value("missing"), "");
  EXPECT_EQ(e.field("missing"), "");
  std::ostringstream shown;
  shown << e.value("left") << " " << e.value("cause") << " " << e.value("shielded");
  EXPECT_EQ(shown.str(), "2 \"barrier\" false");
}

}  // namespace
}  // namespace crowdrun
