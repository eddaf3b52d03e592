// data files: reading JSON text within a nesting limit, and reading its values with messages
// of the form "file: field: reason"
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace crowdrun::data {

using json = nlohmann::json;

// A value as it reads in a message, cut short when long.
std::string describe(const json& v);
// The shortest text that reads back as the same float.
std::string floatText(float f);

// Reads a file's text; a missing file is an error only when `required` (else `out` stays empty).
bool readText(const std::string& path, bool required, std::optional<std::string>& out, std::string& error);
// Parses one file's text into `doc` (an object at its top level), refusing nesting deeper than
// kMaxDataDepth before the document is built.
bool parseJson(const std::string& path, const std::string& text, json& doc, std::string& error);

// Reads values of one file; the first fault found is the one `error` keeps.
struct Reader {
  std::string& error;
  std::string_view file;  // the caller's, which outlives the reader

  bool fail(const std::string& where, const std::string& reason);
  bool number(const json& v, const std::string& where, float& out);
  bool integer(const json& v, const std::string& where, int& out);
  bool boolean(const json& v, const std::string& where, bool& out);
  bool text(const json& v, const std::string& where, std::string& out);
  bool vec(const json& v, const std::string& where, float* out, std::size_t n, std::size_t minN);
  bool vec3(const json& v, const std::string& where, Vec3& out);
  bool vec2(const json& v, const std::string& where, Vec2& out);
  bool colour(const json& v, const std::string& where, Colour& out);
  // Checks that an object has only the keys listed (keys starting with '_' are comments).
  bool onlyKeys(const json& obj, const std::string& where, std::initializer_list<std::string_view> allowed);
  bool onlyKeys(const json& obj, const std::string& where, const std::function<bool(std::string_view)>& known);
  bool isObject(const json& v, const std::string& where);
};

}  // namespace crowdrun::data
