// behaviours from data: a behaviour entry's class, switch and the fields its class binds
#include "scenes/behaviour_fields.h"

#include <set>
#include <string_view>

#include "level/fireworks.h"
#include "level/platorm.h"
#include "scenes/behaviour_registry.h"

namespace crowdrun::data {

namespace {

// Reads the fields a behaviour names in bindFields from the entry's "fields"; a field the data
// sets that the class does not name is refused.
class JsonFieldBinder : public FieldBinder {
 public:
  JsonFieldBinder(Reader& r, const json& fields, std::string where, const Scene& scene, std::vector<PendingRef>& refs)
      : r_(r), fields_(fields), where_(std::move(where)), scene_(scene), refs_(refs) {}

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
      r_.fail(where_ + "." + std::string(name), "missing: the name of an object template (or null for none)");
      return;
    }
    with(name, [&](const json& j, const std::string& w) {
      if (j.is_null()) return;
      std::string n;
      if (!r_.text(j, w, n)) return;
      if (!scene_.hasTemplate(n)) {
        r_.fail(w, "no object template named \"" + n + "\"");
        return;
      }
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
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
      if (!it.key().empty() && it.key()[0] == '_') continue;
      if (!used_.count(it.key())) return r_.fail(where_ + "." + it.key(), "no such field");
    }
    return r_.error.empty();
  }

 private:
  template <class F>
  void with(std::string_view name, F&& fn) {
    const std::string key(name);
    auto it = fields_.find(key);
    if (it == fields_.end()) return;
    used_.insert(key);
    fn(*it, where_ + "." + key);
  }
  void material(const json& j, const std::string& w, MaterialRef& v) {
    if (j.is_null()) return;
    std::string n;
    if (!r_.text(j, w, n)) return;
    if (!scene_.hasMaterial(n)) {
      r_.fail(w, "no material named \"" + n + "\"");
      return;
    }
    v.name = n;
  }

  Reader& r_;
  const json& fields_;
  std::string where_;
  const Scene& scene_;
  std::vector<PendingRef>& refs_;
  std::set<std::string> used_;
};

// Lists of objects a behaviour picks from by position: fewer would leave it nothing to pick.
struct ListMinimum {
  std::string_view type;
  std::string_view field;
  std::size_t least;
  const char* why;
};
constexpr ListMinimum kListMinimums[] = {
    {fireworks::kClassName, "pointss", 2, "the two launch points"},
    {platorm::kClassName, "points", 7, "the arena's seven spawn points"},
};

}  // namespace

bool readBehaviour(Reader& r, Scene& scene, std::vector<PendingRef>& refs, const json& j, GameObject& o,
                   const std::string& where) {
  if (!r.isObject(j, where) || !r.onlyKeys(j, where, {"type", "enabled", "fields"})) return false;
  std::string type;
  auto t = j.find("type");
  if (t == j.end()) return r.fail(where, "missing \"type\"");
  if (!r.text(*t, where + ".type", type)) return false;
  auto b = BehaviourRegistry::game().make(type);
  if (!b) return r.fail(where + ".type", "no behaviour class named \"" + type + "\"");
  const std::string w = where + " (" + type + ")";
  static const json kNoFields = json::object();
  const json* fields = &kNoFields;
  if (auto f = j.find("fields"); f != j.end()) {
    if (!r.isObject(*f, w + ".fields")) return false;
    fields = &*f;
  }
  JsonFieldBinder binder(r, *fields, w + ".fields", scene, refs);
  b->bindFields(binder);
  if (!binder.finish()) return false;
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
  o.attach(std::move(b));
  return true;
}

}  // namespace crowdrun::data
