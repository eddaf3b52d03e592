// scene builder: makes a scene's objects, templates and layouts from the loaded data files
#include "scenes/scene_builder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/levels.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "runner/SwipeDetector.h"
#include "runner/camfolloww.h"
#include "scenes/behaviour_fields.h"
#include "scenes/component_schema.h"
#include "scenes/game_data.h"
#include "scenes/layout_entries.h"

namespace crowdrun::data {

namespace {

// Templates being built on this thread, innermost last: a template that holds a copy of itself,
// directly or through another template, is refused rather than built forever.
thread_local std::vector<std::string> tTemplatesBuilding;

struct TemplateBuilding {
  explicit TemplateBuilding(const std::string& name) { tTemplatesBuilding.push_back(name); }
  ~TemplateBuilding() { tTemplatesBuilding.pop_back(); }
  TemplateBuilding(const TemplateBuilding&) = delete;
  TemplateBuilding& operator=(const TemplateBuilding&) = delete;
  static bool contains(const std::string& name) {
    return std::find(tTemplatesBuilding.begin(), tTemplatesBuilding.end(), name) != tTemplatesBuilding.end();
  }
};

// While the loader checks the data, a fault inside a template copy lands here instead of the log.
thread_local std::string* tCheckError = nullptr;

// While the loader checks the data: the layout roots of the game scene being checked, and
// whether anything outside a layout reaches into it (see LayoutReach below).
struct LayoutReach;
thread_local LayoutReach* tLayoutReach = nullptr;

// Objects made by one scene build or one template copy made at run time (copies made inside
// it count towards it), and how deeply the object being made is nested.
struct ObjectBudget {
  std::size_t made = 0;
  std::size_t depth = 0;
};
thread_local ObjectBudget* tBudget = nullptr;

// Gives what is built in its lifetime a budget: a fresh one, or the one in force if any.
class BudgetScope {
 public:
  explicit BudgetScope(bool fresh) : previous_(tBudget) {
    if (fresh || !tBudget) tBudget = &own_;
  }
  ~BudgetScope() { tBudget = previous_; }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  ObjectBudget own_;
  ObjectBudget* previous_;
};

struct Nested {
  explicit Nested(ObjectBudget& b) : budget(b) { ++budget.depth; }
  ~Nested() { --budget.depth; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
  ObjectBudget& budget;
};

// Behaviours that find another class's shared instance in their scene.
struct SceneNeed {
  std::string_view type;
  std::string_view needs;
};
constexpr SceneNeed kSceneNeeds[] = {
    {SwipeDetector::kClassName, platorm::kClassName},
    {camfolloww::kClassName, platorm::kClassName},
    {platorm::kClassName, GameManager::kClassName},
};

GameObject* topOf(GameObject* o) {
  while (o && o->parent()) o = o->parent();
  return o;
}

// Whether a game scene made with one level's layout behaves as one made with all of them: the
// layouts are inactive, and only the chosen one is ever shown, so a layout left out cannot be
// told from one that is there unless something reaches into it by name. That is an object
// field naming an object of a layout from outside it (the level manager's list of the layout
// roots, entry N for level N + 1, excepted), or a button whose target is an object of a layout
// other than its own (by name, the earliest made, so that the layouts before it count).
struct LayoutReach {
  std::vector<GameObject*> roots;  // level 1 first
  struct Named {
    const std::vector<ObjectRef>* list = nullptr;  // when it is an entry of a list field
    std::size_t index = 0;
    GameObject* target = nullptr;
  };
  std::vector<Named> named;  // fields that name an object of a layout from outside it
  bool reached = false;

  GameObject* layoutOf(GameObject* o) const {
    GameObject* top = topOf(o);
    return std::find(roots.begin(), roots.end(), top) != roots.end() ? top : nullptr;
  }
  void field(const PendingRef& ref, GameObject* scope, GameObject* target) {
    GameObject* layout = layoutOf(target);
    if (layout && layout != layoutOf(scope)) named.push_back({ref.list, ref.index, target});
  }
  void buttons(Scene& scene, GameObject& o) {
    if (const Button* b = o.get<Button>(); b && !b->target.empty())
      if (GameObject* layout = layoutOf(scene.findByName(b->target)); layout && layout != layoutOf(&o)) reached = true;
    for (GameObject* c : o.children()) buttons(scene, *c);
  }
  // After the scene is built: the fields naming into layouts are the level manager's list.
  bool apart(Scene& scene) {
    if (reached) return false;
    const auto* gm = dynamic_cast<const GameManager*>(scene.findBehaviourNamed(GameManager::kClassName));
    for (const Named& n : named)
      if (!gm || n.list != &gm->levels || n.index >= roots.size() || n.target != roots[n.index]) return false;
    return true;
  }
};

// The keys of an object entry: its own, and those naming a component.
bool isObjectKey(std::string_view k) {
  for (std::string_view own : {"name", "tag", "active", "panel", "position", "rotation", "scale", "template",
                               "behaviours", "children", "at", "row", "grid"})
    if (own == k) return true;
  return isComponentKey(k);
}

// ---- entries read once ---------------------------------------------------------------------------
// An object entry as Builder::object reads it: what it sets, its components and behaviours ready
// to be put on a new object, and its children. Anything that depends on the scene (its templates
// and materials, the objects a field names) is still looked at for each copy.
struct PreparedEntry;
struct PreparedObject {
  const json* entry = nullptr;
  std::string name = "object";
  bool named = false;
  std::string where;  // with the name
  std::optional<std::string> templateName;
  std::optional<std::string> tag;
  std::optional<bool> panel;
  bool repeats = false;  // has a "row" or a "grid"
  std::optional<Vec3> position, euler, scale;
  std::vector<ComponentStamp> components;
  std::vector<BehaviourStamp> behaviours;
  bool hasChildren = false;
  std::vector<PreparedEntry> children;
  std::optional<bool> active;
};
// One entry of a list of objects: the places of its copies (none: one copy, placed by itself).
struct PreparedEntry {
  std::string where;
  std::vector<Vec3> places;
  PreparedObject object;
};

bool prepareList(const json& list, const std::string& where, const json* const presets[2], Scene& models,
                 std::vector<PreparedEntry>& out);

// False on any fault of the entry: the builder then reads it as data, which reports the fault.
bool prepareObject(const json& j, const std::string& where, const json* const presets[2], Scene& models,
                   PreparedObject& p) {
  std::string error;
  Reader r{error, ""};
  if (!j.is_object()) return false;
  p.entry = &j;
  if (auto n = j.find("name"); n != j.end()) {
    if (!r.text(*n, where, p.name)) return false;
    p.named = true;
  }
  p.where = where + " (" + p.name + ")";
  if (!r.onlyKeys(j, p.where, [](std::string_view k) { return isObjectKey(k); })) return false;
  if (auto t = j.find("template"); t != j.end()) {
    std::string tn;
    if (!r.text(*t, p.where, tn)) return false;
    p.templateName = std::move(tn);
  }
  if (auto v = j.find("tag"); v != j.end()) {
    std::string tag;
    if (!r.text(*v, p.where, tag)) return false;
    p.tag = std::move(tag);
  }
  if (auto v = j.find("panel"); v != j.end()) {
    bool flag = false;
    if (!r.boolean(*v, p.where, flag)) return false;
    p.panel = flag;
  }
  p.repeats = j.contains("row") || j.contains("grid");
  if (auto v = j.find(j.contains("at") ? "at" : "position"); v != j.end()) {
    Vec3 at{0.0f};
    if (!r.vec3(*v, p.where, at)) return false;
    p.position = at;
  }
  if (auto v = j.find("rotation"); v != j.end()) {
    Vec3 e{0.0f};
    if (!r.vec3(*v, p.where, e)) return false;
    p.euler = e;
  }
  if (auto v = j.find("scale"); v != j.end()) {
    Vec3 sc{1.0f};
    if (v->is_number()) {
      float f = 1;
      if (!r.number(*v, p.where, f)) return false;
      sc = Vec3{f};
    } else if (!r.vec3(*v, p.where, sc)) {
      return false;
    }
    if (!(sc.x > 0.0f && sc.y > 0.0f && sc.z > 0.0f)) return false;
    p.scale = sc;
  }
  if (!prepareComponents(j, p.where, presets, models, p.components)) return false;
  if (auto v = j.find("behaviours"); v != j.end()) {
    if (!v->is_array()) return false;
    for (std::size_t i = 0; i < v->size(); ++i) {
      BehaviourStamp b;
      if (!prepareBehaviour((*v)[i], p.where + ".behaviours[" + std::to_string(i) + "]", b)) return false;
      p.behaviours.push_back(std::move(b));
    }
  }
  if (auto v = j.find("children"); v != j.end()) {
    p.hasChildren = true;
    if (!prepareList(*v, p.where + ".children", presets, models, p.children)) return false;
  }
  if (auto v = j.find("active"); v != j.end()) {
    bool flag = true;
    if (!r.boolean(*v, p.where, flag)) return false;
    p.active = flag;
  }
  return true;
}

bool prepareList(const json& list, const std::string& where, const json* const presets[2], Scene& models,
                 std::vector<PreparedEntry>& out) {
  if (!list.is_array()) return false;
  out.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    PreparedEntry& e = out[i];
    e.where = where + "[" + std::to_string(i) + "]";
    EntryFault fault;
    if (!entryPlaces(list[i], e.places, fault)) return false;
    if (!prepareObject(list[i], e.where, presets, models, e.object)) return false;
  }
  return true;
}

std::atomic<bool> gPreparedBuilds{true};

}  // namespace

// What was read once, by the entry's place in its file's data (a list of objects, or a template's
// entry); an entry with a fault is remembered as such and read as data each time.
struct PreparedCache {
  struct List {
    std::string where;
    bool ok = false;
    std::vector<PreparedEntry> entries;
  };
  struct Object {
    std::string where;
    bool ok = false;
    PreparedObject object;
  };
  std::mutex mutex;
  std::unordered_map<const json*, std::unique_ptr<List>> lists;
  std::unordered_map<const json*, std::unique_ptr<Object>> objects;

  // A scene nobody plays, for the components read by hand onto a model.
  struct Models {
    Context ctx;
    Log quiet;
    std::unique_ptr<Scene> scene;
    Models() {
      ctx.services.log = &quiet;
      scene = std::make_unique<Scene>(ctx, -1, "models");
      scene->beginBuild();
    }
  };

  const List* list(const json& j, const std::string& where, const json* const presets[2]) {
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = lists[&j];
    if (!slot) {
      slot = std::make_unique<List>();
      slot->where = where;
      Models models;
      slot->ok = prepareList(j, where, presets, *models.scene, slot->entries);
    }
    return slot->ok && slot->where == where ? slot.get() : nullptr;
  }
  const Object* object(const json& j, const std::string& where, const json* const presets[2]) {
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = objects[&j];
    if (!slot) {
      slot = std::make_unique<Object>();
      slot->where = where;
      Models models;
      slot->ok = prepareObject(j, where, presets, *models.scene, slot->object);
    }
    return slot->ok && slot->where == where ? slot.get() : nullptr;
  }
};

PreparedEntries::PreparedEntries() : cache_(std::make_unique<PreparedCache>()) {}
PreparedEntries::PreparedEntries(const PreparedEntries&) : PreparedEntries() {}
PreparedEntries::PreparedEntries(PreparedEntries&&) noexcept : PreparedEntries() {}
PreparedEntries& PreparedEntries::operator=(const PreparedEntries&) {
  cache_ = std::make_unique<PreparedCache>();
  return *this;
}
PreparedEntries& PreparedEntries::operator=(PreparedEntries&&) noexcept {
  cache_ = std::make_unique<PreparedCache>();
  return *this;
}
PreparedEntries::~PreparedEntries() = default;

void setPreparedBuilds(bool on) { gPreparedBuilds = on; }

namespace {

class Builder {
 public:
  // `shared`, for a layout, is the game file: its animator presets serve the layout as well.
  // `cache`, when given, holds the entries read once for these files.
  // `file` is the caller's and outlives the builder (a template copy's is kept with the template).
  Builder(Scene& scene, const json& root, std::string_view file, std::string& error, const json* shared = nullptr,
          PreparedCache* cache = nullptr)
      : scene_(scene), root_(root), shared_(shared), cache_(cache), r_{error, file} {}

  bool materials() {
    auto it = root_.find("materials");
    if (it == root_.end()) return true;
    if (!r_.isObject(*it, "materials")) return false;
    for (auto m = it->begin(); m != it->end(); ++m) {
      Colour c{1.0f};
      if (!r_.colour(*m, "materials." + m.key(), c)) return false;
      scene_.setMaterial(m.key(), c);
    }
    return true;
  }

  // Registers every template of the file; `self` keeps the data alive for later copies.
  bool templates(const std::shared_ptr<const GameDataFiles>& data, const SourceFile& source) {
    auto it = root_.find("templates");
    if (it == root_.end()) return true;
    if (!r_.isObject(*it, "templates")) return false;
    for (auto t = it->begin(); t != it->end(); ++t) {
      const json* desc = &*t;
      const std::string name = t.key();
      const std::string file = source.path;
      const json* rootDoc = &root_;
      const json* shared = shared_;
      scene_.registerTemplate(
          name, [data, desc, name, where = "templates." + name, file, rootDoc, shared](Scene& scene) -> GameObject& {
            std::string error;
            TemplateBuilding building(name);
            BudgetScope budget(false);
            Builder b(scene, *rootDoc, file, error, shared, &data->prepared.cache());
            GameObject* made = b.objectOnce(*desc, nullptr, where);
            if (made) b.resolve(made);
            if (!error.empty()) scene.ctx().log().write("template " + name + ": " + error);
            if (!error.empty() && tCheckError && tCheckError->empty()) *tCheckError = error;
            if (!made) made = &scene.create(name);
            return *made;
          });
    }
    return true;
  }

  // Builds each template once into the scene being validated, to check it.
  bool checkTemplates() {
    auto it = root_.find("templates");
    if (it == root_.end()) return true;
    for (auto t = it->begin(); t != it->end(); ++t) {
      TemplateBuilding building(t.key());
      BudgetScope budget(true);
      GameObject* made = object(*t, nullptr, "templates." + t.key());
      if (!made || !r_.error.empty()) return false;
      if (!resolve(made)) return false;
      if (tLayoutReach) tLayoutReach->buttons(scene_, *made);
      scene_.destroy(*made);
    }
    return true;
  }

  // A list of entries: an entry with "row" or "grid" makes one object per place it names.
  bool objects(const json& list, GameObject* parent, const std::string& where) {
    if (!list.is_array()) return r_.fail(where, "expected an array of objects");
    std::vector<Vec3> places;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string w = where + "[" + std::to_string(i) + "]";
      const json& entry = list[i];
      EntryFault fault;
      if (!entryPlaces(entry, places, fault)) {
        std::string name = "object";
        if (auto n = entry.find("name"); n != entry.end() && n->is_string()) name = n->get<std::string>();
        return r_.fail(w + " (" + name + ")" + fault.where, fault.reason);
      }
      if (places.empty()) {
        if (!object(entry, parent, w)) return false;
        continue;
      }
      for (const Vec3& place : places)
        if (!object(entry, parent, w, &place)) return false;
    }
    return true;
  }

  // One more object still within the scene's limits (how many, how deep); a fault at `where` if not.
  bool withinBudget(const ObjectBudget& budget, const std::string& where) {
    if (budget.made >= kMaxSceneObjects)
      return r_.fail(where, "more than " + std::to_string(kMaxSceneObjects) +
                                " objects in one scene or template copy (the limit)");
    if (budget.depth >= kMaxObjectNesting)
      return r_.fail(where, "objects nested more than " + std::to_string(kMaxObjectNesting) +
                                " deep through children and templates (the limit)");
    return true;
  }

  // `place`, when given, is the position already read from the entry ("at", "position", or one
  // place of its row or grid).
  GameObject* object(const json& j, GameObject* parent, std::string where, const Vec3* place = nullptr) {
    BudgetScope scope(false);
    ObjectBudget& budget = *tBudget;
    if (!withinBudget(budget, where)) return nullptr;
    ++budget.made;
    Nested nested(budget);
    if (!r_.isObject(j, where)) return nullptr;
    std::string name = "object";
    if (auto n = j.find("name"); n != j.end() && !r_.text(*n, where + ".name", name)) return nullptr;
    where += " (" + name + ")";
    if (!r_.onlyKeys(j, where, [](std::string_view k) { return isObjectKey(k); })) return nullptr;

    GameObject* o = nullptr;
    if (auto t = j.find("template"); t != j.end()) {
      std::string tn;
      if (!r_.text(*t, where + ".template", tn)) return nullptr;
      if (!scene_.hasTemplate(tn))
        return r_.fail(where + ".template", "no object template named \"" + tn + "\""), nullptr;
      if (TemplateBuilding::contains(tn))
        return r_.fail(where + ".template", "template \"" + tn + "\" would hold a copy of itself"), nullptr;
      o = &scene_.instantiate(TemplateRef{tn}, Vec3{0.0f}, kIdentity, parent);
      if (j.contains("name")) o->setName(name);
    } else {
      o = &scene_.create(name, parent);
    }
    if (auto v = j.find("tag"); v != j.end()) {
      std::string tag;
      if (!r_.text(*v, where + ".tag", tag)) return nullptr;
      o->setTag(tag);
    }
    bool flag = true;
    if (auto v = j.find("panel"); v != j.end()) {
      if (!r_.boolean(*v, where + ".panel", flag)) return nullptr;
      o->setPanel(flag);
    }
    Vec3 p = o->localPosition();
    if (!place && (j.contains("row") || j.contains("grid")))
      return r_.fail(where + (j.contains("row") ? ".row" : ".grid"), "only an entry of a list of objects can repeat"),
             nullptr;
    const char* positionKey = j.contains("at") ? "at" : "position";
    if (place) {
      o->setLocalPosition(*place);
    } else if (auto v = j.find(positionKey); v != j.end()) {
      if (!r_.vec3(*v, where + "." + positionKey, p)) return nullptr;
      o->setLocalPosition(p);
    }
    if (auto v = j.find("rotation"); v != j.end()) {
      Vec3 e{0.0f};
      if (!r_.vec3(*v, where + ".rotation", e)) return nullptr;
      o->setLocalEulerAngles(e);
    }
    if (auto v = j.find("scale"); v != j.end()) {
      Vec3 s{1.0f};
      if (v->is_number()) {
        float f = 1;
        if (!r_.number(*v, where + ".scale", f)) return nullptr;
        s = Vec3{f};
      } else if (!r_.vec3(*v, where + ".scale", s)) {
        return nullptr;
      }
      if (!(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f))
        return r_.fail(where + ".scale", "must be above 0 on every axis, got " + describe(*v)), nullptr;
      o->setLocalScale(s);
    }
    if (!components(j, *o, where)) return nullptr;
    if (auto v = j.find("behaviours"); v != j.end()) {
      if (!v->is_array()) return r_.fail(where + ".behaviours", "expected an array"), nullptr;
      for (std::size_t i = 0; i < v->size(); ++i)
        if (!behaviour((*v)[i], *o, where + ".behaviours[" + std::to_string(i) + "]")) return nullptr;
    }
    if (auto v = j.find("children"); v != j.end())
      if (!objects(*v, o, where + ".children")) return nullptr;
    // Active last, so that a switched-off object's children are built under it.
    if (auto v = j.find("active"); v != j.end()) {
      if (!r_.boolean(*v, where + ".active", flag)) return nullptr;
      o->setActive(flag);
    }
    return o;
  }

  // The same, made from the entries as read once when they have no fault.
  bool objectsOnce(const json& list, GameObject* parent, const std::string& where) {
    const json* presets[2] = {&root_, shared_};
    if (cache_ && gPreparedBuilds)
      if (const PreparedCache::List* p = cache_->list(list, where, presets)) return stampList(p->entries, parent);
    return objects(list, parent, where);
  }
  GameObject* objectOnce(const json& j, GameObject* parent, const std::string& where) {
    const json* presets[2] = {&root_, shared_};
    if (cache_ && gPreparedBuilds)
      if (const PreparedCache::Object* p = cache_->object(j, where, presets))
        return stamp(p->object, parent, where, nullptr);
    return object(j, parent, where);
  }

  // Resolves object references: within `scope` (a template copy or layout) first, then the scene.
  bool resolve(GameObject* scope) {
    for (auto& ref : refs_) {
      GameObject* target = scope ? findIn(*scope, ref.name) : nullptr;
      if (!target) {
        target = scene_.findByName(ref.name);
        if (target && tLayoutReach) tLayoutReach->field(ref, scope, target);
      }
      if (!target) return r_.fail(ref.where, "no object named \"" + ref.name + "\"");
      if (ref.single)
        *ref.single = ObjectRef(target);
      else
        (*ref.list)[ref.index] = ObjectRef(target);
    }
    refs_.clear();
    return true;
  }

 private:
  bool stampList(const std::vector<PreparedEntry>& entries, GameObject* parent) {
    for (const PreparedEntry& e : entries) {
      if (e.places.empty()) {
        if (!stamp(e.object, parent, e.where, nullptr)) return false;
        continue;
      }
      for (const Vec3& place : e.places)
        if (!stamp(e.object, parent, e.where, &place)) return false;
    }
    return true;
  }

  // What `object` makes of the entry, step for step, from what was read once.
  GameObject* stamp(const PreparedObject& p, GameObject* parent, const std::string& where, const Vec3* place) {
    if (p.repeats && !place) return object(*p.entry, parent, where, place);  // it reports the fault
    BudgetScope scope(false);
    ObjectBudget& budget = *tBudget;
    if (!withinBudget(budget, where)) return nullptr;
    ++budget.made;
    Nested nested(budget);
    GameObject* o = nullptr;
    if (p.templateName) {
      const std::string& tn = *p.templateName;
      if (!scene_.hasTemplate(tn))
        return r_.fail(p.where + ".template", "no object template named \"" + tn + "\""), nullptr;
      if (TemplateBuilding::contains(tn))
        return r_.fail(p.where + ".template", "template \"" + tn + "\" would hold a copy of itself"), nullptr;
      o = &scene_.instantiate(TemplateRef{tn}, Vec3{0.0f}, kIdentity, parent);
      if (p.named) o->setName(p.name);
    } else {
      o = &scene_.create(p.name, parent);
    }
    if (p.tag) o->setTag(*p.tag);
    if (p.panel) o->setPanel(*p.panel);
    if (place)
      o->setLocalPosition(*place);
    else if (p.position)
      o->setLocalPosition(*p.position);
    if (p.euler) o->setLocalEulerAngles(*p.euler);
    if (p.scale) o->setLocalScale(*p.scale);
    ComponentReading in{r_, scene_, {&root_, shared_}};
    for (const ComponentStamp& c : p.components)
      if (!c(in, *o)) return nullptr;
    for (const BehaviourStamp& b : p.behaviours)
      if (!b(r_, scene_, refs_, *o)) return nullptr;
    if (p.hasChildren && !stampList(p.children, o)) return nullptr;
    if (p.active) o->setActive(*p.active);
    return o;
  }

  static GameObject* findIn(GameObject& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (GameObject* c : o.children())
      if (GameObject* f = findIn(*c, name)) return f;
    return nullptr;
  }

  bool behaviour(const json& j, GameObject& o, const std::string& where) {
    return readBehaviour(r_, scene_, refs_, j, o, where);
  }

  bool components(const json& j, GameObject& o, const std::string& where) {
    ComponentReading in{r_, scene_, {&root_, shared_}};
    return readComponents(in, j, o, where);
  }

  Scene& scene_;
  const json& root_;
  const json* shared_;
  PreparedCache* cache_;
  Reader r_;
  std::vector<PendingRef> refs_;
};

std::string layoutName(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "level%02d", level);
  return buf;
}

}  // namespace

bool buildInto(Scene& scene, const std::shared_ptr<const GameDataFiles>& data, bool game, std::string& error,
               int onlyLayout) {
  BudgetScope budget(true);
  const SourceFile& main = game ? data->game : data->splash;
  PreparedCache* cache = &data->prepared.cache();
  Builder b(scene, main.doc, main.path, error, nullptr, cache);
  if (!b.materials() || !b.templates(data, main)) return false;
  // Layout files may bring templates and materials of their own.
  std::vector<std::unique_ptr<Builder>> layoutBuilders;
  if (game)
    for (const auto& lf : data->levels) {
      if (!lf) continue;
      auto lb = std::make_unique<Builder>(scene, lf->doc, lf->path, error, &data->game.doc, cache);
      if (!lb->materials() || !lb->templates(data, *lf)) return false;
      layoutBuilders.push_back(std::move(lb));
    }
  if (auto objs = main.doc.find("objects"); objs != main.doc.end())
    if (!b.objectsOnce(*objs, nullptr, "objects")) return false;
  std::vector<std::pair<Builder*, GameObject*>> layouts;
  std::vector<std::unique_ptr<Builder>> sharedBuilders;
  if (game) {
    std::size_t next = 0;
    for (int level = 1; level <= kLevelCount; ++level) {
      GameObject& root = scene.create(layoutName(level));
      root.setActive(false);  // only the chosen level's layout is ever made active
      if (tLayoutReach) tLayoutReach->roots.push_back(&root);
      const auto& lf = data->levels[static_cast<std::size_t>(level - 1)];
      if (!lf) continue;
      if (onlyLayout != kEveryLayout && level != onlyLayout) {
        ++next;  // its templates and materials are in, its objects are left out
        continue;
      }
      if (lf->sameAs) {
        // The other level's objects first, named by its own file; a builder of their own, so that
        // their names resolve within this layout.
        const SourceFile& other = *data->levels[static_cast<std::size_t>(lf->sameAs - 1)];
        auto sb = std::make_unique<Builder>(scene, other.doc, other.path, error, &data->game.doc, cache);
        if (auto objs = other.doc.find("objects"); objs != other.doc.end())
          if (!sb->objectsOnce(*objs, &root, "objects")) return false;
        layouts.emplace_back(sb.get(), &root);
        sharedBuilders.push_back(std::move(sb));
      }
      Builder* lb = layoutBuilders[next++].get();
      if (auto objs = lf->doc.find("objects"); objs != lf->doc.end())
        if (!lb->objectsOnce(*objs, &root, "objects")) return false;
      layouts.emplace_back(lb, &root);
    }
  }
  if (!b.resolve(nullptr)) return false;
  for (auto& [lb, root] : layouts)
    if (!lb->resolve(root)) return false;
  return true;
}

bool checkBuilds(const std::shared_ptr<const GameDataFiles>& files, std::string& error, bool* layoutsApart) {
  struct CheckSink {
    explicit CheckSink(std::string& e) { tCheckError = &e; }
    ~CheckSink() {
      tCheckError = nullptr;
      tLayoutReach = nullptr;
    }
  } sink(error);
  LayoutReach reach;
  if (layoutsApart) *layoutsApart = false;
  for (bool game : {false, true}) {
    Context scratch;
    Log quiet;
    scratch.services.log = &quiet;
    Scene scene(scratch, game ? kGameScene : kSplashScene, "check");
    scene.beginBuild();
    tLayoutReach = game ? &reach : nullptr;
    if (!buildInto(scene, files, game, error) || !error.empty()) return false;
    if (game)
      for (const auto& o : scene.objects())
        if (!o->parent()) reach.buttons(scene, *o);
    for (const SceneNeed& n : kSceneNeeds)
      if (scene.findBehaviourNamed(n.type) && !scene.findBehaviourNamed(n.needs)) {
        error = (game ? files->game : files->splash).path + ": objects: a " + std::string(n.type) +
                " behaviour needs a " + std::string(n.needs) + " behaviour in the same scene";
        return false;
      }
    const SourceFile& main = game ? files->game : files->splash;
    Builder b(scene, main.doc, main.path, error);
    if (!b.checkTemplates() || !error.empty()) return false;
    for (const auto& lf : files->levels) {
      if (!game || !lf) continue;
      Builder lb(scene, lf->doc, lf->path, error, &files->game.doc);
      if (!lb.checkTemplates() || !error.empty()) return false;
    }
    if (game && layoutsApart) *layoutsApart = reach.apart(scene);
  }

  return true;
}

}  // namespace crowdrun::data
