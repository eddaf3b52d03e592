// data files: JSON text within a nesting limit, and values read with "file: field: reason"
#include "scenes/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "scenes/game_data.h"

namespace crowdrun::data {

namespace {

// Checks how deeply a file nests before it is turned into a document, without recursion: a
// file of arrays nested thousands deep is refused here, naming where it goes too deep.
class DepthScan : public nlohmann::json_sax<json> {
 public:
  // Reading goes in two passes: DepthScan follows the parser's events and stops at the first array
  // or object past the limit, then json::parse builds the document. Reader turns single values of
  // it into C++ types, testing the JSON type before each get, because get throws on a mismatch.
  // Faults go through Reader::fail, whose false result travels up through the callers while the
  // shared `error` string keeps the first message.
  explicit DepthScan(std::size_t limit) : limit_(limit) {}
  bool tooDeep() const { return tooDeep_; }
  const std::string& where() const { return where_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  // Kept in the innermost open object, replacing the key before it, so the path names the field
  // being read when the limit is hit.
  bool key(string_t& k) override {
    if (!path_.empty()) path_.back().key = k;
    return true;
  }
  // Stops the scan without a message; json::parse meets the same fault afterwards and reports it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // One array or object still open. An array uses `index`, the number of elements begun so far,
  // and an object uses `key`.
  struct Step {
    bool array;
    std::size_t index;
    std::string key;
  };
  bool value() {
    if (!path_.empty() && path_.back().array) ++path_.back().index;
    return true;
  }
  // The new container is itself an element of its parent, so it is counted there before being
  // pushed. With a limit of 64, the 65th open container is refused, and returning false ends the
  // parse.
  bool open(bool array) {
    value();
    if (path_.size() >= limit_) {
      tooDeep_ = true;
      // The first steps and the last: enough to find the place.
      bool cut = false;
      for (std::size_t i = 0; i < path_.size(); ++i) {
        // A path of 64 steps shows steps 0 to 3, then "...", then jumps to 62 and 63. Paths of six
        // steps or fewer are shown whole.
        if (i == 4 && path_.size() > 6) {
          where_ += "...";
          i = path_.size() - 2;
          cut = true;
        }
        const Step& st = path_[i];
        // The index has already been raised for the element being read, so one is taken off: the
        // first element shows as [0]. After a cut, the dot before a key is left out because "..."
        // already separates it.
        if (st.array)
          where_ += "[" + std::to_string(st.index - 1) + "]";
        else
          where_ += (where_.empty() || cut ? "" : ".") + st.key;
        cut = false;
      }
      if (where_.empty()) where_ = "(top level)";
      return false;
    }
    path_.push_back({array, 0, {}});
    return true;
  }
  bool close() {
    if (!path_.empty()) path_.pop_back();
    return true;
  }

  std::size_t limit_;
  bool tooDeep_ = false;
  std::string where_;
  std::vector<Step> path_;
};

}  // namespace

// The cut keeps 37 characters and adds three dots, so the result is never longer than 40.
std::string describe(const json& v) {
  std::string s = v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

bool parseJson(const std::string& path, const std::string& text, json& doc, std::string& error) {
  DepthScan scan(kMaxDataDepth);
  // The result is ignored on purpose, as false can also mean malformed text, which is left to
  // json::parse. The last argument lets the scan pass over text after the top-level value;
  // json::parse refuses that too.
  json::sax_parse(text, &scan, nlohmann::detail::input_format_t::json, false);
  if (scan.tooDeep()) {
    error = path + ": " + scan.where() + ": nested deeper than " + std::to_string(kMaxDataDepth) +
            " arrays and objects (the limit)";
    return false;
  }
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // The message names the byte where reading stopped, or the number too big to hold (1e999).
    std::string what = e.what();
    // Drops the library's own prefix, "[json.exception...] ", and keeps the readable part after
    // it.
    if (const auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    error = path + ": not valid JSON (" + what + ")";
    return false;
  }
  // Valid JSON such as [1, 2] is refused here because onlyKeys asks for key names, which throws on
  // an array.
  if (!doc.is_object()) {
    error = path + ": the top level must be an object";
    return false;
  }
  return true;
}

// to_chars without a precision picks the shortest form that reads back the same, so 0.1f gives
// "0.1".
std::string floatText(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(f);
}

bool readText(const std::string& path, bool required, std::optional<std::string>& out, std::string& error) {
  std::error_code ec;
  // Tested before opening, since some platforms open a folder as a stream without complaint. It
  // fails even for an optional file; a path that does not exist passes on to the open below.
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (required) error = path + ": cannot be read";
    // A missing optional file counts as success and leaves `out` as it was, so the caller must
    // pass it in empty.
    return !required;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Returns false so that callers can report and leave in one statement. A message already in
// `error` is kept, so the string must be empty when reading starts.
bool Reader::fail(const std::string& where, const std::string& reason) {
  if (error.empty()) error = std::string(file) + ": " + where + ": " + reason;
  return false;
}

bool Reader::number(const json& v, const std::string& where, float& out) {
  if (!v.is_number()) return fail(where, "expected a number, got " + describe(v));
  const double d = v.get<double>();
  // The bound lies just under the largest float, about 3.4e38, so the cast below cannot overflow.
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return fail(where, "number out of range");
  out = static_cast<float>(d);
  return true;
}

// A number written as 3.0 is refused, since the parser stores it as floating point. The range is
// compared in 64 bits, before narrowing to int.
bool Reader::integer(const json& v, const std::string& where, int& out) {
  if (!v.is_number_integer()) return fail(where, "expected an integer, got " + describe(v));
  const auto i = v.get<std::int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
    return fail(where, "integer out of range");
  out = static_cast<int>(i);
  return true;
}

bool Reader::boolean(const json& v, const std::string& where, bool& out) {
  if (!v.is_boolean()) return fail(where, "expected true or false, got " + describe(v));
  out = v.get<bool>();
  return true;
}

bool Reader::text(const json& v, const std::string& where, std::string& out) {
  if (!v.is_string()) return fail(where, "expected a string, got " + describe(v));
  out = v.get<std::string>();
  return true;
}

// Accepts from `minN` to `n` numbers and writes only as many as were given, so `out` needs room
// for `n` and the rest keep the caller's values. Numbers before a bad one are already written when
// it fails.
bool Reader::vec(const json& v, const std::string& where, float* out, std::size_t n, std::size_t minN) {
  if (!v.is_array() || v.size() < minN || v.size() > n) {
    const std::string count = minN == n ? std::to_string(n) : std::to_string(minN) + " or " + std::to_string(n);
    return fail(where, "expected an array of " + count + " numbers, got " + describe(v));
  }
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!number(v[i], where + "[" + std::to_string(i) + "]", out[i])) return false;
  return true;
}

bool Reader::vec3(const json& v, const std::string& where, Vec3& out) {
  // Read into a local array first, so a fault halfway leaves `out` unchanged.
  float f[3] = {out.x, out.y, out.z};
  if (!vec(v, where, f, 3, 3)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

bool Reader::vec2(const json& v, const std::string& where, Vec2& out) {
  float f[2] = {out.x, out.y};
  if (!vec(v, where, f, 2, 2)) return false;
  out = {f[0], f[1]};
  return true;
}

bool Reader::colour(const json& v, const std::string& where, Colour& out) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      char* end = nullptr;
      const unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
      // The end pointer reaches the terminator only when the whole text was taken as a number.
      // "#ff8000" gives 255, 128 and 0, so about (1, 0.5, 0) with alpha 1; with eight digits each
      // channel sits 8 bits higher to make room for alpha.
      if (end && *end == '\0') {
        if (s.size() == 7)
          out = {((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f, 1.0f};
        else
          out = {((n >> 24) & 255) / 255.0f, ((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f};
        return true;
      }
    }
    return fail(where, "expected a colour (#rrggbb, #rrggbbaa or [r, g, b(, a)]), got " + describe(v));
  }
  // Alpha starts at 1 because a three-number array leaves it untouched.
  float f[4] = {0, 0, 0, 1};
  if (!vec(v, where, f, 4, 3)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

bool Reader::onlyKeys(const json& obj, const std::string& where, std::initializer_list<std::string_view> allowed) {
  return onlyKeys(obj, where, [allowed](std::string_view k) {
    for (auto a : allowed)
      if (a == k) return true;
    return false;
  });
}
bool Reader::onlyKeys(const json& obj, const std::string& where, const std::function<bool(std::string_view)>& known) {
  // Needs an object, so callers check that first. Keys are visited in the document's order and the
  // first unknown one ends the check.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (!k.empty() && k[0] == '_') continue;
    if (!known(k)) return fail(where + "." + k, "unknown field");
  }
  return true;
}
bool Reader::isObject(const json& v, const std::string& where) {
  if (!v.is_object()) return fail(where, "expected an object, got " + describe(v));
  return true;
}

}  // namespace crowdrun::data
