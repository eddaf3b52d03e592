// component models: animation parameters, audio sources, camera projections
#include "platform/components.h"

#include <cmath>

#include "platform/scene.h"
#include "platform/services.h"

namespace crowdrun {

// Looks up animator parameters by name, switches clips, passes sounds to the audio output and
// converts between screen and world points. Animator access by name goes through find and checks
// the kind, so a wrong name or kind changes nothing, and declare keeps the first kind given to a
// name. Sounds go out through the output the scene set and are reported through the owner's
// context.
void Animator::declare(std::string name, Kind kind) {
  if (find(name)) return;
  params.push_back({std::move(name), kind});
}

// The index stays right when more parameters are declared, since declare only appends.
Animator::Handle Animator::handle(std::string_view name) const {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return {static_cast<int>(i)};
  return {};
}

Animator::Param* Animator::find(std::string_view name) {
  for (auto& p : params)
    if (p.name == name) return &p;
  return nullptr;
}
const Animator::Param* Animator::find(std::string_view name) const {
  for (const auto& p : params)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::setBool(std::string_view name, bool v) {
  if (Param* p = find(name); p && p->kind == Kind::Bool) p->b = v;
}
void Animator::setFloat(std::string_view name, float v) {
  if (Param* p = find(name); p && p->kind == Kind::Float) p->f = v;
}
void Animator::setInteger(std::string_view name, int v) {
  if (Param* p = find(name); p && p->kind == Kind::Int) p->i = v;
}
bool Animator::getBool(std::string_view name) const {
  const Param* p = find(name);
  return p && p->kind == Kind::Bool && p->b;
}
float Animator::getFloat(std::string_view name) const {
  const Param* p = find(name);
  return p && p->kind == Kind::Float ? p->f : 0.0f;
}
int Animator::getInteger(std::string_view name) const {
  const Param* p = find(name);
  return p && p->kind == Kind::Int ? p->i : 0;
}

// The fade time is ignored: a known clip becomes the current one at once and is counted, even if
// it was already playing.
void LegacyAnimation::crossFade(std::string_view clip, float) {
  for (const auto& c : clips)
    if (c == clip) {
      playing = c;
      ++crossFades;
      return;
    }
}

namespace {

// A sound the game plays goes into the run's events, with the object whose source plays it.
void recordSound(const AudioSource& source, const std::string& clip, bool loop) {
  if (!source.owner) return;
  Context& ctx = source.owner->scene().ctx();
  if (ctx.services.events)
    ctx.events().record("sound played", {{"clip", clip}, {"loop", loop}, {"object", source.owner->name()}});
}

}  // namespace

void AudioSource::play() {
  // Set even without an output or a clip, so the flag tells that play was asked for, not that a
  // sound is heard.
  playing = true;
  if (out && !clip.empty()) {
    out->play(id, clip, loop);
    recordSound(*this, clip, loop);
  }
}
void AudioSource::playOnce(const std::string& oneShot) {
  if (out && !oneShot.empty()) {
    out->playOnce(id, oneShot);
    recordSound(*this, oneShot, false);
  }
}
void AudioSource::stop() {
  playing = false;
  if (out) out->stop(id);
}

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
}

Vec3 Camera::screenToWorld(Vec3 screen, Vec2 screenSize) const {
  const float aspect = screenSize.x / screenSize.y;
  // Half the view height at distance 1. At 60 degrees t is about 0.577, so on a 720 by 1280 screen
  // the point (360, 1280) at z = 10 lies 5.77 above the view axis.
  const float t = std::tan(fieldOfView * 0.5f * kDeg);
  const float nx = 2.0f * screen.x / screenSize.x - 1.0f;
  const float ny = 2.0f * screen.y / screenSize.y - 1.0f;
  const Vec3 local{nx * t * aspect * screen.z, ny * t * screen.z, screen.z};
  return owner->position() + owner->rotation() * local;
}

Vec3 Camera::worldToScreen(Vec3 world, Vec2 screenSize) const {
  const Vec3 local = glm::inverse(owner->rotation()) * (world - owner->position());
  const float aspect = screenSize.x / screenSize.y;
  const float t = std::tan(fieldOfView * 0.5f * kDeg);
  // A point level with the camera has no screen position, and its depth cannot be divided by.
  // Points behind the camera pass this test, so callers must tell them by a negative z.
  if (std::fabs(local.z) < 1e-6f) return {0.0f, 0.0f, local.z};
  const float nx = local.x / (local.z * t * aspect);
  const float ny = local.y / (local.z * t);
  return {(nx + 1.0f) * 0.5f * screenSize.x, (ny + 1.0f) * 0.5f * screenSize.y, local.z};
}

}  // namespace crowdrun
