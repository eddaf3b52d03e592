// behaviours from data: a behaviour entry's class, switch and the fields its class binds
#include "scenes/behaviour_fields.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <variant>

#include "level/fireworks.h"
#include "level/platorm.h"
#include "scenes/behaviour_registry.h"

namespace crowdrun::data {

namespace {

// A template or material a field names, looked up in the scene; a name it has not is a fault at `where`.
bool knownTemplate(Reader& r, const Scene& scene, const std::string& name, const std::string& where) {
  // The fault is recorded here with the field's path, so a caller only has to stop on false. It
  // leaves its reference's name as it was.
  if (scene.hasTemplate(name)) return true;
  r.fail(where, "no object template named \"" + name + "\"");
  return false;
}
bool knownMaterial(Reader& r, const Scene& scene, const std::string& name, const std::string& where) {
  if (scene.hasMaterial(name)) return true;
  r.fail(where, "no material named \"" + name + "\"");
  return false;
}

// Reads the fields a behaviour names in bindFields from the entry's "fields"; a field the data
// sets that the class does not name is refused.
class JsonFieldBinder : public FieldBinder {
 public:
  // The reader, the data, the scene and the pending list are held by reference and have to outlive
  // the binder. `where` is kept as the prefix of the path in each fault message.
  JsonFieldBinder(Reader& r, const json& fields, std::string where, const Scene& scene, std::vector<PendingRef>& refs)
      : r_(r), fields_(fields), where_(std::move(where)), scene_(scene), refs_(refs) {}

  // The plain overloads differ only in the reader call they pass to `with`. The result of that
  // call is dropped: a bad value shows up in `r_.error`, which finish() tests. A field absent from
  // the data keeps the value the class gave it.
  void field(std::string_view name, bool& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.boolean(j, w, v); });
  }
  void field(std::string_view name, int& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.integer(j, w, v); });
  }
  void field(std::string_view name, float& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.number(j, w, v); });
  }
  void field(std::string_view name, std::string& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.text(j, w, v); });
  }
  void field(std::string_view name, Vec3& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.vec3(j, w, v); });
  }
  void field(std::string_view name, Colour& v) override {
    with(name, [&](const json& j, const std::string& w) { r_.colour(j, w, v); });
  }
  // The object is not looked up here. The address of `v` goes onto the pending list with the name
  // and path, so the behaviour must stay where it is in memory for as long as that entry is used.
  // Null adds no entry but still counts as a known field.
  void field(std::string_view name, ObjectRef& v) override {
    with(name, [&](const json& j, const std::string& w) {
      if (j.is_null()) return;
      std::string n;
      if (r_.text(j, w, n)) refs_.push_back({&v, nullptr, 0, n, w});
    });
  }
  void field(std::string_view name, std::vector<ObjectRef>& v) override {
    with(name, [&](const json& j, const std::string& w) {
      if (!j.is_array()) {
        r_.fail(w, "expected an array of object names, got " + describe(j));
        return;
      }
      // Sized before any entry is recorded, so each index on the pending list already has its
      // slot. An entry keeps the list and the index instead of the element's address. With ["a",
      // null, "b"] the list has three slots, entries are made for 0 and 2, and slot 1 stays empty.
      v.assign(j.size(), ObjectRef{});
      for (std::size_t i = 0; i < j.size(); ++i) {
        if (j[i].is_null()) continue;
        std::string n;
        const std::string wi = w + "[" + std::to_string(i) + "]";
        if (r_.text(j[i], wi, n)) refs_.push_back({nullptr, &v, i, n, wi});
      }
    });
  }
  void field(std::string_view name, TemplateRef& v) override {
    // Copies of it are made by name: one left out would be a copy of nothing, so leaving it out
    // is a mistake; `null` says on purpose that there is none.
    if (fields_.find(std::string(name)) == fields_.end()) {
      // Reported before `with` is called, because `with` passes over an absent field silently.
      r_.fail(where_ + "." + std::string(name), "missing: the name of an object template (or null for none)");
      return;
    }
    with(name, [&](const json& j, const std::string& w) {
      if (j.is_null()) return;
      std::string n;
      // Unlike an object's name, a template's is checked at once, so the scene must already have
      // the template when the behaviour is read. The name is stored only after both the text and
      // the lookup succeed.
      if (!r_.text(j, w, n) || !knownTemplate(r_, scene_, n, w)) return;
      v.name = n;
    });
  }
  void field(std::string_view name, MaterialRef& v) override {
    with(name, [&](const json& j, const std::string& w) { material(j, w, v); });
  }
  void field(std::string_view name, std::vector<MaterialRef>& v) override {
    with(name, [&](const json& j, const std::string& w) {
      if (!j.is_array()) {
        r_.fail(w, "expected an array of material names, got " + describe(j));
        return;
      }
      // The data's list replaces the class's own list entirely, length included. A null element
      // keeps its place as an empty reference, so later materials do not move up.
      v.assign(j.size(), MaterialRef{});
      for (std::size_t i = 0; i < j.size(); ++i) material(j[i], w + "[" + std::to_string(i) + "]", v[i]);
    });
  }
  void field(std::string_view name, std::vector<int>& v) override {
    with(name, [&](const json& j, const std::string& w) {
      if (!j.is_array()) {
        r_.fail(w, "expected an array of integers, got " + describe(j));
        return;
      }
      // A given list is not merged with the class's default: three numbers in the data leave
      // exactly three elements, however many there were before.
      v.assign(j.size(), 0);
      for (std::size_t i = 0; i < j.size(); ++i) r_.integer(j[i], w + "[" + std::to_string(i) + "]", v[i]);
    });
  }
  void field(std::string_view name, std::vector<float>& v) override {
    with(name, [&](const json& j, const std::string& w) {
      if (!j.is_array()) {
        r_.fail(w, "expected an array of numbers, got " + describe(j));
        return;
      }
      v.assign(j.size(), 0.0f);
      for (std::size_t i = 0; i < j.size(); ++i) r_.number(j[i], w + "[" + std::to_string(i) + "]", v[i]);
    });
  }

  // After the behaviour has named all its fields: anything else in the data is a mistake.
  bool finish() {
    // Has to run after bindFields, since `used_` fills up as the class names its fields. Run
    // earlier, it would refuse every ordinary field in the data.
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
      // A key with a leading underscore is passed over, so "_note" may stand beside the real
      // fields. An empty key is not exempt and is refused below unless the class names it.
      if (!it.key().empty() && it.key()[0] == '_') continue;
      if (!used_.count(it.key())) return r_.fail(where_ + "." + it.key(), "no such field");
    }
    // The error text belongs to the whole read, not to this behaviour alone: a fault recorded
    // earlier through the same reader also gives false here.
    return r_.error.empty();
  }

 private:
  template <class F>
  void with(std::string_view name, F&& fn) {
    // Common path of the field overloads: find the key, mark it as used, then hand over the value
    // with its full path. Marking comes before reading, so a wrongly typed value is reported as
    // such and not also as "no such field".
    const std::string key(name);
    auto it = fields_.find(key);
    if (it == fields_.end()) return;
    used_.insert(key);
    fn(*it, where_ + "." + key);
  }
  // Shared by the single material and the elements of a list, so null, a wrong type and an unknown
  // name are treated alike in both.
  void material(const json& j, const std::string& w, MaterialRef& v) {
    if (j.is_null()) return;
    std::string n;
    if (!r_.text(j, w, n) || !knownMaterial(r_, scene_, n, w)) return;
    v.name = n;
  }

  Reader& r_;
  const json& fields_;
  std::string where_;
  const Scene& scene_;
  std::vector<PendingRef>& refs_;
  // Keys that the class named and the data also holds; finish() compares the data against this
  // set.
  std::set<std::string> used_;
};

// Lists of objects a behaviour picks from by position: fewer would leave it nothing to pick.
struct ListMinimum {
  std::string_view type;
  std::string_view field;
  // Counts array elements, nulls included. For a minimum of 7, six names are refused, while six
  // names and a null pass this check.
  std::size_t least;
  const char* why;
};
// Both readBehaviour and prepareBehaviour go through this table. A row also makes its field
// compulsory, because a missing field or one that is not an array is treated as too short.
constexpr ListMinimum kListMinimums[] = {
    {fireworks::kClassName, "pointss", 2, "the two launch points"},
    {platorm::kClassName, "points", 7, "the arena's seven spawn points"},
};

// ---- a behaviour's fields read once -------------------------------------------------------------
// One field as the class named it, and what the data gives it.
struct FieldSlot {
  // Text, Object, Template and Material all keep a plain string in `value`, so the stored type
  // cannot tell them apart. The kind does, and replay compares it as well as the name.
  enum class Kind : std::uint8_t {
    Bool,
    Int,
    Float,
    Text,
    Vec3,
    Colour,
    Object,
    Objects,
    Template,
    Material,
    Materials,
    Ints,
    Floats
  };
  std::string name;
  Kind kind;
  // When false, replay leaves the new behaviour's own default in place.
  bool given = false;  // the data sets it
  // Used for a single object, template or material. `value` then holds no string, so this must be
  // tested before the string is taken out.
  bool none = false;   // set to null
  std::string where;
  std::variant<bool, int, float, std::string, crowdrun::Vec3, Colour, std::vector<int>, std::vector<float>> value;
  std::vector<std::optional<std::string>> names;  // a list of objects or materials (null: none)
  // Runs parallel to `names`, with a path for null elements too, so one index serves both lists.
  std::vector<std::string> wheres;
};

// Reads the fields a class binds from its entry onto slots, with the checks of the data the
// reading binder makes; any fault leaves `ok` false.
class RecordingBinder : public FieldBinder {
 public:
  // The reader writes into this binder's own `error_`, so faults found while recording never reach
  // the caller's reader. They only make finish() return false.
  RecordingBinder(const json& fields, std::string where) : r_{error_, ""}, fields_(fields), where_(std::move(where)) {}

  void field(std::string_view name, bool& v) override { plain(name, FieldSlot::Kind::Bool, v, &Reader::boolean); }
  void field(std::string_view name, int& v) override { plain(name, FieldSlot::Kind::Int, v, &Reader::integer); }
  void field(std::string_view name, float& v) override { plain(name, FieldSlot::Kind::Float, v, &Reader::number); }
  void field(std::string_view name, std::string& v) override { plain(name, FieldSlot::Kind::Text, v, &Reader::text); }
  void field(std::string_view name, Vec3& v) override { plain(name, FieldSlot::Kind::Vec3, v, &Reader::vec3); }
  void field(std::string_view name, Colour& v) override { plain(name, FieldSlot::Kind::Colour, v, &Reader::colour); }
  void field(std::string_view name, ObjectRef&) override { named(name, FieldSlot::Kind::Object, false); }
  void field(std::string_view name, std::vector<ObjectRef>&) override { named(name, FieldSlot::Kind::Objects, true); }
  void field(std::string_view name, TemplateRef&) override {
    // An absent field is otherwise just a slot that is not given, which would let a missing
    // template through.
    if (fields_.find(name) == fields_.end()) ok_ = false;  // it must be given
    named(name, FieldSlot::Kind::Template, false);
  }
  void field(std::string_view name, MaterialRef&) override { named(name, FieldSlot::Kind::Material, false); }
  void field(std::string_view name, std::vector<MaterialRef>&) override {
    named(name, FieldSlot::Kind::Materials, true);
  }
  void field(std::string_view name, std::vector<int>& v) override { list(name, FieldSlot::Kind::Ints, v); }
  void field(std::string_view name, std::vector<float>& v) override { list(name, FieldSlot::Kind::Floats, v); }

  // Every field of the data was named by the class, and none had a fault.
  bool finish() {
    // Same rule as the reading binder's finish(), but checked against the slots: a key counts as
    // known only if a slot has its name and was given a value.
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
      if (!it.key().empty() && it.key()[0] == '_') continue;
      bool named = false;
      for (const FieldSlot& s : slots_) named = named || (s.given && s.name == it.key());
      if (!named) return false;
    }
    return ok_ && error_.empty();
  }
  std::vector<FieldSlot>& slots() { return slots_; }

 private:
  FieldSlot& slot(std::string_view name, FieldSlot::Kind kind, const json*& value) {
    // A slot is added even when the data lacks the field, because replay matches the class's calls
    // to slots by position. The returned reference is good only until the next slot is added, so
    // each caller finishes with it before the next field is named.
    FieldSlot& s = slots_.emplace_back();
    s.name = std::string(name);
    s.kind = kind;
    auto it = fields_.find(name);
    value = it == fields_.end() ? nullptr : &*it;
    s.given = value != nullptr;
    if (s.given) s.where = where_ + "." + s.name;
    return s;
  }
  // The value goes onto the model behaviour too, as reading it would set it there.
  template <class T>
  void plain(std::string_view name, FieldSlot::Kind kind, T& current,
             bool (Reader::*read)(const json&, const std::string&, T&)) {
    const json* j = nullptr;
    FieldSlot& s = slot(name, kind, j);
    if (!j) return;
    T v = current;
    if (!(r_.*read)(*j, s.where, v)) ok_ = false;
    // A class may decide which fields to name next from one it has just bound. Setting the value
    // here makes the model take the same branch as a behaviour read from the data.
    current = v;
    s.value = std::move(v);
  }
  template <class T>
  void list(std::string_view name, FieldSlot::Kind kind, std::vector<T>& current) {
    const json* j = nullptr;
    FieldSlot& s = slot(name, kind, j);
    if (!j) return;
    if (!j->is_array()) {
      ok_ = false;
      return;
    }
    std::vector<T> v(j->size(), T{});
    for (std::size_t i = 0; i < j->size(); ++i) {
      bool read = false;
      // The two element types need different reader calls, and only the matching one is compiled
      // for each instance.
      if constexpr (std::is_same_v<T, int>)
        read = r_.integer((*j)[i], s.where, v[i]);
      else
        read = r_.number((*j)[i], s.where, v[i]);
      if (!read) ok_ = false;
    }
    // Copied to the model first, since the next line moves the list away.
    current = v;
    s.value = std::move(v);
  }
  // An object, template or material by name (null for none), or a list of them.
  void named(std::string_view name, FieldSlot::Kind kind, bool many) {
    const json* j = nullptr;
    FieldSlot& s = slot(name, kind, j);
    if (!j) return;
    // Null leaves `out` empty, which stands for none. After a failed read something may still be
    // stored, but `ok_` is then false and finish() rejects the whole recording.
    auto one = [&](const json& e, std::optional<std::string>& out) {
      if (e.is_null()) return;
      std::string n;
      if (!r_.text(e, s.where, n)) ok_ = false;
      out = std::move(n);
    };
    if (!many) {
      s.none = j->is_null();
      std::optional<std::string> n;
      one(*j, n);
      if (n) s.value = std::move(*n);
      return;
    }
    if (!j->is_array()) {
      ok_ = false;
      return;
    }
    // Null elements keep their index here as well, so replay can rebuild a list of the same length
    // with the gaps in the same places.
    s.names.resize(j->size());
    for (std::size_t i = 0; i < j->size(); ++i) {
      one((*j)[i], s.names[i]);
      s.wheres.push_back(s.where + "[" + std::to_string(i) + "]");
    }
  }

  // Declared ahead of `r_`, which is set up on it in the constructor; members are initialised in
  // the order of declaration.
  std::string error_;
  Reader r_;
  const json& fields_;
  std::string where_;
  std::vector<FieldSlot> slots_;
  bool ok_ = true;
};

// Gives a new behaviour the values kept on the slots, in the order its class names its fields;
// `diverged` if the class names other fields than it did when they were read.
class ReplayBinder : public FieldBinder {
 public:
  ReplayBinder(const std::vector<FieldSlot>& slots, Reader& r, const Scene& scene, std::vector<PendingRef>& refs)
      : slots_(slots), r_(r), scene_(scene), refs_(refs) {}

  void field(std::string_view name, bool& v) override { plain(name, FieldSlot::Kind::Bool, v); }
  void field(std::string_view name, int& v) override { plain(name, FieldSlot::Kind::Int, v); }
  void field(std::string_view name, float& v) override { plain(name, FieldSlot::Kind::Float, v); }
  void field(std::string_view name, std::string& v) override { plain(name, FieldSlot::Kind::Text, v); }
  void field(std::string_view name, Vec3& v) override { plain(name, FieldSlot::Kind::Vec3, v); }
  void field(std::string_view name, Colour& v) override { plain(name, FieldSlot::Kind::Colour, v); }
  void field(std::string_view name, ObjectRef& v) override {
    const FieldSlot* s = next(name, FieldSlot::Kind::Object);
    // The tests come before std::get for a reason: an absent or null field left no string in the
    // slot, and std::get would throw.
    if (s && s->given && !s->none) refs_.push_back({&v, nullptr, 0, std::get<std::string>(s->value), s->where});
  }
  void field(std::string_view name, std::vector<ObjectRef>& v) override {
    const FieldSlot* s = next(name, FieldSlot::Kind::Objects);
    if (!s || !s->given) return;
    v.assign(s->names.size(), ObjectRef{});
    for (std::size_t i = 0; i < s->names.size(); ++i)
      if (s->names[i]) refs_.push_back({nullptr, &v, i, *s->names[i], s->wheres[i]});
  }
  void field(std::string_view name, TemplateRef& v) override {
    const FieldSlot* s = next(name, FieldSlot::Kind::Template);
    if (!s || !s->given || s->none) return;
    const std::string& n = std::get<std::string>(s->value);
    // The recorder has no scene to ask, so template and material names are checked here, on each
    // replay, against the scene being filled.
    if (knownTemplate(r_, scene_, n, s->where)) v.name = n;
  }
  void field(std::string_view name, MaterialRef& v) override {
    const FieldSlot* s = next(name, FieldSlot::Kind::Material);
    if (s && s->given && !s->none) material(std::get<std::string>(s->value), s->where, v);
  }
  void field(std::string_view name, std::vector<MaterialRef>& v) override {
    const FieldSlot* s = next(name, FieldSlot::Kind::Materials);
    if (!s || !s->given) return;
    v.assign(s->names.size(), MaterialRef{});
    for (std::size_t i = 0; i < s->names.size(); ++i)
      if (s->names[i]) material(*s->names[i], s->wheres[i], v[i]);
  }
  void field(std::string_view name, std::vector<int>& v) override { plain(name, FieldSlot::Kind::Ints, v); }
  void field(std::string_view name, std::vector<float>& v) override { plain(name, FieldSlot::Kind::Floats, v); }

  // next() catches a field that is extra, renamed or of another kind; the count catches one left
  // out. With three slots recorded and only two fields named, `at_` stops at 2 and the replay
  // counts as diverged.
  bool diverged() const { return diverged_ || at_ != slots_.size(); }

 private:
  const FieldSlot* next(std::string_view name, FieldSlot::Kind kind) {
    // The range test has to come before the slot is read. Once a call fails to match, each later
    // one gets nothing too, so values cannot slip onto the wrong fields after a mismatch.
    if (diverged_ || at_ >= slots_.size() || slots_[at_].kind != kind || slots_[at_].name != name) {
      diverged_ = true;
      return nullptr;
    }
    return &slots_[at_++];
  }
  template <class T>
  void plain(std::string_view name, FieldSlot::Kind kind, T& v) {
    const FieldSlot* s = next(name, kind);
    // The kind has matched by now, and the recorder stored this same type for it, so std::get
    // finds what it asks for. The value is copied, not moved, because the slots serve further
    // replays.
    if (s && s->given) v = std::get<T>(s->value);
  }
  void material(const std::string& n, const std::string& w, MaterialRef& v) {
    if (knownMaterial(r_, scene_, n, w)) v.name = n;
  }

  const std::vector<FieldSlot>& slots_;
  Reader& r_;
  const Scene& scene_;
  std::vector<PendingRef>& refs_;
  std::size_t at_ = 0;
  bool diverged_ = false;
};

}  // namespace

bool readBehaviour(Reader& r, Scene& scene, std::vector<PendingRef>& refs, const json& j, GameObject& o,
                   const std::string& where) {
  if (!r.isObject(j, where) || !r.onlyKeys(j, where, {"type", "enabled", "fields"})) return false;
  std::string type;
  auto t = j.find("type");
  if (t == j.end()) return r.fail(where, "missing \"type\"");
  if (!r.text(*t, where + ".type", type)) return false;
  auto b = BehaviourRegistry::game().make(type, o.blockPools());
  if (!b) return r.fail(where + ".type", "no behaviour class named \"" + type + "\"");
  // The class name joins the path, so a fault in an entry at "a[2]" of type "platorm" reads "a[2]
  // (platorm).fields.points".
  const std::string w = where + " (" + type + ")";
  // The binder keeps a reference to the fields, so an entry without any needs an empty object that
  // lasts. Binding still runs on it, which is how a missing template gets reported.
  static const json kNoFields = json::object();
  const json* fields = &kNoFields;
  if (auto f = j.find("fields"); f != j.end()) {
    if (!r.isObject(*f, w + ".fields")) return false;
    fields = &*f;
  }
  JsonFieldBinder binder(r, *fields, w + ".fields", scene, refs);
  b->bindFields(binder);
  if (!binder.finish()) return false;
  // Tested on the data, not on the bound list, so a field left out altogether is caught along with
  // a short one.
  for (const ListMinimum& m : kListMinimums) {
    if (m.type != type) continue;
    auto f = fields->find(std::string(m.field));
    if (f == fields->end() || !f->is_array() || f->size() < m.least)
      return r.fail(w + ".fields." + std::string(m.field),
                    "needs at least " + std::to_string(m.least) + " object names (" + m.why + ")");
  }
  bool enabled = true;
  if (auto e = j.find("enabled"); e != j.end() && !r.boolean(*e, w + ".enabled", enabled)) return false;
  b->setEnabled(enabled);
  // Handed over last: any fault above returns with the object still lacking this behaviour.
  o.attach(std::move(b));
  return true;
}

}  // namespace crowdrun::data

namespace crowdrun::data {

bool prepareBehaviour(const json& j, const std::string& where, BehaviourStamp& out) {
  // Faults land in this local text and are dropped on return. False says only that no stamp could
  // be made, and `out` is then left unchanged.
  std::string error;
  Reader check{error, ""};
  if (!check.isObject(j, where) || !check.onlyKeys(j, where, {"type", "enabled", "fields"})) return false;
  auto t = j.find("type");
  std::string type;
  if (t == j.end() || !check.text(*t, where, type)) return false;
  // A model made only to name its fields to the recorder. It is attached to no object and goes
  // when this function returns.
  auto probe = BehaviourRegistry::game().make(type);
  if (!probe) return false;
  static const json kNoFields = json::object();
  const json* fields = &kNoFields;
  if (auto f = j.find("fields"); f != j.end()) {
    if (!f->is_object()) return false;
    fields = &*f;
  }
  const std::string w = where + " (" + type + ")";
  RecordingBinder recorder(*fields, w + ".fields");
  probe->bindFields(recorder);
  if (!recorder.finish()) return false;
  for (const ListMinimum& m : kListMinimums) {
    if (m.type != type) continue;
    auto f = fields->find(m.field);
    if (f == fields->end() || !f->is_array() || f->size() < m.least) return false;
  }
  bool enabled = true;
  if (auto e = j.find("enabled"); e != j.end() && !check.boolean(*e, w, enabled)) return false;
  const BehaviourRegistry::Factory* make = BehaviourRegistry::game().factory(type);
  // The entry `j` is captured by reference for the fallback below, so the data must outlive the
  // stamp. The slots are moved in, which is why finish() had to run on the recorder first.
  out = [slots = std::move(recorder.slots()), make, enabled, &j, where](Reader& r, Scene& scene,
                                                                        std::vector<PendingRef>& refs, GameObject& o) {
    auto b = (*make)(o.blockPools());
    // Both marks are taken before the replay, which may add pending references and faults before a
    // divergence is noticed.
    const std::size_t refsBefore = refs.size();
    const std::string errorBefore = r.error;
    ReplayBinder binder(slots, r, scene, refs);
    b->bindFields(binder);
    if (binder.diverged()) {
      // A class that names its fields differently from one copy to the next is read as data.
      refs.resize(refsBefore);
      // The list was cut back because its new entries pointed into `b`, which is about to be
      // dropped. With the error text restored too, the full read starts as if no replay had been
      // tried.
      r.error = errorBefore;
      return readBehaviour(r, scene, refs, j, o, where);
    }
    // As in a full read, a fault already in the reader before this call also stops the behaviour
    // from being attached.
    if (!r.error.empty()) return false;
    b->setEnabled(enabled);
    o.attach(std::move(b));
    return true;
  };
  return true;
}

}  // namespace crowdrun::data
