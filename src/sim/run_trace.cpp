// run trace: every N frames, where the camera and each crowd member stand, for chasing a crowd fault
#include "sim/run_trace.h"

#include <cassert>
#include <cmath>

#include "platform/scene.h"
#include "session/text_escape.h"

namespace crowdrun {

using json = nlohmann::ordered_json;

namespace {

// Positions to the millimetre: enough to see a member drift, short enough to read.
double mm(double v) { return std::isfinite(v) ? std::round(v * 1000.0) / 1000.0 : 0.0; }

json point(const Vec3& p) { return json::array({mm(p.x), mm(p.y), mm(p.z)}); }

}  // namespace

RunTrace::RunTrace(std::int64_t every) : every_(every) {
  assert(every >= 1 && "a trace samples every 1 or more frames");
}

void RunTrace::afterFrame(const Scene& scene, std::uint64_t frame, double gameTime) {
  if (frame % static_cast<std::uint64_t>(every_) != 0) return;
  json sample;
  sample["frame"] = frame;
  sample["time"] = std::round(gameTime * 1e6) / 1e6;
  const GameObject* camera = scene.mainCamera();
  sample["camera"] = camera ? point(camera->position()) : json(nullptr);
  json members = json::array();
  if (const GameObject* crowd = scene.findWithTag("Player"))
    for (const GameObject* m : crowd->children()) {
      json j;
      j["name"] = validUtf8(m->name());
      j["active"] = m->activeInHierarchy();
      const Vec3 p = m->position();
      j["x"] = mm(p.x);
      j["z"] = mm(p.z);
      j["height"] = mm(p.y);
      j["tag"] = validUtf8(m->tag());
      json on = json::object();
      for (const auto& b : m->behaviours())
        if (b && !b->destroyed()) on[validUtf8(std::string(b->className()))] = b->enabled();
      j["behaviours"] = std::move(on);
      members.push_back(std::move(j));
    }
  sample["members"] = std::move(members);
  samples_.push_back(std::move(sample));
}

}  // namespace crowdrun
