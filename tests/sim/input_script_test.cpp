// input scripts: lines that are refused with their line number and reason, and text from
// outside (control bytes, bytes that are not UTF-8) shown escaped, in messages and the report
#include "session/input_script.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "session/text_escape.h"
#include "sim/sim_run.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

// The bad line goes second, after a valid "1 back", so the "s:2:" prefix shows that lines are
// counted from 1 and that the name given to parse leads the message.
TEST(InputScript, BadLinesAreRefusedWithTheirLineAndReason) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Near the limits, 1e39 is above the largest float (about 3.4e38), while 1000001 is finite but
  // one pixel too far. 18446744073709551616 is 2^64, one more than 64 unsigned bits hold, so it
  // must be refused and not wrap round to frame 0.
  const Case cases[] = {
      {"5 began 0 nan 400",
       "s:2: bad position 'nan 400': expected two finite numbers of pixels, at most a million "
       "from the corner"},
      {"5 moved 0 360 inf",
       "s:2: bad position '360 inf': expected two finite numbers of pixels, at most a million "
       "from the corner"},
      {"5 ended 0 -inf 3",
       "s:2: bad position '-inf 3': expected two finite numbers of pixels, at most a million "
       "from the corner"},
      {"5 began 0 1e39 3",
       "s:2: bad position '1e39 3': expected two finite numbers of pixels, at most a million "
       "from the corner"},
      {"5 began 0 1000001 3",
       "s:2: bad position '1000001 3': expected two finite numbers of pixels, at most a "
       "million from the corner"},
      {"5 began 10 1 1", "s:2: finger must be 0 to 9, got '10'"},
      {"0 back", "s:2: expected a frame number from 1 on, got '0'"},
      {"18446744073709551616 back", "s:2: expected a frame number from 1 on, got '18446744073709551616'"},
      {"5 jump\x1b[2J",
       "s:2: unknown event 'jump\\x1B[2J' (began, moved, stationary, ended, cancelled, press, back, sound, vibration)"},
      {"5 \xff\xfe",
       "s:2: unknown event '\\xFF\\xFE' (began, moved, stationary, ended, cancelled, press, back, sound, vibration)"},
  };
  for (const Case& c : cases) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::parse(std::string("1 back\n") + c.line + "\n", "s", script, error)) << c.line;
    EXPECT_EQ(error, c.message);
  }
  // At the edge of what is allowed.
  InputScript script;
  std::string error;
  // Both bounds are inclusive. A million is below 2^24, so a float holds it exactly and the
  // comparison below needs no tolerance.
  ASSERT_TRUE(InputScript::parse("5 began 0 -1000000 1000000\n", "s", script, error)) << error;
  EXPECT_EQ(script.events().at(0).position, Vec2(-1.0e6f, 1.0e6f));
}

// The two functions differ on purpose: printable leaves plain ASCII and escapes even a valid é,
// while validUtf8 keeps valid sequences and the newline and escapes just the broken bytes.
// printable also doubles a backslash, so typed text can't pass for an escaped byte.
TEST(TextEscape, ControlsAndBrokenUtf8AreShownAsBytes) {
  struct Case {
    std::string in;
    std::string printable;
    std::string utf8;
  };
  // "abc" is a separate literal because a hex escape takes in all hex digits after it, and \xFEabc
  // would be one oversized character. C0 AF would decode to 2F, a slash that fits in one byte; ED
  // A0 80 would be U+D800.
  const Case cases[] = {
      {"cash", "cash", "cash"},
      {"a\nb", "a\\x0Ab", "a\nb"},
      {"caf\xC3\xA9", "caf\\xC3\\xA9", "caf\xC3\xA9"},  // valid UTF-8 stays as it is in the report
      {"\xFF\xFE"
       "abc",
       "\\xFF\\xFEabc", "\\xFF\\xFEabc"},                      // no such bytes in UTF-8
      {"\xC3", "\\xC3", "\\xC3"},                              // cut short
      {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},                // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xF0\x9F\x98\x80", "\\xF0\\x9F\\x98\\x80", "\xF0\x9F\x98\x80"},
      {"back\\slash", "back\\\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.in), c.printable);
    EXPECT_EQ(validUtf8(c.in), c.utf8);
  }
}

TEST(SimReport, PressNamesThatAreNotUtf8AreEscapedInTheReport) {
  testsupport::TempFolder tmp;
  const std::string path = tmp / "script.txt";
  {
    // The inner block closes the stream, so the script is on disk before runSim reads it.
    std::ofstream out(path, std::ios::binary);
    out << "5 press \xFF\xFE"
        << "abc\n";
  }
  SimOptions o;
  o.level = 1;
  o.frames = 10;
  o.store = ":memory:";
  o.log = true;
  o.input = path;
  std::ostringstream out, err;
  ASSERT_EQ(runSim(o, out, err), 0) << err.str();
  // The parser rejects text that is not valid UTF-8, so a raw FF in the report would already fail
  // here.
  const auto report = nlohmann::json::parse(out.str());
  // The flag is needed because the loop checks nothing when no event matches.
  bool found = false;
  for (const auto& e : report["events"])
    if (e["event"] == "press failed") {
      EXPECT_EQ(e["press"], "\\xFF\\xFEabc");
      found = true;
    }
  EXPECT_TRUE(found) << report["events"].dump();
  bool logged = false;
  // rfind with position 0 can match at the start only, which makes it a prefix test.
  for (const auto& l : report["log"])
    if (l["text"].get<std::string>().rfind("press \\xFF\\xFEabc failed", 0) == 0) logged = true;
  EXPECT_TRUE(logged) << report["log"].dump();
}

}  // namespace
}  // namespace crowdrun
