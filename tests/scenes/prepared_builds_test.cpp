// entries read once: a scene made from them, and every template copy, is the scene made by
// reading every entry's data again, down to each component's and behaviour field's value
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/levels.h"
#include "platform/context.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "scenes/scene_builder.h"

namespace crowdrun {
namespace {

// Writes out every field a behaviour binds, with its value.
class FieldDump : public FieldBinder {
 public:
  // The binder interface takes fields by reference so they can be written, but this one only reads
  // them. Binding a behaviour to it therefore lists the fields and leaves them unchanged. The
  // stream is held by reference and must outlive the dump.
  explicit FieldDump(std::ostream& out) : out_(out) {}
  void field(std::string_view n, bool& v) override { out_ << ' ' << n << '=' << v; }
  void field(std::string_view n, int& v) override { out_ << ' ' << n << '=' << v; }
  void field(std::string_view n, float& v) override { out_ << ' ' << n << '=' << v; }
  // Quotes make an empty string or one with spaces visible in the line.
  void field(std::string_view n, std::string& v) override { out_ << ' ' << n << "=\"" << v << '"'; }
  void field(std::string_view n, Vec3& v) override { out_ << ' ' << n << '=' << text(v); }
  void field(std::string_view n, Colour& v) override { out_ << ' ' << n << '=' << text(v); }
  // References are written as object ids, since two scenes built apart never share addresses but
  // should give the same ids.
  void field(std::string_view n, ObjectRef& v) override { out_ << ' ' << n << '=' << idOf(v); }
  void field(std::string_view n, std::vector<ObjectRef>& v) override {
    out_ << ' ' << n << "=[";
    for (const ObjectRef& r : v) out_ << idOf(r) << ',';
    out_ << ']';
  }
  // Template and material references are compared by name, with a T or an M in front to keep the
  // two kinds distinct in the text.
  void field(std::string_view n, TemplateRef& v) override { out_ << ' ' << n << "=T" << v.name; }
  void field(std::string_view n, MaterialRef& v) override { out_ << ' ' << n << "=M" << v.name; }
  void field(std::string_view n, std::vector<MaterialRef>& v) override {
    out_ << ' ' << n << "=[";
    for (const MaterialRef& m : v) out_ << m.name << ',';
    out_ << ']';
  }
  void field(std::string_view n, std::vector<int>& v) override { list(n, v); }
  void field(std::string_view n, std::vector<float>& v) override { list(n, v); }

  // The stream's default precision is six significant digits, so a smaller difference between two
  // values does not show in the dump.
  static std::string text(Vec3 v) {
    std::ostringstream s;
    s << '(' << v.x << ',' << v.y << ',' << v.z << ')';
    return s.str();
  }
  static std::string text(Vec2 v) {
    std::ostringstream s;
    s << '(' << v.x << ',' << v.y << ')';
    return s.str();
  }
  static std::string text(Colour c) {
    std::ostringstream s;
    s << '(' << c.x << ',' << c.y << ',' << c.z << ',' << c.w << ')';
    return s.str();
  }

 private:
  static std::string idOf(const ObjectRef& r) { return r.get() ? std::to_string(r.get()->id()) : "none"; }
  // Each element is followed by a comma, the last one too: 1 and 2 give [1,2,] and an empty list
  // gives []. Lists of different length therefore give different text.
  template <class T>
  void list(std::string_view n, const std::vector<T>& v) {
    out_ << ' ' << n << "=[";
    for (T x : v) out_ << x << ',';
    out_ << ']';
  }
  std::ostream& out_;
};

// Every object of the scene, in creation order, with all it holds: one line each.
std::string dump(const Scene& scene) {
  std::ostringstream out;
  for (const auto& op : scene.objects()) {
    GameObject& o = *op;
    // The two digits after "on=" are the object's own flag and its state under its parents, so 10
    // is an active object below an inactive one. A parent of 0 stands for none.
    out << o.id() << ' ' << o.name() << " tag=" << o.tag() << " on=" << o.activeSelf() << o.activeInHierarchy()
        << " panel=" << o.isPanel() << " parent=" << (o.parent() ? o.parent()->id() : 0)
        << " at=" << FieldDump::text(o.localPosition()) << " turn=" << FieldDump::text(o.localEulerAngles())
        << " scale=" << FieldDump::text(o.localScale());
    // From here on a component that is absent writes nothing, so one found on only one side makes
    // the lines differ. A field added to a component must be added here as well, or a difference
    // in it goes unnoticed.
    if (auto* c = o.get<Renderer>())
      out << " renderer " << c->mesh << ' ' << c->material << FieldDump::text(c->tint) << c->enabled;
    if (auto* c = o.get<ParticleSystem>())
      out << " particles " << FieldDump::text(c->startColour) << c->playing << c->duration;
    if (auto* c = o.get<Camera>())
      out << " camera " << c->enabled << FieldDump::text(c->background) << c->fieldOfView << ',' << c->nearClip << ','
          << c->farClip << ',' << c->depth;
    if (auto* c = o.get<LineRenderer>()) {
      out << " line";
      for (Vec3 p : c->points) out << FieldDump::text(p);
      out << FieldDump::text(c->colour) << c->width << c->enabled;
    }
    if (auto* c = o.get<Animator>()) {
      out << " animator";
      // Parameters are written in stored order with their kind, so merging a template's list and
      // an entry's in another order counts as a difference.
      for (const auto& p : c->params) out << ' ' << p.name << ':' << static_cast<int>(p.kind);
    }
    if (auto* c = o.get<LegacyAnimation>()) {
      out << " clips";
      for (const auto& n : c->clips) out << ' ' << n;
    }
    if (auto* c = o.get<AudioSource>()) out << " audio " << c->clip << c->loop << c->volume;
    if (auto* c = o.get<Widget>())
      out << " widget " << FieldDump::text(c->anchor) << FieldDump::text(c->size) << FieldDump::text(c->offset)
          << FieldDump::text(c->background);
    if (auto* c = o.get<Text>()) out << " text \"" << c->text << '"' << c->fontSize << FieldDump::text(c->colour);
    if (auto* c = o.get<Slider>())
      out << " slider " << c->minValue << ',' << c->maxValue << ',' << c->value << FieldDump::text(c->fill);
    if (auto* c = o.get<Image>()) out << " image " << c->picture << FieldDump::text(c->colour);
    if (auto* c = o.get<Canvas>()) out << " canvas " << static_cast<int>(c->mode);
    if (auto* c = o.get<Button>()) {
      out << " button " << c->operation << " target=" << c->target << " arg=" << c->argument << " label=" << c->label
          << c->interactable;
      for (const auto& a : c->alsoCalls) out << " +" << a;
    }
    // An object can hold several colliders, and they are written in order; an entry that replaced
    // its template's colliders would give fewer of them.
    for (const Collider& c : o.colliders())
      out << " collider " << static_cast<int>(c.shape.kind) << FieldDump::text(c.shape.halfExtents) << c.shape.radius
          << ',' << c.shape.height << FieldDump::text(c.shape.centre) << c.trigger << c.enabled << c.friction;
    if (const RigidBody* b = o.rigidBody())
      out << " body " << b->mass << b->gravity << b->freezeRotation << b->drag << ',' << b->angularDrag
          << FieldDump::text(b->startVelocity) << b->kinematic();
    for (const auto& b : o.behaviours()) {
      out << " | " << b->className() << " enabled=" << b->enabled();
      // Writes into the same stream, so the fields follow their behaviour's name on the object's
      // line.
      FieldDump fields(out);
      b->bindFields(fields);
    }
    out << '\n';
  }
  return out.str();
}

// A scene built from the data either way, and one copy of each of its templates after the build.
class Built {
 public:
  // The log is a member and is already constructed when the context gets its address here. The
  // scene is declared last and so is destroyed first, while the context and log it uses still
  // exist.
  Built(const GameData& data, bool game, bool prepared) {
    ctx_.services.log = &log_;
    scene_ = std::make_unique<Scene>(ctx_, game ? kGameScene : kSplashScene, "built");
    scene_->beginBuild();
    // This switch lies outside the object and affects later builds too. It is set before the build
    // and stays set while the templates are copied, so both are made the same way.
    data::setPreparedBuilds(prepared);
    std::string error;
    const bool ok = game ? data.buildGame(*scene_, error) : data.buildSplash(*scene_, error);
    // An expectation and not an exit, so a failed build still reaches the line that turns the
    // switch back on.
    EXPECT_TRUE(ok) << error;
    // The copies come after the scene's own objects and so appear at the end of the dump. The
    // position is different on each axis, so a lost or swapped coordinate shows.
    for (const std::string& t : scene_->templateNames()) scene_->instantiate(TemplateRef{t}, Vec3{1, 2, 3}, kIdentity);
    data::setPreparedBuilds(true);
  }
  // Returns text that does not depend on the scene, which lets the tests use a temporary Built.
  // The qualified name is needed because this member hides the free function.
  std::string dump() const { return crowdrun::dump(*scene_); }

 private:
  Context ctx_;
  Log log_;
  std::unique_ptr<Scene> scene_;
};

// Compares line by line, so a failure names the first object that differs instead of printing two
// whole scenes. An assertion in here ends only this helper, and the calling test goes on.
void expectSameLines(const std::string& read, const std::string& prepared) {
  std::istringstream a(read), b(prepared);
  std::string la, lb;
  int line = 0;
  while (std::getline(a, la)) {
    ++line;
    // The prepared build has run out of objects first; the extra ones are caught after the loop.
    ASSERT_TRUE(std::getline(b, lb)) << "the prepared build stops before line " << line << ": " << la;
    ASSERT_EQ(la, lb) << "line " << line;
  }
  EXPECT_FALSE(std::getline(b, lb)) << "the prepared build has more: " << lb;
}

TEST(PreparedBuilds, TheGameAndSplashScenesAreTheScenesReadFromTheData) {
  std::string error;
  auto data = GameData::load(GameData::defaultDataDir(), GameData::defaultDataDir() + "/levels", error);
  ASSERT_NE(data, nullptr) << error;
  for (bool game : {true, false}) {
    SCOPED_TRACE(game ? "game scene" : "splash scene");
    // The reference is made with preparation off. The whole scene is gone by the end of the
    // statement and only its text is kept.
    const std::string read = Built(*data, game, false).dump();
    // Two empty dumps would be equal, so the reference must hold at least one object.
    ASSERT_NE(read.find('\n'), std::string::npos);
    // Twice: the first build reads the entries once, the second only uses what was read.
    expectSameLines(read, Built(*data, game, true).dump());
    expectSameLines(read, Built(*data, game, true).dump());
  }
}

// Entries that add to what their template's copy already has: the components go onto the
// copy's own as they would when read, not in place of them.
TEST(PreparedBuilds, AnEntryAddsToTheComponentsOfItsTemplatesCopy) {
  GameDataTexts texts;
  // The entry "again" gives each of the post's components something else. Its body sets only a
  // drag of 0.5 where the template gave a mass of 2 and made it kinematic, so a build that
  // replaced the body would lose both. The nested copy under "plain" takes the same path as a
  // child.
  texts.game = {"game.json", R"({
    "materials": {"red": "#ff0000", "blue": "#0000ff"},
    "templates": {
      "post": {"name": "post", "renderer": {"mesh": "cylinder", "material": "red"},
               "line": {"points": [[0, 0, 0]]}, "animator": {"bool": ["lit"]},
               "button": {"call": "object.show", "target": "post", "label": "first"},
               "collider": {"size": [1, 2, 1]}, "rigidbody": {"mass": 2, "kinematic": true},
               "behaviours": [{"type": "barrior"}]}
    },
    "objects": [
      {"template": "post", "name": "again", "renderer": {"material": "blue"}, "line": {"points": [[1, 1, 1]]},
       "animator": {"float": ["speed"]}, "button": {"call": "object.hide", "target": "again"},
       "colliders": [{"shape": "sphere", "radius": 0.25, "trigger": true}], "rigidbody": {"drag": 0.5},
       "behaviours": [{"type": "Rotate", "enabled": false}],
       "at": [0, 0, 5], "row": {"step": [2, 0, 0], "count": 2}},
      {"name": "plain", "children": [{"template": "post", "tag": "Player", "scale": 2, "active": false}]}
    ]})"};
  // An empty object list is enough, since this test builds only the game scene.
  texts.splash = {"splash.json", R"({"objects": []})"};
  std::string error;
  auto data = GameData::fromTexts(texts, error);
  ASSERT_NE(data, nullptr) << error;
  const std::string read = Built(*data, true, false).dump();
  // Shows that the entry under test really was built, before the two dumps are compared.
  ASSERT_NE(read.find("again"), std::string::npos) << read;
  // Covers the copy inside the scene and also the extra copy of "post" that Built makes
  // afterwards.
  expectSameLines(read, Built(*data, true, true).dump());
}

}  // namespace
}  // namespace crowdrun
