// behaviours from data: a behaviour entry's class, switch and the fields its class binds
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "scenes/json_reader.h"

namespace crowdrun::data {

// An object reference read from a field, resolved once the objects it may name are built.
struct PendingRef {
  ObjectRef* single = nullptr;
  std::vector<ObjectRef>* list = nullptr;
  std::size_t index = 0;
  std::string name;
  std::string where;
};

// Attaches the behaviour an entry ({"type", "enabled", "fields"}) describes to `o`, its fields
// read through the class's own bindFields; the object names its fields hold land in `refs`.
bool readBehaviour(Reader& r, Scene& scene, std::vector<PendingRef>& refs, const json& entry, GameObject& o,
                   const std::string& where);

}  // namespace crowdrun::data
