// scene builder: makes a scene's objects, templates and layouts from the loaded data files
#include "scenes/scene_builder.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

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

// The keys of an object entry: its own, and those naming a component.
bool isObjectKey(std::string_view k) {
  for (std::string_view own : {"name", "tag", "active", "panel", "position", "rotation", "scale", "template",
                               "behaviours", "children", "at", "row", "grid"})
    if (own == k) return true;
  return isComponentKey(k);
}

class Builder {
 public:
  // `shared`, for a layout, is the game file: its animator presets serve the layout as well.
  Builder(Scene& scene, const json& root, std::string file, std::string& error, const json* shared = nullptr)
      : scene_(scene), root_(root), shared_(shared), r_{error, std::move(file)} {}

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
      scene_.registerTemplate(name, [data, desc, name, file, rootDoc, shared](Scene& scene) -> GameObject& {
        std::string error;
        TemplateBuilding building(name);
        BudgetScope budget(false);
        Builder b(scene, *rootDoc, file, error, shared);
        GameObject* made = b.object(*desc, nullptr, "templates." + name);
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

  // `place`, when given, is the position already read from the entry ("at", "position", or one
  // place of its row or grid).
  GameObject* object(const json& j, GameObject* parent, std::string where, const Vec3* place = nullptr) {
    BudgetScope scope(false);
    ObjectBudget& budget = *tBudget;
    if (budget.made >= kMaxSceneObjects)
      return r_.fail(where, "more than " + std::to_string(kMaxSceneObjects) +
                                " objects in one scene or template copy (the limit)"),
             nullptr;
    if (budget.depth >= kMaxObjectNesting)
      return r_.fail(where, "objects nested more than " + std::to_string(kMaxObjectNesting) +
                                " deep through children and templates (the limit)"),
             nullptr;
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

  // Resolves object references: within `scope` (a template copy or layout) first, then the scene.
  bool resolve(GameObject* scope) {
    for (auto& ref : refs_) {
      GameObject* target = scope ? findIn(*scope, ref.name) : nullptr;
      if (!target) target = scene_.findByName(ref.name);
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
  Reader r_;
  std::vector<PendingRef> refs_;
};

std::string layoutName(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "level%02d", level);
  return buf;
}

}  // namespace

bool buildInto(Scene& scene, const std::shared_ptr<const GameDataFiles>& data, bool game, std::string& error) {
  BudgetScope budget(true);
  const SourceFile& main = game ? data->game : data->splash;
  Builder b(scene, main.doc, main.path, error);
  if (!b.materials() || !b.templates(data, main)) return false;
  // Layout files may bring templates and materials of their own.
  std::vector<std::unique_ptr<Builder>> layoutBuilders;
  if (game)
    for (const auto& lf : data->levels) {
      if (!lf) continue;
      auto lb = std::make_unique<Builder>(scene, lf->doc, lf->path, error, &data->game.doc);
      if (!lb->materials() || !lb->templates(data, *lf)) return false;
      layoutBuilders.push_back(std::move(lb));
    }
  if (auto objs = main.doc.find("objects"); objs != main.doc.end())
    if (!b.objects(*objs, nullptr, "objects")) return false;
  std::vector<std::pair<Builder*, GameObject*>> layouts;
  std::vector<std::unique_ptr<Builder>> sharedBuilders;
  if (game) {
    std::size_t next = 0;
    for (int level = 1; level <= kLevelCount; ++level) {
      GameObject& root = scene.create(layoutName(level));
      root.setActive(false);  // only the chosen level's layout is ever made active
      const auto& lf = data->levels[static_cast<std::size_t>(level - 1)];
      if (!lf) continue;
      if (lf->sameAs) {
        // The other level's objects first, named by its own file; a builder of their own, so that
        // their names resolve within this layout.
        const SourceFile& other = *data->levels[static_cast<std::size_t>(lf->sameAs - 1)];
        auto sb = std::make_unique<Builder>(scene, other.doc, other.path, error, &data->game.doc);
        if (auto objs = other.doc.find("objects"); objs != other.doc.end())
          if (!sb->objects(*objs, &root, "objects")) return false;
        layouts.emplace_back(sb.get(), &root);
        sharedBuilders.push_back(std::move(sb));
      }
      Builder* lb = layoutBuilders[next++].get();
      if (auto objs = lf->doc.find("objects"); objs != lf->doc.end())
        if (!lb->objects(*objs, &root, "objects")) return false;
      layouts.emplace_back(lb, &root);
    }
  }
  if (!b.resolve(nullptr)) return false;
  for (auto& [lb, root] : layouts)
    if (!lb->resolve(root)) return false;
  return true;
}

bool checkBuilds(const std::shared_ptr<const GameDataFiles>& files, std::string& error) {
  struct CheckSink {
    explicit CheckSink(std::string& e) { tCheckError = &e; }
    ~CheckSink() { tCheckError = nullptr; }
  } sink(error);
  for (bool game : {false, true}) {
    Context scratch;
    Log quiet;
    scratch.services.log = &quiet;
    Scene scene(scratch, game ? kGameScene : kSplashScene, "check");
    scene.beginBuild();
    if (!buildInto(scene, files, game, error) || !error.empty()) return false;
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
  }

  return true;
}

}  // namespace crowdrun::data
