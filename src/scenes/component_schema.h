// component schema: the components an object entry may hold, each read from a table of its fields
#pragma once

#include <string>
#include <string_view>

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

}  // namespace crowdrun::data
