// component schema: the components an object entry may hold, each read from a table of its fields
#include "scenes/component_schema.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "scenes/behaviour_registry.h"

namespace crowdrun::data {

namespace {

// ---- tables --------------------------------------------------------------------------------------
// What a field's value must keep besides its type.
enum class Limit : std::uint8_t {
  None,
  AboveZero,      // a number above 0
  KnownMaterial,  // a name in the scene's material table
};

// A field whose reading is not one of the plain types (a choice of names, a setter).
template <class C>
using ReadField = bool (*)(ComponentReading& in, const json& v, const std::string& where, C& c);

// One field of a component: its key in the data, the member it sets, and what it must keep.
template <class C>
struct FieldSpec {
  std::string_view key;
  // The alternative held here decides how the field is read: readValue picks a reader from the
  // member's type, and a function pointer is called instead. A new member type needs its own
  // branch in readValue, since what matches no branch there is treated as a list.
  std::variant<bool C::*, float C::*, std::string C::*, Vec2 C::*, Vec3 C::*, Colour C::*, std::vector<Vec3> C::*,
               std::vector<std::string> C::*, ReadField<C>>
      member;
  Limit limit = Limit::None;
  const char* items = nullptr;  // for a list: what its entries are, as its message names them
};

// The mode changes only on an exact match of one of the two names; other text fails with the value
// quoted in the message and leaves the canvas as it was.
bool canvasMode(ComponentReading& in, const json& v, const std::string& where, Canvas& c) {
  std::string m;
  if (!in.r.text(v, where, m)) return false;
  if (m == "overlay")
    c.mode = Canvas::Mode::ScreenOverlay;
  else if (m == "camera")
    c.mode = Canvas::Mode::CameraSpace;
  else
    return in.r.fail(where, "expected \"overlay\" or \"camera\", got " + describe(v));
  return true;
}

// The flag goes through a setter, which a member pointer can't express, so this field has a
// function of its own. It is read into a local first, so a value of the wrong type never reaches
// the setter.
bool kinematic(ComponentReading& in, const json& v, const std::string& where, RigidBody& c) {
  bool on = false;
  if (!in.r.boolean(v, where, on)) return false;
  c.setKinematic(on);
  return true;
}

// In these tables the row order is the order fields are read and checked. A limit is tested only
// when the entry sets the field, so a renderer entry without "material" isn't looked up in the
// material table.
constexpr FieldSpec<Renderer> kRenderer[] = {
    {"mesh", &Renderer::mesh},
    {"material", &Renderer::material, Limit::KnownMaterial},
    {"tint", &Renderer::tint},
    {"enabled", &Renderer::enabled},
};
constexpr FieldSpec<ParticleSystem> kParticles[] = {
    {"startColour", &ParticleSystem::startColour},
    {"playing", &ParticleSystem::playing},
    {"duration", &ParticleSystem::duration},
};
constexpr FieldSpec<Camera> kCamera[] = {
    {"enabled", &Camera::enabled}, {"background", &Camera::background}, {"fov", &Camera::fieldOfView},
    {"near", &Camera::nearClip},   {"far", &Camera::farClip},           {"depth", &Camera::depth},
};
// The last value completes the error message for a list field: here it reads "expected an array of
// points".
constexpr FieldSpec<LineRenderer> kLine[] = {
    {"points", &LineRenderer::points, Limit::None, "points"},
    {"colour", &LineRenderer::colour},
    {"width", &LineRenderer::width},
    {"enabled", &LineRenderer::enabled},
};
constexpr FieldSpec<LegacyAnimation> kLegacyAnimation[] = {
    {"clips", &LegacyAnimation::clips, Limit::None, "clip names"},
};
constexpr FieldSpec<AudioSource> kAudio[] = {
    {"clip", &AudioSource::clip},
    {"loop", &AudioSource::loop},
    {"volume", &AudioSource::volume},
};
constexpr FieldSpec<Widget> kWidget[] = {
    {"anchor", &Widget::anchor},
    {"size", &Widget::size},
    {"offset", &Widget::offset},
    {"background", &Widget::background},
};
constexpr FieldSpec<Text> kText[] = {
    {"text", &Text::text},
    {"size", &Text::fontSize},
    {"colour", &Text::colour},
};
constexpr FieldSpec<Slider> kSlider[] = {
    {"min", &Slider::minValue},
    {"max", &Slider::maxValue},
    {"value", &Slider::value},
    {"fill", &Slider::fill},
};
constexpr FieldSpec<Image> kImage[] = {
    {"picture", &Image::picture},
    {"colour", &Image::colour},
};
constexpr FieldSpec<Canvas> kCanvas[] = {
    {"mode", ReadField<Canvas>{canvasMode}},
};
// "mass" must be above 0 when given. "velocity" sets the starting velocity, and "kinematic" is the
// one row read by a function.
constexpr FieldSpec<RigidBody> kRigidBody[] = {
    {"mass", &RigidBody::mass, Limit::AboveZero},   {"gravity", &RigidBody::gravity},
    {"freezeRotation", &RigidBody::freezeRotation}, {"drag", &RigidBody::drag},
    {"angularDrag", &RigidBody::angularDrag},       {"kinematic", ReadField<RigidBody>{kinematic}},
    {"velocity", &RigidBody::startVelocity},
};

// ---- reading a table -----------------------------------------------------------------------------
// A field of a plain type (not one read by a function of its own).
template <class C>
bool readValue(Reader& r, const FieldSpec<C>& spec, const json& v, const std::string& w, C& c) {
  // The visitor is instantiated once for each alternative of the variant, so the type tests inside
  // are settled at compile time and each instance holds just the one reader that fits its member.
  return std::visit(
      [&](auto member) -> bool {
        using M = decltype(member);
        // A function pointer can't be applied to the component with .*, so this alternative needs
        // a branch of its own to compile. It returns false without a message; callers sort such
        // fields out before coming here.
        if constexpr (std::is_same_v<M, ReadField<C>>) {
          return false;
        } else {
          // A reference into the component itself: the readers below write straight onto the
          // member, with no temporary in between except for list entries.
          auto& out = c.*member;
          using T = std::remove_reference_t<decltype(out)>;
          if constexpr (std::is_same_v<T, bool>) {
            return r.boolean(v, w, out);
          } else if constexpr (std::is_same_v<T, float>) {
            return r.number(v, w, out);
          } else if constexpr (std::is_same_v<T, std::string>) {
            return r.text(v, w, out);
          } else if constexpr (std::is_same_v<T, Vec2>) {
            return r.vec2(v, w, out);
          } else if constexpr (std::is_same_v<T, Vec3>) {
            return r.vec3(v, w, out);
          } else if constexpr (std::is_same_v<T, Colour>) {
            return r.colour(v, w, out);
          } else {
            // A list of points or of names.
            if (!v.is_array()) return r.fail(w, std::string("expected an array of ") + spec.items);
            // Entries are appended in the data's order, and the first bad one ends the read with
            // the earlier ones already in the list.
            for (std::size_t i = 0; i < v.size(); ++i) {
              typename T::value_type item{};
              // The path names the entry at fault: with w "a.line.points", the third entry is
              // reported as "a.line.points[2]".
              const std::string wi = w + "[" + std::to_string(i) + "]";
              bool ok = false;
              if constexpr (std::is_same_v<T, std::vector<Vec3>>)
                ok = r.vec3(v[i], wi, item);
              else
                ok = r.text(v[i], wi, item);
              if (!ok) return false;
              out.push_back(item);
            }
            return true;
          }
        }
      },
      spec.member);
}

// The function alternative is tried first because readValue would answer false for it without
// saying why.
template <class C>
bool readField(ComponentReading& in, const FieldSpec<C>& spec, const json& v, const std::string& w, C& c) {
  if (auto read = std::get_if<ReadField<C>>(&spec.member)) return (*read)(in, v, w, c);
  return readValue(in.r, spec, v, w, c);
}

// Runs after the field has been read, since it tests the value now on the component. On a failure
// that value stays there, and the false result is what tells the caller to give up on the entry.
template <class C>
bool keepsLimit(ComponentReading& in, const FieldSpec<C>& spec, const std::string& w, const C& c) {
  switch (spec.limit) {
    case Limit::None: return true;
    case Limit::AboveZero:
      // Written as "not above 0" instead of "at most 0" so that a NaN fails too. For a member that
      // isn't a float, get_if gives null and the limit has no effect.
      if (auto m = std::get_if<float C::*>(&spec.member); m && !(c.**m > 0.0f)) return in.r.fail(w, "must be above 0");
      return true;
    case Limit::KnownMaterial:
      // The lookup uses the scene being read into, so the same material name can pass in one scene
      // and fail in another. That is why stamps repeat this check for each copy.
      if (auto m = std::get_if<std::string C::*>(&spec.member); m && !in.scene.hasMaterial(c.**m))
        return in.r.fail(w, "no material named \"" + c.**m + "\"");
      return true;
  }
  return true;
}

// The general way to attach a component. The table readers go through addTo and holds so that one
// template body serves the rigid body as well, which has its own calls for being added and
// fetched.
template <class C>
C& addTo(GameObject& o) {
  return o.add<C>();
}
template <>
RigidBody& addTo<RigidBody>(GameObject& o) {
  return o.addRigidBody();
}
template <class C>
bool holds(const GameObject& o) {
  return o.get<C>() != nullptr;
}
template <>
bool holds<RigidBody>(const GameObject& o) {
  return o.rigidBody() != nullptr;
}

// A component read from its table: only the table's keys, each read onto its member in the
// table's order.
template <class C, const auto& Fields>
bool tabled(ComponentReading& in, const json& v, GameObject& o, const std::string& w) {
  // Handed to onlyKeys so the table is the single list of accepted keys: adding a row is enough to
  // allow a new field.
  const auto known = [](std::string_view k) {
    for (const FieldSpec<C>& f : Fields)
      if (f.key == k) return true;
    return false;
  };
  // Both checks come before the component is added, so an entry that isn't an object or has a
  // stray key leaves the game object without it.
  if (!in.r.isObject(v, w) || !in.r.onlyKeys(v, w, known)) return false;
  C& c = addTo<C>(o);
  // The loop walks the table, not the entry, so fields are applied in the same order however the
  // data lists them.
  for (const FieldSpec<C>& spec : Fields) {
    auto f = v.find(std::string(spec.key));
    // A key the entry leaves out keeps whatever value the component already has.
    if (f == v.end()) continue;
    const std::string fw = w + "." + std::string(spec.key);
    if (!readField(in, spec, *f, fw, c) || !keepsLimit(in, spec, fw, c)) return false;
  }
  if constexpr (std::is_same_v<C, RigidBody>) in.scene.collidersChanged(o);  // the body's mass and flags are now known
  return true;
}

// The same read once: the values of the fields the entry sets, copied onto each new component in
// the table's order; a field read by a function of its own is read from the data each time.
template <class C, const auto& Fields>
bool preparedTabled(const json& v, const std::string& w, ComponentStamp& out) {
  // Messages go to this local string and are gone on return, so a faulty entry shows up to the
  // caller only as false.
  std::string error;
  Reader r{error, ""};
  const auto known = [](std::string_view k) {
    for (const FieldSpec<C>& f : Fields)
      if (f.key == k) return true;
    return false;
  };
  if (!r.isObject(v, w) || !r.onlyKeys(v, w, known)) return false;
  // The spec points into a constant table, which lives as long as the program. The value points
  // into the entry's json, which must stay alive and unmoved while the stamp is in use.
  struct Set {
    const FieldSpec<C>* spec;
    const json* value;
    std::string where;
  };
  std::vector<Set> sets;
  // Shared because the stamp is a std::function, whose target must be copyable: copies of the
  // stamp then use one model. The model is never attached to an object.
  auto proto = std::make_shared<C>();
  for (const FieldSpec<C>& spec : Fields) {
    auto f = v.find(spec.key);
    if (f == v.end()) continue;
    std::string fw = w + "." + std::string(spec.key);
    // Fields with a function of their own are only recorded here, not checked, so a bad canvas
    // mode comes to light when the stamp is applied, not while it is prepared.
    if (!std::holds_alternative<ReadField<C>>(spec.member)) {
      // Read onto a model component; a number above 0 is the data's own limit.
      if (!readValue(r, spec, *f, fw, *proto)) return false;
      // A mass of 0 is refused here, once for all copies. A material name can't be judged yet,
      // because no target scene is at hand; keepsLimit does that when the stamp runs.
      if (auto m = std::get_if<float C::*>(&spec.member); m && spec.limit == Limit::AboveZero && !((*proto).**m > 0.0f))
        return false;
    }
    // Only fields the entry sets are recorded, so a copy keeps its own defaults for the rest
    // instead of taking the model's.
    sets.push_back({&spec, &*f, std::move(fw)});
  }
  // The entry is captured by reference while its path is copied. The reference serves the fallback
  // to tabled, so the json has to outlive the stamp for that reason too.
  out = [proto, sets = std::move(sets), &v, w](ComponentReading& in, GameObject& o) -> bool {
    // On a template's copy that has one already, the entry's fields go onto it as read.
    if (holds<C>(o)) return tabled<C, Fields>(in, v, o, w);
    C& c = addTo<C>(o);
    for (const Set& s : sets) {
      // The same two cases as when reading: a function is run again on this copy's component,
      // while a plain member is assigned from the model, a list as a whole.
      const bool copied = std::visit(
          [&](auto member) -> bool {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, ReadField<C>>) {
              return member(in, *s.value, s.where, c);
            } else {
              c.*member = (*proto).*member;
              return true;
            }
          },
          s.spec->member);
      // The values were parsed earlier, but this scene may lack the material, so the limit is
      // tested against `in.scene` for each copy.
      if (!copied || !keepsLimit(in, *s.spec, s.where, c)) return false;
    }
    // Placed after the loop so the scene is told once, with the mass and flags of this copy
    // already set, just as in tabled.
    if constexpr (std::is_same_v<C, RigidBody>) in.scene.collidersChanged(o);
    return true;
  };
  return true;
}

// ---- components read by hand -------------------------------------------------------------------
// A named parameter set or one written out, a button's calls checked against the classes' own
// operations, and colliders whose sizes depend on their shape.

bool animator(ComponentReading& in, const json& v, GameObject& o, const std::string& w) {
  // Points at the parameter set to read: the entry itself when it is written out, or the preset
  // once a name has been found.
  const json* desc = &v;
  if (v.is_string()) {
    // A named parameter set from the file's "animators", else from the game file's.
    const std::string name = v.get<std::string>();
    // Null now means "not found yet", which the check after the loop relies on.
    desc = nullptr;
    // The first document with the name wins, so a set in an earlier one hides a set of the same
    // name in a later one. A null document, or one whose "animators" is absent or not an object,
    // is passed over without a message.
    for (const json* doc : in.presets) {
      if (!doc) continue;
      auto sets = doc->find("animators");
      if (sets != doc->end() && sets->is_object() && sets->contains(name)) {
        desc = &(*sets)[name];
        break;
      }
    }
    if (!desc) return in.r.fail(w, "no animator preset named \"" + name + "\"");
  }
  // The path stays that of the object's entry even when the set came from a preset, so a fault
  // inside a preset is reported at the object that uses it.
  if (!in.r.isObject(*desc, w) || !in.r.onlyKeys(*desc, w, {"bool", "float", "int"})) return false;
  Animator& a = o.add<Animator>();
  // Fixes the order of declaration: bools, then floats, then ints, whatever order the data has
  // them in. {"int": ["n"], "bool": ["b"]} declares b before n.
  const std::pair<const char*, Animator::Kind> kinds[] = {
      {"bool", Animator::Kind::Bool}, {"float", Animator::Kind::Float}, {"int", Animator::Kind::Int}};
  for (const auto& [key, kind] : kinds) {
    auto f = desc->find(key);
    if (f == desc->end()) continue;
    if (!f->is_array()) return in.r.fail(w + "." + key, "expected an array of parameter names");
    for (std::size_t i = 0; i < f->size(); ++i) {
      std::string n;
      if (!in.r.text((*f)[i], w + "." + key + "[" + std::to_string(i) + "]", n)) return false;
      a.declare(n, kind);
    }
  }
  return true;
}

// Checks each call against the classes the game registers while the scene is being read, so a
// misspelt class or operation fails there and not when the button is pressed.
bool button(ComponentReading& in, const json& v, GameObject& o, const std::string& w) {
  if (!in.r.isObject(v, w) || !in.r.onlyKeys(v, w, {"call", "target", "argument", "label", "interactable"}))
    return false;
  Button& b = o.add<Button>();
  auto call = v.find("call");
  if (call == v.end()) return in.r.fail(w, "missing \"call\" (Class.operation)");
  // One call, or a list of them made in order.
  std::vector<std::string> calls;
  if (call->is_array()) {
    if (call->empty()) return in.r.fail(w + ".call", "expected at least one Class.operation");
    for (std::size_t i = 0; i < call->size(); ++i) {
      std::string c;
      if (!in.r.text((*call)[i], w + ".call[" + std::to_string(i) + "]", c)) return false;
      calls.push_back(c);
    }
  } else {
    std::string c;
    if (!in.r.text(*call, w + ".call", c)) return false;
    calls.push_back(c);
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Rebuilds the path in the form the data used: "call[1]" for the second of a list, plain
    // "call" for a single text.
    const std::string where = call->is_array() ? w + ".call[" + std::to_string(i) + "]" : w + ".call";
    // Splits at the first dot, so "A.b" gives class "A" and operation "b", and "A.b.c" gives
    // operation "b.c". Text without a dot is refused.
    const auto dot = calls[i].find('.');
    if (dot == std::string::npos) return in.r.fail(where, "expected Class.operation, got \"" + calls[i] + "\"");
    const std::string cls = calls[i].substr(0, dot);
    const std::string op = calls[i].substr(dot + 1);
    // "object" isn't looked up in the registry: its two operations act on the object named by
    // "target", which must be present. A button has one target, shared by all its calls. The
    // target's text is read further down.
    if (cls == "object") {
      if (op != "show" && op != "hide") return in.r.fail(where, "object has no operation \"" + op + "\" (show, hide)");
      if (!v.contains("target")) return in.r.fail(w, "object." + op + " needs a \"target\" object");
      continue;
    }
    // Operations are listed by an instance, so a throwaway one is made on the heap, without a
    // scene's pools. The table is declared after it and therefore destroyed before it.
    auto probe = BehaviourRegistry::game().make(cls);
    if (!probe) return in.r.fail(where, "no behaviour class named \"" + cls + "\"");
    OperationTable table;
    probe->bindOperations(table);
    if (!table.find(op)) return in.r.fail(where, cls + " has no operation \"" + op + "\"");
  }
  // At least one call is certain here, as an empty list was refused above, so front() and begin()
  // + 1 are valid. ["A.x", "B.y"] gives operation "A.x" and alsoCalls {"B.y"}.
  b.operation = calls.front();
  b.alsoCalls.assign(calls.begin() + 1, calls.end());
  if (auto f = v.find("target"); f != v.end() && !in.r.text(*f, w + ".target", b.target)) return false;
  if (auto f = v.find("argument"); f != v.end()) {
    // The button keeps its argument as text, so a whole number is converted: 5 becomes "5".
    // Anything else, a fraction such as 2.5 included, goes to the text reader.
    if (f->is_number_integer())
      b.argument = std::to_string(f->get<std::int64_t>());
    else if (!in.r.text(*f, w + ".argument", b.argument))
      return false;
  }
  if (auto f = v.find("label"); f != v.end() && !in.r.text(*f, w + ".label", b.label)) return false;
  if (auto f = v.find("interactable"); f != v.end() && !in.r.boolean(*f, w + ".interactable", b.interactable))
    return false;
  return true;
}

// Reads and checks the whole entry into locals before touching the object, so a faulty entry adds
// no collider. A missing shape means a box.
bool collider(ComponentReading& in, const json& v, GameObject& o, const std::string& w) {
  if (!in.r.isObject(v, w) ||
      !in.r.onlyKeys(v, w, {"shape", "size", "radius", "height", "center", "trigger", "enabled", "friction"}))
    return false;
  ShapeDesc s;
  std::string shape = "box";
  if (auto f = v.find("shape"); f != v.end() && !in.r.text(*f, w + ".shape", shape)) return false;
  if (shape == "box")
    s.kind = ShapeKind::Box;
  else if (shape == "sphere")
    s.kind = ShapeKind::Sphere;
  else if (shape == "capsule")
    s.kind = ShapeKind::Capsule;
  else
    return in.r.fail(w + ".shape", "expected \"box\", \"sphere\" or \"capsule\", got \"" + shape + "\"");
  Vec3 size{1.0f};
  if (auto f = v.find("size"); f != v.end() && !in.r.vec3(*f, w + ".size", size)) return false;
  // The data gives full sizes and the shape stores halves: (2, 1, 4) becomes (1, 0.5, 2), and the
  // default size of 1 gives 0.5 on each axis.
  s.halfExtents = size * 0.5f;
  if (auto f = v.find("radius"); f != v.end() && !in.r.number(*f, w + ".radius", s.radius)) return false;
  if (auto f = v.find("height"); f != v.end() && !in.r.number(*f, w + ".height", s.height)) return false;
  if (auto f = v.find("center"); f != v.end() && !in.r.vec3(*f, w + ".center", s.centre)) return false;
  // All the sizes are tested whatever the shape, so a sphere with a "size" of 0 on one axis is
  // refused although it is the radius that describes it.
  if (s.halfExtents.x <= 0 || s.halfExtents.y <= 0 || s.halfExtents.z <= 0 || s.radius <= 0 || s.height <= 0)
    return in.r.fail(w, "sizes must be above 0");
  // With a radius of 0.5 the caps alone take up 1.0: a height of 1.0 passes, with no straight part
  // between them, and 0.9 fails.
  if (s.kind == ShapeKind::Capsule && s.height < 2.0f * s.radius)
    return in.r.fail(w + ".height", "a capsule's height (" + floatText(s.height) +
                                        ") counts both caps, so it must be at least twice its radius (" +
                                        floatText(s.radius) + ")");
  bool trigger = false, enabled = true;
  float friction = 0.5f;
  if (auto f = v.find("trigger"); f != v.end() && !in.r.boolean(*f, w + ".trigger", trigger)) return false;
  if (auto f = v.find("enabled"); f != v.end() && !in.r.boolean(*f, w + ".enabled", enabled)) return false;
  if (auto f = v.find("friction"); f != v.end() && !in.r.number(*f, w + ".friction", friction)) return false;
  // addCollider takes only the shape and the trigger flag, so friction and the enabled state are
  // set afterwards on the last collider, the one just added.
  o.addCollider(s, trigger);
  o.colliders().back().friction = friction;
  if (!enabled) o.setColliderEnabled(o.colliders().size() - 1, false);
  return true;
}

// Stops at the first bad entry, and the colliders before it stay on the object.
bool colliders(ComponentReading& in, const json& v, GameObject& o, const std::string& w) {
  if (!v.is_array()) return in.r.fail(w, "expected an array of colliders");
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!collider(in, v[i], o, w + "[" + std::to_string(i) + "]")) return false;
  return true;
}

// Read once by hand onto a model object, then copied: an animator's parameters, a button's calls.
template <class C>
bool preparedCopy(ComponentReading& models,
                  bool (*read)(ComponentReading&, const json&, GameObject&, const std::string&), const json& v,
                  const std::string& w, ComponentStamp& out) {
  // The entry is read in full onto an object of the model scene, so a named preset is looked up
  // and a button's calls are checked once instead of for each copy.
  GameObject& model = models.scene.create("model");
  if (!read(models, v, model, w)) return false;
  auto proto = std::make_shared<const C>(*model.get<C>());
  // Keeps the copied component plus what the fallback needs: the reader function, the path, and a
  // reference to the json, which must outlive the stamp.
  out = [proto, read, &v, w](ComponentReading& in, GameObject& o) -> bool {
    // On a template's copy that has one already, the entry's settings go onto it as read.
    if (holds<C>(o)) return read(in, v, o, w);
    C& c = o.add<C>();
    // Assigning the model overwrites every member, the owner too, which would leave this component
    // pointing at the model object. The right owner is saved first and put back after.
    GameObject* owner = c.owner;
    c = *proto;
    c.owner = owner;
    return true;
  };
  return true;
}

// Colliders read once onto a model object, then added the way the reader adds them.
bool preparedColliders(ComponentReading& models,
                       bool (*read)(ComponentReading&, const json&, GameObject&, const std::string&), const json& v,
                       const std::string& w, ComponentStamp& out) {
  GameObject& model = models.scene.create("model");
  if (!read(models, v, model, w)) return false;
  // The colliders are captured by value, so this stamp needs neither the json nor the model object
  // later on. There is no test for existing colliders because each one is added beside those
  // already there.
  out = [made = model.colliders()](ComponentReading&, GameObject& o) -> bool {
    // Repeats the steps of the reader in the same order, one collider at a time, since friction
    // and the enabled flag are set on the last one added.
    for (const Collider& c : made) {
      o.addCollider(c.shape, c.trigger);
      o.colliders().back().friction = c.friction;
      if (!c.enabled) o.setColliderEnabled(o.colliders().size() - 1, false);
    }
    return true;
  };
  return true;
}

// ---- the components, in the order an entry's are read ------------------------------------------
using ReadComponent = bool (*)(ComponentReading& in, const json& v, GameObject& o, const std::string& where);
// One row ties a key to its two paths: reading straight onto an object, or preparing a stamp for
// many copies. The two must give a copy the same component, so a change to one usually needs the
// other changed as well.
struct ComponentKind {
  std::string_view key;
  ReadComponent read;
  // Reads it once for copies (`in` reads onto the model scene).
  bool (*prepare)(ComponentReading& in, ReadComponent read, const json& v, const std::string& where,
                  ComponentStamp& out);
};
// Fits preparedTabled to the signature of `prepare`. It ignores the model scene and the read
// function, because a table's values are read onto a bare component instead.
template <class C, const auto& Fields>
bool prepareTable(ComponentReading&, ReadComponent, const json& v, const std::string& w, ComponentStamp& out) {
  return preparedTabled<C, Fields>(v, w, out);
}
// The row order is the order of reading, whatever the entry's own order. The rigid body comes
// last, so the object's colliders from the same entry are in place when collidersChanged is
// called. Both collider keys may appear together; "collider" is then added first.
constexpr ComponentKind kComponents[] = {
    {"renderer", tabled<Renderer, kRenderer>, prepareTable<Renderer, kRenderer>},
    {"particles", tabled<ParticleSystem, kParticles>, prepareTable<ParticleSystem, kParticles>},
    {"camera", tabled<Camera, kCamera>, prepareTable<Camera, kCamera>},
    {"line", tabled<LineRenderer, kLine>, prepareTable<LineRenderer, kLine>},
    {"animator", animator, preparedCopy<Animator>},
    {"legacyAnimation", tabled<LegacyAnimation, kLegacyAnimation>, prepareTable<LegacyAnimation, kLegacyAnimation>},
    {"audio", tabled<AudioSource, kAudio>, prepareTable<AudioSource, kAudio>},
    {"widget", tabled<Widget, kWidget>, prepareTable<Widget, kWidget>},
    {"text", tabled<Text, kText>, prepareTable<Text, kText>},
    {"slider", tabled<Slider, kSlider>, prepareTable<Slider, kSlider>},
    {"image", tabled<Image, kImage>, prepareTable<Image, kImage>},
    {"canvas", tabled<Canvas, kCanvas>, prepareTable<Canvas, kCanvas>},
    {"button", button, preparedCopy<Button>},
    {"collider", collider, preparedColliders},
    {"colliders", colliders, preparedColliders},
    {"rigidbody", tabled<RigidBody, kRigidBody>, prepareTable<RigidBody, kRigidBody>},
};

}  // namespace

// Answers from the same table the readers use, so a key counts as a component's exactly when there
// is a row to read it.
bool isComponentKey(std::string_view key) {
  for (const ComponentKind& k : kComponents)
    if (k.key == key) return true;
  return false;
}

// Keys without a row are ignored here. The first failure ends the read, and components already
// added stay on the object, so the caller must treat a false result as a half-built object.
bool readComponents(ComponentReading& in, const json& entry, GameObject& o, const std::string& where) {
  for (const ComponentKind& k : kComponents)
    if (auto v = entry.find(k.key); v != entry.end())
      if (!k.read(in, *v, o, where + "." + std::string(k.key))) return false;
  return true;
}

bool prepareComponents(const json& entry, const std::string& where, const json* const presets[2], Scene& models,
                       std::vector<ComponentStamp>& out) {
  // As with the table stamps, messages are dropped here and a fault is told only by the false
  // result.
  std::string error;
  Reader r{error, ""};
  // Binds the hand-written readers to the model scene, so preparing adds model objects there and
  // nothing to a scene in play. Either preset pointer may be null.
  ComponentReading in{r, models, {presets[0], presets[1]}};
  for (const ComponentKind& k : kComponents)
    if (auto v = entry.find(k.key); v != entry.end()) {
      ComponentStamp stamp;
      // On failure `out` still holds the stamps made before the faulty component, so it isn't
      // usable as a complete set.
      if (!k.prepare(in, k.read, *v, where + "." + std::string(k.key), stamp)) return false;
      // Stamps are appended in table order. Run from first to last, they add the components in the
      // order readComponents would, which keeps the rigid body after the colliders.
      out.push_back(std::move(stamp));
    }
  return true;
}

}  // namespace crowdrun::data
