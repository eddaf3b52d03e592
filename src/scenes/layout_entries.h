// layout entries: where the copies of one layout entry go, for entries that place a row or a grid
// of the same thing ("row", "grid") and for the short "at" of a position
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace crowdrun {

// The most copies one entry may make (the scene's own limit stops a layout of many such entries).
inline constexpr std::size_t kMaxEntryCopies = 1000;

// A fault in an entry: the place under the entry ("" for the entry itself, ".row.count", ...) and why.
struct EntryFault {
  std::string where;
  std::string reason;
};

// The positions of the copies an entry makes: one for a plain entry with "at" or "position", one
// per copy for "row" or "grid", none for an entry that gives no position at all (it keeps its
// template's or the default one). False with `fault` set when the entry's placement is wrong.
bool entryPlaces(const nlohmann::json& entry, std::vector<Vec3>& places, EntryFault& fault);

}  // namespace crowdrun
