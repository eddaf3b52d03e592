// particles: short-lived bits thrown out by the scene's particle systems, in their start colour
#include "desktop/particle_field.h"

#include <algorithm>
#include <cmath>

#include "core/tags.h"
#include "platform/scene.h"

namespace crowdrun {

namespace {

constexpr float kGravity = -6.0f;

bool pickupShape(const Renderer* r) { return r && (r->mesh == "coin" || r->mesh == "key"); }

}  // namespace

float Particle::drawnSize() const {
  const float left = std::clamp(1.0f - age / life, 0.0f, 1.0f);
  return size * std::sqrt(left);
}

void ParticleField::clear() {
  emitters_.clear();
  pickups_.clear();
  members_.clear();
  membersKnown_ = false;
  particles_.clear();
  candidates_.clear();
  candidatesOf_.clear();
}

void ParticleField::findCandidates(const Scene& scene) {
  if (candidatesOf_.same(scene)) return;
  candidatesOf_.take(scene);
  candidates_.clear();
  // Only the active: one shown later counts as a change, and so does one destroyed while shown.
  for (const auto& o : scene.objects())
    if (o->activeInHierarchy() && (o->get<ParticleSystem>() || pickupShape(o->get<Renderer>())))
      candidates_.push_back(o.get());
}

void ParticleField::burst(Vec3 at, Colour colour, float life, float scale) {
  for (int i = 0; i < kBurst && particles_.size() < kLimit; ++i) {
    Particle p;
    p.position = at;
    const float yaw = uniform(0.0f, 6.2831853f);
    const float up = uniform(0.15f, 1.0f);
    const float flat = std::sqrt(1.0f - up * up);
    p.velocity = Vec3{std::cos(yaw) * flat, up, std::sin(yaw) * flat} * uniform(2.0f, 5.5f) * scale;
    p.spinAxis = glm::normalize(Vec3{uniform(-1.0f, 1.0f), uniform(0.1f, 1.0f), uniform(-1.0f, 1.0f)});
    p.spin = uniform(-540.0f, 540.0f);
    const float shade = uniform(0.8f, 1.15f);
    p.colour = Colour{glm::clamp(Vec3(colour) * shade, Vec3{0.0f}, Vec3{1.0f}), colour.w};
    p.size = uniform(0.12f, 0.26f) * scale;
    p.life = life * uniform(0.6f, 1.0f);
    particles_.push_back(p);
  }
}

void ParticleField::update(const Scene& scene, float dt) {
  // One pass over both kinds.
  for (auto& [id, e] : emitters_) e.seen = false;
  for (auto& [id, p] : pickups_) p.seen = false;
  findCandidates(scene);
  for (const GameObject* o : candidates_) {
    if (!o->activeInHierarchy()) continue;
    if (const ParticleSystem* ps = o->get<ParticleSystem>(); ps && ps->playing) {
      const float life = std::clamp(ps->duration, 0.3f, 2.5f);
      const Vec3 s = glm::abs(o->lossyScale());
      const float scale = std::clamp(std::max({s.x, s.y, s.z}), 0.2f, 5.0f);
      auto [it, fresh] = emitters_.try_emplace(o->id());
      Emitter& e = it->second;
      e.seen = true;
      if (fresh) {
        burst(o->position(), ps->startColour, life, scale);
      } else if (e.sinceBurst += dt; e.sinceBurst >= std::max(ps->duration, 0.1f)) {
        e.sinceBurst = 0.0;
        burst(o->position(), ps->startColour, life, scale);
      }
    }
    // A coin or key picked up goes with a small sparkle where it was. A pick-up is touched (it,
    // or the object it is the model of, has a collider); the prize coin of the win scene is not.
    const Renderer* r = o->get<Renderer>();
    if (!r || !r->enabled || !pickupShape(r)) continue;
    const GameObject* touched = o->colliders().empty() ? o->parent() : o;
    if (!touched || touched->colliders().empty()) continue;
    Pickup& p = pickups_[o->id()];
    p.seen = true;
    p.position = o->position();
    p.colour = (r->material.empty() ? Colour{1.0f} : scene.materialColour(r->material)) * r->tint;
  }
  // A system that stopped or went away starts with a fresh burst when it plays again.
  std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });

  // A member who joins the crowd arrives with a pop of its colour (those it starts with do not).
  if (const GameObject* crowd = scene.findWithTag(tags::Player)) {
    present_.clear();
    for (const GameObject* m : crowd->children())
      if (m->activeInHierarchy()) present_.push_back(m->id());
    std::sort(present_.begin(), present_.end());
    for (const GameObject* m : crowd->children()) {
      if (!membersKnown_ || !m->activeInHierarchy()) continue;
      const Renderer* r = m->get<Renderer>();
      if (r && !std::binary_search(members_.begin(), members_.end(), m->id()))
        burst(m->position(), (r->material.empty() ? Colour{1.0f} : scene.materialColour(r->material)) * r->tint, 0.5f,
              0.35f);
    }
    members_.swap(present_);
    membersKnown_ = true;
  }

  std::erase_if(pickups_, [this](const auto& kv) {
    if (kv.second.seen) return false;
    burst(kv.second.position, kv.second.colour, 0.6f, 0.45f);
    return true;
  });

  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y += kGravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace crowdrun
