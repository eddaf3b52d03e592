// game data: reading, validating and building the splash and game scenes from data/
#include "scenes/game_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/levels.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "scenes/behaviour_registry.h"
#include "scenes/layout_entries.h"

namespace crowdrun {

using json = nlohmann::json;

struct SourceFile {
  std::string path;
  json doc;
  int sameAs = 0;  // a layout that starts with another level's objects ("sameAs": that level)
};

struct GameDataFiles {
  SourceFile game;
  SourceFile splash;
  std::vector<std::optional<SourceFile>> levels;  // index 0 = level 1
};

namespace {

std::string describe(const json& v) {
  std::string s = v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

// Checks how deeply a file nests before it is turned into a document, without recursion: a
// file of arrays nested thousands deep is refused here, naming where it goes too deep.
class DepthScan : public nlohmann::json_sax<json> {
 public:
  explicit DepthScan(std::size_t limit) : limit_(limit) {}
  bool tooDeep() const { return tooDeep_; }
  const std::string& where() const { return where_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (!path_.empty()) path_.back().key = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Step {
    bool array;
    std::size_t index;
    std::string key;
  };
  bool value() {
    if (!path_.empty() && path_.back().array) ++path_.back().index;
    return true;
  }
  bool open(bool array) {
    value();
    if (path_.size() >= limit_) {
      tooDeep_ = true;
      // The first steps and the last: enough to find the place.
      bool cut = false;
      for (std::size_t i = 0; i < path_.size(); ++i) {
        if (i == 4 && path_.size() > 6) {
          where_ += "...";
          i = path_.size() - 2;
          cut = true;
        }
        const Step& st = path_[i];
        if (st.array)
          where_ += "[" + std::to_string(st.index - 1) + "]";
        else
          where_ += (where_.empty() || cut ? "" : ".") + st.key;
        cut = false;
      }
      if (where_.empty()) where_ = "(top level)";
      return false;
    }
    path_.push_back({array, 0, {}});
    return true;
  }
  bool close() {
    if (!path_.empty()) path_.pop_back();
    return true;
  }

  std::size_t limit_;
  bool tooDeep_ = false;
  std::string where_;
  std::vector<Step> path_;
};

bool parseJson(const std::string& path, const std::string& text, SourceFile& f, std::string& error) {
  f.path = path;
  DepthScan scan(kMaxDataDepth);
  json::sax_parse(text, &scan, nlohmann::detail::input_format_t::json, false);
  if (scan.tooDeep()) {
    error = path + ": " + scan.where() + ": nested deeper than " + std::to_string(kMaxDataDepth) +
            " arrays and objects (the limit)";
    return false;
  }
  try {
    f.doc = json::parse(text);
  } catch (const json::exception& e) {
    // The message names the byte where reading stopped, or the number too big to hold (1e999).
    std::string what = e.what();
    if (const auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    error = path + ": not valid JSON (" + what + ")";
    return false;
  }
  if (!f.doc.is_object()) {
    error = path + ": the top level must be an object";
    return false;
  }
  return true;
}

std::string floatText(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(f);
}

bool readText(const std::string& path, bool required, std::optional<std::string>& out, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (required) error = path + ": cannot be read";
    return !required;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// ---- reading values ---------------------------------------------------------------------------
struct Reader {
  std::string& error;
  std::string file;

  bool fail(const std::string& where, const std::string& reason) {
    if (error.empty()) error = file + ": " + where + ": " + reason;
    return false;
  }
  bool number(const json& v, const std::string& where, float& out) {
    if (!v.is_number()) return fail(where, "expected a number, got " + describe(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return fail(where, "number out of range");
    out = static_cast<float>(d);
    return true;
  }
  bool integer(const json& v, const std::string& where, int& out) {
    if (!v.is_number_integer()) return fail(where, "expected an integer, got " + describe(v));
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      return fail(where, "integer out of range");
    out = static_cast<int>(i);
    return true;
  }
  bool boolean(const json& v, const std::string& where, bool& out) {
    if (!v.is_boolean()) return fail(where, "expected true or false, got " + describe(v));
    out = v.get<bool>();
    return true;
  }
  bool text(const json& v, const std::string& where, std::string& out) {
    if (!v.is_string()) return fail(where, "expected a string, got " + describe(v));
    out = v.get<std::string>();
    return true;
  }
  bool vec(const json& v, const std::string& where, float* out, std::size_t n, std::size_t minN) {
    if (!v.is_array() || v.size() < minN || v.size() > n) {
      const std::string count = minN == n ? std::to_string(n) : std::to_string(minN) + " or " + std::to_string(n);
      return fail(where, "expected an array of " + count + " numbers, got " + describe(v));
    }
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!number(v[i], where + "[" + std::to_string(i) + "]", out[i])) return false;
    return true;
  }
  bool vec3(const json& v, const std::string& where, Vec3& out) {
    float f[3] = {out.x, out.y, out.z};
    if (!vec(v, where, f, 3, 3)) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
  bool vec2(const json& v, const std::string& where, Vec2& out) {
    float f[2] = {out.x, out.y};
    if (!vec(v, where, f, 2, 2)) return false;
    out = {f[0], f[1]};
    return true;
  }
  bool colour(const json& v, const std::string& where, Colour& out) {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
        if (end && *end == '\0') {
          if (s.size() == 7)
            out = {((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f, 1.0f};
          else
            out = {((n >> 24) & 255) / 255.0f, ((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f,
                   (n & 255) / 255.0f};
          return true;
        }
      }
      return fail(where, "expected a colour (#rrggbb, #rrggbbaa or [r, g, b(, a)]), got " + describe(v));
    }
    float f[4] = {0, 0, 0, 1};
    if (!vec(v, where, f, 4, 3)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // Checks that an object has only the keys listed (keys starting with '_' are comments).
  bool onlyKeys(const json& obj, const std::string& where, std::initializer_list<std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '_') continue;
      bool ok = false;
      for (auto a : allowed)
        if (a == k) ok = true;
      if (!ok) return fail(where + "." + k, "unknown field");
    }
    return true;
  }
  bool isObject(const json& v, const std::string& where) {
    if (!v.is_object()) return fail(where, "expected an object, got " + describe(v));
    return true;
  }
};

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

// ---- scene-set fields from JSON --------------------------------------------------------------
struct PendingRef {
  ObjectRef* single = nullptr;
  std::vector<ObjectRef>* list = nullptr;
  std::size_t index = 0;
  std::string name;
  std::string where;
};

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
    {"fireworks", "pointss", 2, "the two launch points"},
    {"platorm", "points", 7, "the arena's seven spawn points"},
};

// Behaviours that find another class's shared instance in their scene.
struct SceneNeed {
  std::string_view type;
  std::string_view needs;
};
constexpr SceneNeed kSceneNeeds[] = {
    {"SwipeDetector", "platorm"},
    {"camfolloww", "platorm"},
    {"platorm", "GameManager"},
};

// ---- building objects ----------------------------------------------------------------------------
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
    if (!r_.onlyKeys(
            j, where,
            {"name",       "tag",       "active", "panel",  "position", "rotation",        "scale",     "template",
             "renderer",   "particles", "camera", "line",   "animator", "legacyAnimation", "audio",     "widget",
             "text",       "slider",    "image",  "canvas", "button",   "collider",        "colliders", "rigidbody",
             "behaviours", "children",  "at",     "row",    "grid"}))
      return nullptr;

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
    if (!r_.isObject(j, where) || !r_.onlyKeys(j, where, {"type", "enabled", "fields"})) return false;
    std::string type;
    auto t = j.find("type");
    if (t == j.end()) return r_.fail(where, "missing \"type\"");
    if (!r_.text(*t, where + ".type", type)) return false;
    auto b = BehaviourRegistry::game().make(type);
    if (!b) return r_.fail(where + ".type", "no behaviour class named \"" + type + "\"");
    const std::string w = where + " (" + type + ")";
    static const json kNoFields = json::object();
    const json* fields = &kNoFields;
    if (auto f = j.find("fields"); f != j.end()) {
      if (!r_.isObject(*f, w + ".fields")) return false;
      fields = &*f;
    }
    JsonFieldBinder binder(r_, *fields, w + ".fields", scene_, refs_);
    b->bindFields(binder);
    if (!binder.finish()) return false;
    for (const ListMinimum& m : kListMinimums) {
      if (m.type != type) continue;
      auto f = fields->find(std::string(m.field));
      if (f == fields->end() || !f->is_array() || f->size() < m.least)
        return r_.fail(w + ".fields." + std::string(m.field),
                       "needs at least " + std::to_string(m.least) + " object names (" + m.why + ")");
    }
    bool enabled = true;
    if (auto e = j.find("enabled"); e != j.end() && !r_.boolean(*e, w + ".enabled", enabled)) return false;
    b->setEnabled(enabled);
    o.attach(std::move(b));
    return true;
  }

  bool components(const json& j, GameObject& o, const std::string& where) {
    if (auto v = j.find("renderer"); v != j.end()) {
      const std::string w = where + ".renderer";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"mesh", "material", "tint", "enabled"})) return false;
      Renderer& c = o.add<Renderer>();
      if (auto f = v->find("mesh"); f != v->end() && !r_.text(*f, w + ".mesh", c.mesh)) return false;
      if (auto f = v->find("material"); f != v->end()) {
        if (!r_.text(*f, w + ".material", c.material)) return false;
        if (!scene_.hasMaterial(c.material))
          return r_.fail(w + ".material", "no material named \"" + c.material + "\"");
      }
      if (auto f = v->find("tint"); f != v->end() && !r_.colour(*f, w + ".tint", c.tint)) return false;
      if (auto f = v->find("enabled"); f != v->end() && !r_.boolean(*f, w + ".enabled", c.enabled)) return false;
    }
    if (auto v = j.find("particles"); v != j.end()) {
      const std::string w = where + ".particles";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"startColour", "playing", "duration"})) return false;
      ParticleSystem& c = o.add<ParticleSystem>();
      if (auto f = v->find("startColour"); f != v->end() && !r_.colour(*f, w + ".startColour", c.startColour))
        return false;
      if (auto f = v->find("playing"); f != v->end() && !r_.boolean(*f, w + ".playing", c.playing)) return false;
      if (auto f = v->find("duration"); f != v->end() && !r_.number(*f, w + ".duration", c.duration)) return false;
    }
    if (auto v = j.find("camera"); v != j.end()) {
      const std::string w = where + ".camera";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"enabled", "background", "fov", "near", "far", "depth"}))
        return false;
      Camera& c = o.add<Camera>();
      if (auto f = v->find("enabled"); f != v->end() && !r_.boolean(*f, w + ".enabled", c.enabled)) return false;
      if (auto f = v->find("background"); f != v->end() && !r_.colour(*f, w + ".background", c.background))
        return false;
      if (auto f = v->find("fov"); f != v->end() && !r_.number(*f, w + ".fov", c.fieldOfView)) return false;
      if (auto f = v->find("near"); f != v->end() && !r_.number(*f, w + ".near", c.nearClip)) return false;
      if (auto f = v->find("far"); f != v->end() && !r_.number(*f, w + ".far", c.farClip)) return false;
      if (auto f = v->find("depth"); f != v->end() && !r_.number(*f, w + ".depth", c.depth)) return false;
    }
    if (auto v = j.find("line"); v != j.end()) {
      const std::string w = where + ".line";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"points", "colour", "width", "enabled"})) return false;
      LineRenderer& c = o.add<LineRenderer>();
      if (auto f = v->find("points"); f != v->end()) {
        if (!f->is_array()) return r_.fail(w + ".points", "expected an array of points");
        for (std::size_t i = 0; i < f->size(); ++i) {
          Vec3 p{0.0f};
          if (!r_.vec3((*f)[i], w + ".points[" + std::to_string(i) + "]", p)) return false;
          c.points.push_back(p);
        }
      }
      if (auto f = v->find("colour"); f != v->end() && !r_.colour(*f, w + ".colour", c.colour)) return false;
      if (auto f = v->find("width"); f != v->end() && !r_.number(*f, w + ".width", c.width)) return false;
      if (auto f = v->find("enabled"); f != v->end() && !r_.boolean(*f, w + ".enabled", c.enabled)) return false;
    }
    if (auto v = j.find("animator"); v != j.end() && !animator(*v, o, where + ".animator")) return false;
    if (auto v = j.find("legacyAnimation"); v != j.end()) {
      const std::string w = where + ".legacyAnimation";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"clips"})) return false;
      LegacyAnimation& c = o.add<LegacyAnimation>();
      if (auto f = v->find("clips"); f != v->end()) {
        if (!f->is_array()) return r_.fail(w + ".clips", "expected an array of clip names");
        for (std::size_t i = 0; i < f->size(); ++i) {
          std::string s;
          if (!r_.text((*f)[i], w + ".clips[" + std::to_string(i) + "]", s)) return false;
          c.clips.push_back(s);
        }
      }
    }
    if (auto v = j.find("audio"); v != j.end()) {
      const std::string w = where + ".audio";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"clip", "loop", "volume"})) return false;
      AudioSource& c = o.add<AudioSource>();
      if (auto f = v->find("clip"); f != v->end() && !r_.text(*f, w + ".clip", c.clip)) return false;
      if (auto f = v->find("loop"); f != v->end() && !r_.boolean(*f, w + ".loop", c.loop)) return false;
      if (auto f = v->find("volume"); f != v->end() && !r_.number(*f, w + ".volume", c.volume)) return false;
    }
    if (auto v = j.find("widget"); v != j.end()) {
      const std::string w = where + ".widget";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"anchor", "size", "offset", "background"})) return false;
      Widget& c = o.add<Widget>();
      if (auto f = v->find("anchor"); f != v->end() && !r_.vec2(*f, w + ".anchor", c.anchor)) return false;
      if (auto f = v->find("size"); f != v->end() && !r_.vec2(*f, w + ".size", c.size)) return false;
      if (auto f = v->find("offset"); f != v->end() && !r_.vec2(*f, w + ".offset", c.offset)) return false;
      if (auto f = v->find("background"); f != v->end() && !r_.colour(*f, w + ".background", c.background))
        return false;
    }
    if (auto v = j.find("text"); v != j.end()) {
      const std::string w = where + ".text";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"text", "size", "colour"})) return false;
      Text& c = o.add<Text>();
      if (auto f = v->find("text"); f != v->end() && !r_.text(*f, w + ".text", c.text)) return false;
      if (auto f = v->find("size"); f != v->end() && !r_.number(*f, w + ".size", c.fontSize)) return false;
      if (auto f = v->find("colour"); f != v->end() && !r_.colour(*f, w + ".colour", c.colour)) return false;
    }
    if (auto v = j.find("slider"); v != j.end()) {
      const std::string w = where + ".slider";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"min", "max", "value", "fill"})) return false;
      Slider& c = o.add<Slider>();
      if (auto f = v->find("min"); f != v->end() && !r_.number(*f, w + ".min", c.minValue)) return false;
      if (auto f = v->find("max"); f != v->end() && !r_.number(*f, w + ".max", c.maxValue)) return false;
      if (auto f = v->find("value"); f != v->end() && !r_.number(*f, w + ".value", c.value)) return false;
      if (auto f = v->find("fill"); f != v->end() && !r_.colour(*f, w + ".fill", c.fill)) return false;
    }
    if (auto v = j.find("image"); v != j.end()) {
      const std::string w = where + ".image";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"picture", "colour"})) return false;
      Image& c = o.add<Image>();
      if (auto f = v->find("picture"); f != v->end() && !r_.text(*f, w + ".picture", c.picture)) return false;
      if (auto f = v->find("colour"); f != v->end() && !r_.colour(*f, w + ".colour", c.colour)) return false;
    }
    if (auto v = j.find("canvas"); v != j.end()) {
      const std::string w = where + ".canvas";
      if (!r_.isObject(*v, w) || !r_.onlyKeys(*v, w, {"mode"})) return false;
      Canvas& c = o.add<Canvas>();
      if (auto f = v->find("mode"); f != v->end()) {
        std::string m;
        if (!r_.text(*f, w + ".mode", m)) return false;
        if (m == "overlay")
          c.mode = Canvas::Mode::ScreenOverlay;
        else if (m == "camera")
          c.mode = Canvas::Mode::CameraSpace;
        else
          return r_.fail(w + ".mode", "expected \"overlay\" or \"camera\", got " + describe(*f));
      }
    }
    if (auto v = j.find("button"); v != j.end() && !button(*v, o, where + ".button")) return false;
    if (auto v = j.find("collider"); v != j.end() && !collider(*v, o, where + ".collider")) return false;
    if (auto v = j.find("colliders"); v != j.end()) {
      if (!v->is_array()) return r_.fail(where + ".colliders", "expected an array of colliders");
      for (std::size_t i = 0; i < v->size(); ++i)
        if (!collider((*v)[i], o, where + ".colliders[" + std::to_string(i) + "]")) return false;
    }
    if (auto v = j.find("rigidbody"); v != j.end()) {
      const std::string w = where + ".rigidbody";
      if (!r_.isObject(*v, w) ||
          !r_.onlyKeys(*v, w, {"mass", "kinematic", "gravity", "freezeRotation", "drag", "angularDrag", "velocity"}))
        return false;
      RigidBody& c = o.addRigidBody();
      bool kin = false;
      if (auto f = v->find("mass"); f != v->end() && !r_.number(*f, w + ".mass", c.mass)) return false;
      if (c.mass <= 0.0f) return r_.fail(w + ".mass", "must be above 0");
      if (auto f = v->find("gravity"); f != v->end() && !r_.boolean(*f, w + ".gravity", c.gravity)) return false;
      if (auto f = v->find("freezeRotation"); f != v->end() && !r_.boolean(*f, w + ".freezeRotation", c.freezeRotation))
        return false;
      if (auto f = v->find("drag"); f != v->end() && !r_.number(*f, w + ".drag", c.drag)) return false;
      if (auto f = v->find("angularDrag"); f != v->end() && !r_.number(*f, w + ".angularDrag", c.angularDrag))
        return false;
      if (auto f = v->find("kinematic"); f != v->end() && !r_.boolean(*f, w + ".kinematic", kin)) return false;
      if (auto f = v->find("velocity"); f != v->end() && !r_.vec3(*f, w + ".velocity", c.startVelocity)) return false;
      c.setKinematic(kin);
      scene_.collidersChanged(o);  // the body's mass and flags are now known
    }
    return true;
  }

  bool animator(const json& v, GameObject& o, const std::string& w) {
    const json* desc = &v;
    if (v.is_string()) {
      // A named parameter set from the file's "animators", else from the game file's.
      const std::string name = v.get<std::string>();
      desc = nullptr;
      for (const json* doc : {&root_, shared_}) {
        if (!doc) continue;
        auto sets = doc->find("animators");
        if (sets != doc->end() && sets->is_object() && sets->contains(name)) {
          desc = &(*sets)[name];
          break;
        }
      }
      if (!desc) return r_.fail(w, "no animator preset named \"" + name + "\"");
    }
    if (!r_.isObject(*desc, w) || !r_.onlyKeys(*desc, w, {"bool", "float", "int"})) return false;
    Animator& a = o.add<Animator>();
    const std::pair<const char*, Animator::Kind> kinds[] = {
        {"bool", Animator::Kind::Bool}, {"float", Animator::Kind::Float}, {"int", Animator::Kind::Int}};
    for (const auto& [key, kind] : kinds) {
      auto f = desc->find(key);
      if (f == desc->end()) continue;
      if (!f->is_array()) return r_.fail(w + "." + key, "expected an array of parameter names");
      for (std::size_t i = 0; i < f->size(); ++i) {
        std::string n;
        if (!r_.text((*f)[i], w + "." + key + "[" + std::to_string(i) + "]", n)) return false;
        a.declare(n, kind);
      }
    }
    return true;
  }

  bool button(const json& v, GameObject& o, const std::string& w) {
    if (!r_.isObject(v, w) || !r_.onlyKeys(v, w, {"call", "target", "argument", "label", "interactable"})) return false;
    Button& b = o.add<Button>();
    auto call = v.find("call");
    if (call == v.end()) return r_.fail(w, "missing \"call\" (Class.operation)");
    // One call, or a list of them made in order.
    std::vector<std::string> calls;
    if (call->is_array()) {
      if (call->empty()) return r_.fail(w + ".call", "expected at least one Class.operation");
      for (std::size_t i = 0; i < call->size(); ++i) {
        std::string c;
        if (!r_.text((*call)[i], w + ".call[" + std::to_string(i) + "]", c)) return false;
        calls.push_back(c);
      }
    } else {
      std::string c;
      if (!r_.text(*call, w + ".call", c)) return false;
      calls.push_back(c);
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::string where = call->is_array() ? w + ".call[" + std::to_string(i) + "]" : w + ".call";
      const auto dot = calls[i].find('.');
      if (dot == std::string::npos) return r_.fail(where, "expected Class.operation, got \"" + calls[i] + "\"");
      const std::string cls = calls[i].substr(0, dot);
      const std::string op = calls[i].substr(dot + 1);
      if (cls == "object") {
        if (op != "show" && op != "hide") return r_.fail(where, "object has no operation \"" + op + "\" (show, hide)");
        if (!v.contains("target")) return r_.fail(w, "object." + op + " needs a \"target\" object");
        continue;
      }
      auto probe = BehaviourRegistry::game().make(cls);
      if (!probe) return r_.fail(where, "no behaviour class named \"" + cls + "\"");
      OperationTable table;
      probe->bindOperations(table);
      if (!table.find(op)) return r_.fail(where, cls + " has no operation \"" + op + "\"");
    }
    b.operation = calls.front();
    b.alsoCalls.assign(calls.begin() + 1, calls.end());
    if (auto f = v.find("target"); f != v.end() && !r_.text(*f, w + ".target", b.target)) return false;
    if (auto f = v.find("argument"); f != v.end()) {
      if (f->is_number_integer())
        b.argument = std::to_string(f->get<std::int64_t>());
      else if (!r_.text(*f, w + ".argument", b.argument))
        return false;
    }
    if (auto f = v.find("label"); f != v.end() && !r_.text(*f, w + ".label", b.label)) return false;
    if (auto f = v.find("interactable"); f != v.end() && !r_.boolean(*f, w + ".interactable", b.interactable))
      return false;
    return true;
  }

  bool collider(const json& v, GameObject& o, const std::string& w) {
    if (!r_.isObject(v, w) ||
        !r_.onlyKeys(v, w, {"shape", "size", "radius", "height", "center", "trigger", "enabled", "friction"}))
      return false;
    ShapeDesc s;
    std::string shape = "box";
    if (auto f = v.find("shape"); f != v.end() && !r_.text(*f, w + ".shape", shape)) return false;
    if (shape == "box")
      s.kind = ShapeKind::Box;
    else if (shape == "sphere")
      s.kind = ShapeKind::Sphere;
    else if (shape == "capsule")
      s.kind = ShapeKind::Capsule;
    else
      return r_.fail(w + ".shape", "expected \"box\", \"sphere\" or \"capsule\", got \"" + shape + "\"");
    Vec3 size{1.0f};
    if (auto f = v.find("size"); f != v.end() && !r_.vec3(*f, w + ".size", size)) return false;
    s.halfExtents = size * 0.5f;
    if (auto f = v.find("radius"); f != v.end() && !r_.number(*f, w + ".radius", s.radius)) return false;
    if (auto f = v.find("height"); f != v.end() && !r_.number(*f, w + ".height", s.height)) return false;
    if (auto f = v.find("center"); f != v.end() && !r_.vec3(*f, w + ".center", s.centre)) return false;
    if (s.halfExtents.x <= 0 || s.halfExtents.y <= 0 || s.halfExtents.z <= 0 || s.radius <= 0 || s.height <= 0)
      return r_.fail(w, "sizes must be above 0");
    if (s.kind == ShapeKind::Capsule && s.height < 2.0f * s.radius)
      return r_.fail(w + ".height", "a capsule's height (" + floatText(s.height) +
                                        ") counts both caps, so it must be at least twice its radius (" +
                                        floatText(s.radius) + ")");
    bool trigger = false, enabled = true;
    float friction = 0.5f;
    if (auto f = v.find("trigger"); f != v.end() && !r_.boolean(*f, w + ".trigger", trigger)) return false;
    if (auto f = v.find("enabled"); f != v.end() && !r_.boolean(*f, w + ".enabled", enabled)) return false;
    if (auto f = v.find("friction"); f != v.end() && !r_.number(*f, w + ".friction", friction)) return false;
    o.addCollider(s, trigger);
    o.colliders().back().friction = friction;
    if (!enabled) o.setColliderEnabled(o.colliders().size() - 1, false);
    return true;
  }

  Scene& scene_;
  const json& root_;
  const json* shared_;
  Reader r_;
  std::vector<PendingRef> refs_;
};

std::string levelFileName(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.json", level);
  return buf;
}

std::string layoutName(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "level%02d", level);
  return buf;
}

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

bool validateFile(const SourceFile& f, std::initializer_list<std::string_view> keys, std::string& error) {
  Reader r{error, f.path};
  return r.onlyKeys(f.doc, "(top level)", keys);
}

}  // namespace

GameData::GameData() = default;
GameData::~GameData() = default;

std::string GameData::defaultDataDir() {
  if (const char* d = std::getenv("CROWDRUN_DATA")) return d;
  return CROWDRUN_DATA_DIR;
}

std::shared_ptr<const GameData> GameData::load(const std::string& dataDir, const std::string& levelsDir,
                                               std::string& error) {
  error.clear();
  GameDataTexts texts;
  std::optional<std::string> t;
  if (!readText(dataDir + "/game.json", true, t, error)) return nullptr;
  texts.game = {dataDir + "/game.json", std::move(*t)};
  t.reset();
  if (!readText(dataDir + "/splash.json", true, t, error)) return nullptr;
  texts.splash = {dataDir + "/splash.json", std::move(*t)};
  texts.levels.resize(kLevelCount);
  for (int level = 1; level <= kLevelCount; ++level) {
    const std::string path = levelsDir + "/" + levelFileName(level);
    t.reset();
    if (!readText(path, false, t, error)) return nullptr;
    if (t) texts.levels[static_cast<std::size_t>(level - 1)] = DataText{path, std::move(*t)};
  }
  return fromTexts(texts, error);
}

std::shared_ptr<const GameData> GameData::fromTexts(const GameDataTexts& texts, std::string& error) {
  error.clear();
  auto files = std::make_shared<GameDataFiles>();
  if (!parseJson(texts.game.path, texts.game.text, files->game, error)) return nullptr;
  if (!parseJson(texts.splash.path, texts.splash.text, files->splash, error)) return nullptr;
  if (!validateFile(files->game, {"materials", "animators", "templates", "objects"}, error)) return nullptr;
  if (!validateFile(files->splash, {"materials", "animators", "templates", "objects"}, error)) return nullptr;
  files->levels.resize(kLevelCount);
  for (int level = 1; level <= kLevelCount; ++level) {
    const auto i = static_cast<std::size_t>(level - 1);
    if (i >= texts.levels.size() || !texts.levels[i]) continue;
    SourceFile lf;
    if (!parseJson(texts.levels[i]->path, texts.levels[i]->text, lf, error)) return nullptr;
    if (!validateFile(lf, {"level", "sameAs", "materials", "animators", "templates", "objects"}, error)) return nullptr;
    if (auto n = lf.doc.find("level");
        n != lf.doc.end() && (!n->is_number_integer() || n->get<std::int64_t>() != level)) {
      error = lf.path + ": level: expected " + std::to_string(level) + ", got " + describe(*n);
      return nullptr;
    }
    if (auto n = lf.doc.find("sameAs"); n != lf.doc.end()) {
      if (!n->is_number_integer() || n->get<std::int64_t>() < 1 || n->get<std::int64_t>() > kLevelCount ||
          n->get<std::int64_t>() == level) {
        error = lf.path + ": sameAs: expected the number of another level (1 to " + std::to_string(kLevelCount) +
                "), got " + describe(*n);
        return nullptr;
      }
      lf.sameAs = static_cast<int>(n->get<std::int64_t>());
    }
    files->levels[i] = std::move(lf);
  }
  // A layout shares the objects of a level whose file is there and shares no one else's.
  for (const auto& lf : files->levels) {
    if (!lf || !lf->sameAs) continue;
    const auto& other = files->levels[static_cast<std::size_t>(lf->sameAs - 1)];
    if (!other) {
      error = lf.value().path + ": sameAs: level " + std::to_string(lf->sameAs) + " has no layout file";
      return nullptr;
    }
    if (other->sameAs) {
      error = lf.value().path + ": sameAs: level " + std::to_string(lf->sameAs) +
              " itself starts from another level's layout (share the first one)";
      return nullptr;
    }
  }

  // Build both scenes once, untouched by any service, to find every fault now rather than mid-run.
  std::shared_ptr<const GameDataFiles> shared = files;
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
    if (!buildInto(scene, shared, game, error) || !error.empty()) return nullptr;
    for (const SceneNeed& n : kSceneNeeds)
      if (scene.findBehaviourNamed(n.type) && !scene.findBehaviourNamed(n.needs)) {
        error = (game ? files->game : files->splash).path + ": objects: a " + std::string(n.type) +
                " behaviour needs a " + std::string(n.needs) + " behaviour in the same scene";
        return nullptr;
      }
    const SourceFile& main = game ? files->game : files->splash;
    Builder b(scene, main.doc, main.path, error);
    if (!b.checkTemplates() || !error.empty()) return nullptr;
    for (const auto& lf : files->levels) {
      if (!game || !lf) continue;
      Builder lb(scene, lf->doc, lf->path, error, &files->game.doc);
      if (!lb.checkTemplates() || !error.empty()) return nullptr;
    }
  }

  auto data = std::shared_ptr<GameData>(new GameData());
  data->files_ = shared;
  return data;
}

bool GameData::buildSplash(Scene& scene, std::string& error) const { return buildInto(scene, files_, false, error); }

bool GameData::buildGame(Scene& scene, std::string& error) const { return buildInto(scene, files_, true, error); }

void GameData::addScenes(Engine& engine, std::shared_ptr<const GameData> data) {
  engine.addScene(kSplashScene, "splash", [data](Scene& s, std::string& e) { return data->buildSplash(s, e); });
  engine.addScene(kGameScene, "game", [data](Scene& s, std::string& e) { return data->buildGame(s, e); });
}

int GameData::layoutCount() const {
  int n = 0;
  for (const auto& l : files_->levels)
    if (l) ++n;
  return n;
}

}  // namespace crowdrun
