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
  // The log is given a pointer, and the frame number is read as each line is written: changes made
  // after attach() show up in the lines. Declared before the log so that it outlives it.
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
  // Counts the dropped lines too, unlike lines().size().
  EXPECT_EQ(log.written(), 2000u);
  ASSERT_EQ(seen.size(), 2000u);
  EXPECT_EQ(seen.front(), "line 1");
  EXPECT_TRUE(log.contains("line 2000"));
  EXPECT_FALSE(log.contains("line 1"));

  // A smaller keep drops the oldest lines at once, without waiting for the next write: 1998 to
  // 2000 remain.
  log.setKeep(3);
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines().front().text, "line 1998");
}

TEST(EventLog, KeepsEveryEventUnlessToldToKeepRecentOnes) {
  EventLog events;
  for (int i = 0; i < 3000; ++i) events.record("tick", {{"n", i}});
  EXPECT_EQ(events.events().size(), 3000u);
  // Leaves the events with n from 2900 to 2999; recording "tock" then pushes out 2900, which makes
  // 2901 the front.
  events.setKeep(100);
  ASSERT_EQ(events.events().size(), 100u);
  events.record("tock");
  ASSERT_EQ(events.events().size(), 100u);
  EXPECT_EQ(events.events().front().value("n"), 2901);
  EXPECT_EQ(events.events().back().kind, "tock");
}

// A bounded log drops old events while nobody reads it, and reading in between changes nothing:
// every event read back is the one recorded, with its own texts and numbers.
TEST(EventLog, ABoundedLogReadOrNotKeepsTheNewestEventsWhole) {
  // How often the log is read while it fills: 0 is not until the end, 1 after each event, and 250
  // at i = 0, 250, 500 and 750.
  for (const int readEvery : {0, 1, 7, 250}) {
    SCOPED_TRACE(readEvery);
    Time time;
    EventLog events;
    events.attach(&time);
    events.setKeep(100);
    for (int i = 0; i < 1000; ++i) {
      time.frameCount = static_cast<std::uint64_t>(i);
      const std::string who = "member number " + std::to_string(i);  // past the short-text size
      // Two kinds with different fields are mixed, so that a text or number left over from a
      // dropped event would show up in the comparison below.
      if (i % 3 == 0)
        events.record("member lost", {{"n", i}, {"who", who}, {"shielded", i % 2 == 0}});
      else
        events.record("sound played", EventFields{{"n", i}, {"clip", who}, {"half", 0.5f * static_cast<float>(i)}});
      // Zero is tested first because i % 0 is undefined. The bound is "at most" since the log is
      // not yet full during the first reads.
      if (readEvery && i % readEvery == 0) {
        EXPECT_LE(events.events().size(), 100u);
      }
    }
    const auto& all = events.events();
    ASSERT_EQ(all.size(), 100u);
    for (std::size_t k = 0; k < all.size(); ++k) {
      // Of 1000 events the last 100 are kept, so index 0 holds event 900, a "member lost", and
      // index 99 holds event 999.
      const int i = 900 + static_cast<int>(k);
      const Event& e = all[k];
      EXPECT_EQ(e.frame, static_cast<std::uint64_t>(i));
      EXPECT_EQ(e.value("n"), i);
      if (i % 3 == 0) {
        EXPECT_EQ(e.kind, "member lost");
        EXPECT_EQ(e.field("who"), "member number " + std::to_string(i));
        EXPECT_EQ(e.value("shielded"), i % 2 == 0);
      } else {
        EXPECT_EQ(e.kind, "sound played");
        EXPECT_EQ(e.field("clip"), "member number " + std::to_string(i));
        // Wrapped as an EventValue from the same float, so both sides go through the same
        // conversion; event 901 gives 450.5.
        EXPECT_EQ(e.value("half"), EventValue(0.5f * static_cast<float>(i)));
      }
    }
    events.clear();
    EXPECT_TRUE(events.events().empty());
    events.record("after", {{"x", "y"}});
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events().front().field("x"), "y");
  }
}

// The diagnostic log's ring, made smaller and larger, still shows the newest lines in order.
TEST(Log, KeepsItsNewestLinesInOrderAcrossKeepChanges) {
  Log log;
  log.setKeep(4);
  for (int i = 1; i <= 10; ++i) log.write("line " + std::to_string(i));
  log.setKeep(6);
  for (int i = 11; i <= 13; ++i) log.write("line " + std::to_string(i));
  std::vector<std::string> seen;
  for (const auto& l : log.lines()) seen.push_back(l.text);
  EXPECT_EQ(seen, (std::vector<std::string>{"line 8", "line 9", "line 10", "line 11", "line 12", "line 13"}));
  log.clear();
  EXPECT_TRUE(log.lines().empty());
  log.write("again");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines().back().text, "again");
}

// A field keeps the type it was recorded with; its text form is what a reader of text sees.
TEST(EventValue, KeepsTheTypeItWasMadeWith) {
  struct Case {
    EventValue value;
    EventValue::Type type;
    const char* text;
  };
  const std::size_t members = 23;
  // Covers the C++ types a caller may pass. The literal "barrier" must come out as Text although a
  // pointer converts to bool by itself, and -9000000000 does not fit in 32 bits.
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
  // Widening 0.6f directly gives about 0.60000002, which is not the double 0.6; the equality holds
  // because the float is taken by its shortest decimal form.
  EXPECT_EQ(EventValue(0.6f).number(), 0.6);
  EXPECT_EQ(EventValue(7).number(), 7.0);
  EXPECT_FALSE(EventValue(23) == EventValue("23")) << "a count is not its text";
  EXPECT_FALSE(EventValue(1) == EventValue(true));
  // A count made from a size_t and one made from an int are equal: the C++ type is not part of the
  // comparison, the value's own type is.
  EXPECT_TRUE(EventValue(members) == EventValue(23));

  EventLog events;
  events.record("member lost", {{"left", 2}, {"cause", "barrier"}, {"shielded", false}});
  const Event& e = events.events().back();
  EXPECT_TRUE(e.has("left"));
  EXPECT_EQ(e.value("left"), 2);
  EXPECT_EQ(e.value("left").integer(), 2);
  EXPECT_EQ(e.value("left"), 2);
  // field() gives the text form whatever the type, while value() keeps the type.
  EXPECT_EQ(e.field("shielded"), "false");
  EXPECT_FALSE(e.has("missing"));
  EXPECT_EQ(e.value("missing"), "");
  EXPECT_EQ(e.field("missing"), "");
  std::ostringstream shown;
  shown << e.value("left") << " " << e.value("cause") << " " << e.value("shielded");
  // Streaming puts quotes round a text but not round a number or flag, so the text "23" and the
  // count 23 look different in a failure message; toText() adds no quotes.
  EXPECT_EQ(shown.str(), "2 \"barrier\" false");
}

}  // namespace
}  // namespace crowdrun
