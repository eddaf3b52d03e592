// recording header: its "#:" lines written and read back
#include "session/recording_header.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "core/levels.h"
#include "session/text_escape.h"

namespace crowdrun {

namespace {

// Writes a session's starting conditions as lines marked "#:" and reads them back from a script's
// text. The mark begins with '#', so the input script parser drops these lines as comments and one
// file serves both readers. takeStore() fills the store list, toText() prints the fields, and
// parse() rebuilds them, picking out the marked lines wherever they stand. The first marked line
// has to be kFirst; the order of the rest is free.
constexpr std::string_view kMark = "#:";
constexpr std::string_view kFirst = "crowdrun recording 1";

// Gives the shortest text that from_chars reads back as the very same float, so 0.1f is written as
// 0.1 and a replay starts from equal values.
std::string floatText(float f) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(f);
}

template <class T>
bool number(const std::string& s, T& out) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// A path goes on one line as it is; one that would not read back so is left out.
bool writablePath(const std::string& p) { return p.find_first_of("\r\n") == std::string::npos; }

}  // namespace

void RecordingHeader::takeStore(const PreferenceStore& from, std::vector<std::string>* skipped) {
  store.clear();
  for (const StoreEntry& e : from.entries()) {
    // parse() ends a key at the first space, so a key containing one would come back cut short.
    // Keys refused here are reported in escaped form instead of stored.
    if (!isPrintableAsciiWord(e.key)) {
      if (skipped) skipped->push_back(printable(e.key));
      continue;
    }
    StoreSetting s;
    s.key = e.key;
    s.isFloat = e.isFloat;
    s.intValue = e.intValue;
    s.floatValue = e.floatValue;
    store.push_back(std::move(s));
  }
}

std::string RecordingHeader::toText() const {
  std::ostringstream out;
  out << kMark << ' ' << kFirst << '\n';
  out << kMark << " level " << level << '\n';
  out << kMark << " seed " << seed << '\n';
  out << kMark << " ads " << adsModeName(ads) << '\n';
  if (!dataDir.empty() && writablePath(dataDir)) out << kMark << " data " << dataDir << '\n';
  if (!levelsDir.empty() && writablePath(levelsDir)) out << kMark << " levels " << levelsDir << '\n';
  for (const StoreSetting& s : store) {
    if (s.isFloat)
      out << kMark << " float " << s.key << ' ' << floatText(s.floatValue) << '\n';
    else
      out << kMark << " int " << s.key << ' ' << s.intValue << '\n';
  }
  return out.str();
}

bool RecordingHeader::parse(const std::string& text, const std::string& name, RecordingHeader& out,
                            std::string& error) {
  // Fields whose lines are absent keep their defaults, such as seed 1, and nothing of an earlier
  // header survives.
  out = RecordingHeader{};
  std::istringstream in(text);
  int lineNo = 0;
  auto fail = [&](const std::string& reason) {
    error = name + ":" + std::to_string(lineNo) + ": " + printable(reason);
    return false;
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    // load() opens in binary mode, so a CRLF file can keep its '\r'; left in place, it would make
    // "level 3" fail the number check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(kMark, 0) != 0) continue;
    // The comparison adds 1 when a space follows the mark: "#: level 3" loses three characters and
    // "#:level 3" two, both leaving "level 3".
    const std::string body = line.substr(kMark.size() + (line.size() > kMark.size() && line[kMark.size()] == ' '));
    if (!out.present) {
      if (body != kFirst) return fail("expected '" + std::string(kFirst) + "' as the first header line");
      out.present = true;
      continue;
    }
    const auto space = body.find(' ');
    const std::string word = body.substr(0, space);
    // Only the first space splits the line, so a folder name with spaces stays whole in `rest`.
    const std::string rest = space == std::string::npos ? std::string() : body.substr(space + 1);
    if (word == "level") {
      if (!number(rest, out.level) || out.level < 0 || out.level > kLevelCount)
        return fail("level: expected 0 (the splash screen) to " + std::to_string(kLevelCount) + ", got '" + rest + "'");
    } else if (word == "seed") {
      if (!number(rest, out.seed)) return fail("seed: expected a whole number, got '" + rest + "'");
    } else if (word == "ads") {
      if (!parseAdsMode(rest, out.ads)) return fail("ads: expected watched, closed or none, got '" + rest + "'");
    } else if (word == "data" || word == "levels") {
      if (rest.empty()) return fail(word + ": expected a folder");
      (word == "data" ? out.dataDir : out.levelsDir) = rest;
    } else if (word == "int" || word == "float") {
      const auto gap = rest.find(' ');
      StoreSetting s;
      s.key = rest.substr(0, gap);
      // For "int levelNo 3", `rest` is "levelNo 3", giving the key levelNo and the value 3.
      // Without a second space the value is empty and number() refuses it.
      const std::string value = gap == std::string::npos ? std::string() : rest.substr(gap + 1);
      if (!isPrintableAsciiWord(s.key)) return fail(word + ": the key '" + s.key + "' is not a printable word");
      s.isFloat = word == "float";
      const bool ok = s.isFloat ? number(value, s.floatValue) : number(value, s.intValue);
      if (!ok) return fail(word + " " + s.key + ": '" + value + "' is not a" + (s.isFloat ? " float" : "n integer"));
      out.store.push_back(std::move(s));
    } else {
      return fail("unknown header line '" + word + "' (level, seed, ads, data, levels, int, float)");
    }
  }
  return true;
}

bool RecordingHeader::load(const std::string& path, RecordingHeader& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, out, error);
}

}  // namespace crowdrun
