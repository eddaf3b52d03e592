// rigid-body physics: bodies, triggers, contact reports and ray queries
#pragma once

// The world advances only through step(); the engine calls it once per fixed tick.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

namespace crowdrun {

enum class ShapeKind { Box, Sphere, Capsule };

struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 halfExtents{0.5f};  // box
  float radius = 0.5f;          // sphere, capsule
  float height = 2.0f;          // capsule: total height along local y, caps included (>= 2 * radius)
  glm::vec3 centre{0.0f};       // offset of the shape in the body's local frame

  friend bool operator==(const ShapeDesc&, const ShapeDesc&) = default;
};

enum class BodyKind { Static, Kinematic, Dynamic };

struct BodyDesc {
  ShapeDesc shape;
  BodyKind kind = BodyKind::Static;
  bool trigger = false;  // a volume with no contact response; reports enter/stay/exit
  float mass = 1.0f;     // dynamic bodies, and kinematic ones that may later turn dynamic
  bool gravity = true;
  float friction = 0.5f, restitution = 0.0f, linearDamping = 0.0f, angularDamping = 0.05f;
  bool freezeRotation = false;  // dynamic body that never turns (characters)

  friend bool operator==(const BodyDesc&, const BodyDesc&) = default;
};

using BodyId = std::uint32_t;  // 0 is never a valid body; ids are never reused within a world

enum class ContactPhase { Enter, Stay, Exit };

struct ContactEvent {
  BodyId a = 0, b = 0;  // a < b
  ContactPhase phase = ContactPhase::Enter;
  bool trigger = false;    // true when either body is a trigger
  glm::vec3 normal{0.0f};  // solid contacts: unit normal pointing from b towards a; zero for triggers and exits
  glm::vec3 point{0.0f};   // a contact point in world space (solids); zero otherwise

  friend bool operator==(const ContactEvent&, const ContactEvent&) = default;
};

enum class ForceMode {
  Force,          // mass * distance / time^2, spread over the next step
  Impulse,        // mass * distance / time, applied at once
  Acceleration,   // distance / time^2 regardless of mass, over the next step
  VelocityChange  // distance / time regardless of mass, at once
};

struct RayHit {
  BodyId body = 0;
  glm::vec3 point{0.0f}, normal{0.0f};
  float distance = 0.0f;
};

// How the world answers contacts. On the fast path, bodies the game moves only by setting their
// position (static and kinematic bodies, and dynamic ones at rest on the ground or without
// gravity) meet through the world's own grid and exact shape tests; dynamic bodies in motion
// (given a force, an impulse or a velocity, falling, jumping, pushed) go through the full
// solver, and come back once they rest. The reports are the same either way.
struct PhysicsOptions {
  bool fastPath = true;

  // The default, unless the environment variable CROWDRUN_PHYSICS is "plain" (every body
  // through the full solver), for benchmarks and comparisons of the two.
  static PhysicsOptions fromEnvironment();
};

// Calls with an id that is not in the world are programmer mistakes and assert; were asserts
// compiled out, they would be ignored (getters return zero / identity).
class PhysicsWorld {
 public:
  PhysicsWorld();  // with PhysicsOptions::fromEnvironment()
  explicit PhysicsWorld(PhysicsOptions options);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  BodyId add(const BodyDesc& desc, glm::vec3 position, glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  void remove(BodyId id);  // pairs it was in end with Exit at the next step
  bool contains(BodyId id) const;
  std::size_t bodyCount() const;  // switched-off bodies included

  // A switched-off body leaves the simulation (its pairs end with Exit at the next step) and keeps
  // its state; switched back on, it starts new pairs.
  void setEnabled(BodyId id, bool enabled);
  bool enabled(BodyId id) const;

  // A new shape, kind or material for an existing body. The id stays and so do its pairs: an
  // overlap that goes on through the rebuild is reported Stay, one that ends is an Exit.
  void rebuild(BodyId id, const BodyDesc& desc, glm::vec3 position,
               glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

  // Dynamic <-> kinematic, for bodies created dynamic or kinematic (not static bodies), triggers
  // included. Ongoing pairs go on (Stay); pairs the new kind does not report end (Exit).
  // Kinematic bodies move only through setTransform; forces and velocities on them are ignored.
  void setKinematic(BodyId id, bool kinematic);
  bool kinematic(BodyId id) const;
  BodyKind kind(BodyId id) const;  // the current kind, after any setKinematic
  BodyDesc desc(BodyId id) const;  // as added or rebuilt, with `kind` the current kind
  bool trigger(BodyId id) const;

  // Teleport, for every kind: no velocity is inferred from the jump.
  void setTransform(BodyId id, glm::vec3 position, glm::quat rotation);
  glm::vec3 position(BodyId id) const;
  glm::quat rotation(BodyId id) const;

  glm::vec3 velocity(BodyId id) const;
  void setVelocity(BodyId id, glm::vec3 velocity);
  glm::vec3 angularVelocity(BodyId id) const;
  void setAngularVelocity(BodyId id, glm::vec3 velocity);

  // Through the body's centre; only dynamic bodies react. Force and Acceleration last one step.
  void addForce(BodyId id, glm::vec3 worldVector, ForceMode mode = ForceMode::Force);
  void addRelativeForce(BodyId id, glm::vec3 localVector,
                        ForceMode mode = ForceMode::Force);  // along the body's own axes

  void setGravity(glm::vec3 gravity);  // default (0, -9.81, 0)
  glm::vec3 gravity() const;

  void step(float dt);                              // exactly one fixed step
  const std::vector<ContactEvent>& events() const;  // the reports of the last step, sorted by (a, b)
  // The bodies the last step may have moved (the dynamic bodies it simulated), in no particular
  // order; every other body is where it was last put.
  const std::vector<BodyId>& moved() const;

  PhysicsOptions options() const;
  // Dynamic bodies in the full solver right now (switched-off ones not counted).
  std::size_t solvedBodyCount() const;

  // The nearest enabled, non-trigger body along the ray; direction need not be normalised.
  std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, BodyId ignore = 0) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crowdrun
