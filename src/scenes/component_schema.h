// component schema: the components an object entry may hold, each read from a table of its fields
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "scenes/json_reader.h"

namespace crowdrun::data {

// What reading a component may look up beyond the entry: the scene (its materials) and the
// files whose "animators" presets an entry may name (its own file, then the game file).
struct ComponentReading {
  Reader& r;
  Scene& scene;
  const json* presets[2] = {nullptr, nullptr};
};

// True for a key that names a component ("renderer", "collider", ...).
bool isComponentKey(std::string_view key);

// Adds to `o` every component the entry holds, in a fixed order; the first fault ends it.
bool readComponents(ComponentReading& in, const json& entry, GameObject& o, const std::string& where);

// An entry's components read once, to be added to each copy of the entry as `readComponents`
// would add them, without reading the data again. What depends on the scene (its materials) is
// still looked at for each copy.
using ComponentStamp = std::function<bool(ComponentReading& in, GameObject& o)>;
// False when the entry has a fault: reading it with `readComponents` reports it. `models` is a
// scene nobody plays, being built, where components read by hand are read once onto a model.
bool prepareComponents(const json& entry, const std::string& where, const json* const presets[2], Scene& models,
                       std::vector<ComponentStamp>& out);

}  // namespace crowdrun::data
