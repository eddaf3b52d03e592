// layout entries: where the copies of one layout entry go, for entries that place a row or a grid
// of the same thing ("row", "grid") and for the short "at" of a position
#include "scenes/layout_entries.h"

#include <cmath>
#include <cstdint>

namespace crowdrun {

using json = nlohmann::json;

namespace {

// An entry's placement becomes a list of positions: entryPlaces settles which fields are present,
// reads the starting point, then expands a row or grid from it. The helpers check one piece each
// and return false with the fault filled in, which ends the work at once. Fault places are
// relative to the entry, such as ".row.count", so the caller can put the entry's own name in
// front. Positions are added only after every check has passed, so a failed entry leaves the list
// empty.
std::string shown(const json& v) {
  std::string s = v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

bool fail(EntryFault& fault, std::string where, std::string reason) {
  fault = {std::move(where), std::move(reason)};
  return false;
}

// Takes exactly `n` numbers, and a bad element is named by its index, as in ".at[1]".
bool numbers(const json& v, std::size_t n, float* out, const std::string& where, EntryFault& fault) {
  if (!v.is_array() || v.size() != n)
    return fail(fault, where, "expected an array of " + std::to_string(n) + " numbers, got " + shown(v));
  for (std::size_t i = 0; i < n; ++i) {
    if (!v[i].is_number())
      return fail(fault, where + "[" + std::to_string(i) + "]", "expected a number, got " + shown(v[i]));
    const double d = v[i].get<double>();
    // The bound also keeps sums finite: 1000 copies a million apart end near 1e9, far within a
    // float's range.
    if (!std::isfinite(d) || std::fabs(d) > 1.0e6)
      return fail(fault, where + "[" + std::to_string(i) + "]", "number out of range");
    out[i] = static_cast<float>(d);
  }
  return true;
}

// Serves both "count" and "columns". The lower bound of 1 matters for columns, which the grid
// divides by.
bool count(const json& spec, const char* key, const std::string& where, std::size_t& out, EntryFault& fault) {
  auto c = spec.find(key);
  if (c == spec.end()) return fail(fault, where, std::string("missing \"") + key + "\"");
  if (!c->is_number_integer() || c->get<std::int64_t>() < 1 ||
      c->get<std::int64_t>() > static_cast<std::int64_t>(kMaxEntryCopies))
    return fail(fault, where + "." + key,
                "expected a whole number from 1 to " + std::to_string(kMaxEntryCopies) + ", got " + shown(*c));
  out = static_cast<std::size_t>(c->get<std::int64_t>());
  return true;
}

// Needs an object, which entryPlaces checks before calling it.
bool onlyKeys(const json& spec, const std::string& where, std::initializer_list<const char*> keys, EntryFault& fault) {
  for (auto it = spec.begin(); it != spec.end(); ++it) {
    if (!it.key().empty() && it.key()[0] == '_') continue;
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) return fail(fault, where + "." + it.key(), "unknown field");
  }
  return true;
}

}  // namespace

bool entryPlaces(const json& entry, std::vector<Vec3>& places, EntryFault& fault) {
  // Cleared first because the caller may reuse the vector for entry after entry.
  places.clear();
  if (!entry.is_object()) return true;  // the builder says what is wrong with it
  const auto at = entry.find("at");
  const auto position = entry.find("position");
  if (at != entry.end() && position != entry.end()) return fail(fault, ".at", "give \"at\" or \"position\", not both");
  const auto row = entry.find("row");
  const auto grid = entry.find("grid");
  if (row != entry.end() && grid != entry.end()) return fail(fault, ".grid", "give \"row\" or \"grid\", not both");

  const bool hasPlace = at != entry.end() || position != entry.end();
  Vec3 base{0.0f};
  if (hasPlace) {
    const bool isAt = at != entry.end();
    float f[3];
    // At most one of the two fields is present by now, so the choice also gives the right name for
    // a fault.
    if (!numbers(isAt ? *at : *position, 3, f, isAt ? ".at" : ".position", fault)) return false;
    base = {f[0], f[1], f[2]};
  }
  if (row == entry.end() && grid == entry.end()) {
    // An empty list together with true means "no position given", which differs from a fault.
    if (hasPlace) places.push_back(base);
    return true;
  }
  const bool isRow = row != entry.end();
  const json& spec = isRow ? *row : *grid;
  const std::string where = isRow ? ".row" : ".grid";
  if (!hasPlace) return fail(fault, where, "a row or grid starts at the entry's \"at\", which is missing");
  if (!spec.is_object()) return fail(fault, where, "expected an object, got " + shown(spec));
  std::size_t n = 0;
  if (isRow) {
    // {"count": 3, "step": [0, 0, 4]}: copies `step` apart, the first at "at".
    if (!onlyKeys(spec, where, {"count", "step"}, fault) || !count(spec, "count", where, n, fault)) return false;
    auto s = spec.find("step");
    if (s == spec.end()) return fail(fault, where, "missing \"step\"");
    float d[3];
    if (!numbers(*s, 3, d, where + ".step", fault)) return false;
    // Each place is worked out from the start and not from the copy before, so rounding does not
    // build up. From [1, 0, 10], three copies with step [0, 0, 4] stand at z 10, 14 and 18.
    for (std::size_t k = 0; k < n; ++k) places.push_back(base + static_cast<float>(k) * Vec3{d[0], d[1], d[2]});
    return true;
  }
  // {"count": 5, "columns": 3, "step": [1.2, 1.2]}: rows of `columns` across the track (x), one
  // row behind the other along it (z), filled row by row from "at".
  std::size_t columns = 0;
  if (!onlyKeys(spec, where, {"count", "columns", "step"}, fault) || !count(spec, "count", where, n, fault) ||
      !count(spec, "columns", where, columns, fault))
    return false;
  auto s = spec.find("step");
  if (s == spec.end()) return fail(fault, where, "missing \"step\"");
  // Two numbers only, for x and z; every copy keeps the height of the start.
  float d[2];
  if (!numbers(*s, 2, d, where + ".step", fault)) return false;
  // The remainder gives the column and the quotient the row. With 5 copies in 3 columns, k = 4
  // lands in column 1 of row 1, and the last row holds just two. More columns than copies simply
  // makes one short row.
  for (std::size_t k = 0; k < n; ++k)
    places.push_back(base + Vec3{static_cast<float>(k % columns) * d[0], 0.0f, static_cast<float>(k / columns) * d[1]});
  return true;
}

}  // namespace crowdrun
