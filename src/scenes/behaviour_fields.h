// behaviours from data: a behaviour entry's class, switch and the fields its class binds
#pragma once

#include <cstddef>
#include <functional>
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

// A behaviour entry read once, to be attached to each copy of its object as `readBehaviour` would
// attach it, with the values of its fields kept rather than read again. Whether a template or a
// material it names is in the scene is still looked at for each copy.
using BehaviourStamp = std::function<bool(Reader& r, Scene& scene, std::vector<PendingRef>& refs, GameObject& o)>;
// False when the entry has a fault: reading it with `readBehaviour` reports it.
bool prepareBehaviour(const json& entry, const std::string& where, BehaviourStamp& out);

}  // namespace crowdrun::data
