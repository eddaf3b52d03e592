// validate: the loader's verdict file by file, then the content rules on the scene it builds
#include "sim/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include "core/levels.h"
#include "core/tags.h"
#include "crowd/asissstans.h"
#include "crowd/enemy.h"
#include "level/platorm.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "sim/layout_view.h"
#include "track/barrior.h"

namespace crowdrun {

namespace fs = std::filesystem;

namespace {

// 0.85, 2, 1.7: at most two decimals, no trailing zeros.
std::string num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  // The two fixed decimals guarantee a point, where the trimming of zeros stops: "1.70" becomes
  // "1.7", and "100.00" becomes "100." and then "100".
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
  return s == "-0" ? "0" : s;
}

// A box's ends are floats where it stands: 2 deep at z 63.2 measures 1.999996, deep enough.
constexpr float kDepthRounding = 1e-4f;
bool tooShallow(float depth) { return depth < kMinTriggerDepth - kDepthRounding; }

// A jump pad this far before a closed stretch carries the crowd over it.
constexpr float kJumpReach = 15.0f;

// A folder of its own with links to some of the layout files, for loading them apart.
class LayoutPick {
 public:
  // The process id and a running number keep the folders apart, both between runs and between
  // picks alive at the same time. The links are absolute because a relative one would be resolved
  // from the temporary folder.
  explicit LayoutPick(const std::vector<std::string>& files) {
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("crowdrun-validate-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::error_code ec;
    fs::create_directories(dir_, ec);
    for (const auto& f : files) fs::create_symlink(fs::absolute(f), dir_ / fs::path(f).filename(), ec);
  }
  // Removes the links and their folder; remove_all does not follow links, so the layouts
  // themselves stay.
  ~LayoutPick() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

// "file: field: reason" from the loader, split at the file.
DataProblem loaderProblem(const std::string& error) {
  // "a.json: objects[2]: bad tag" gives file "a.json", where "objects[2]" and text "bad tag".
  // Later colons stay in the text, and a message without ": " becomes all text.
  DataProblem p;
  p.rule = "schema";
  const auto colon = error.find(": ");
  if (colon == std::string::npos) {
    p.text = error;
    return p;
  }
  p.file = error.substr(0, colon);
  std::string rest = error.substr(colon + 2);
  const auto next = rest.find(": ");
  if (next != std::string::npos) {
    p.where = rest.substr(0, next);
    p.text = rest.substr(next + 2);
  } else {
    p.text = rest;
  }
  return p;
}

// A closed stretch along one axis: z for ground and hazards, x for the width of a row of barriers.
struct Span {
  float lo, hi;
};

// The parts of [lo, hi] that no span covers.
std::vector<Span> uncovered(std::vector<Span> spans, float lo, float hi, float slack = 0.05f) {
  // Sorted by start, the spans can be swept once, with `at` as the end of the cover so far. Spans
  // 0 to 10 and 12 to 20 over the range 0 to 20 leave the gap 10 to 12. Gaps up to `slack` count
  // as closed, so rounding at the seam between two pieces is not reported.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  std::vector<Span> gaps;
  float at = lo;
  for (const Span& s : spans) {
    // Lies wholly within what is already covered, or before the range.
    if (s.hi <= at) continue;
    if (s.lo > at + slack) gaps.push_back({at, std::min(s.lo, hi)});
    at = std::max(at, s.hi);
    if (at >= hi) break;
  }
  if (at < hi - slack) gaps.push_back({at, hi});
  // Matters when `lo` is not below `hi`: a span further on would otherwise yield a gap in an empty
  // range.
  std::erase_if(gaps, [&](const Span& g) { return g.lo >= hi; });
  return gaps;
}

// An object with its path in the layout, which becomes the "where" of a problem. The pointer is
// borrowed from the built scene.
struct Named {
  GameObject* object;
  std::string where;
};

void walk(GameObject* o, const std::string& where, std::vector<Named>& out) {
  out.push_back({o, where});
  for (GameObject* c : o->children()) walk(c, where + ".children (" + c->name() + ")", out);
}

// Flattens the layout, parents before children, without the root, which has no entry of its own. A
// path reads "objects[3] (Wall).children (Door)". Checks that go through this list need not
// descend into children themselves.
std::vector<Named> layoutObjects(GameObject* root) {
  std::vector<Named> out;
  for (std::size_t i = 0; i < root->childCount(); ++i)
    walk(root->child(i), "objects[" + std::to_string(i) + "] (" + root->child(i)->name() + ")", out);
  return out;
}

// Applies the content rules to one built game and appends what it finds to the caller's list.
// run() must measure the track, the arena and the crowd first, since gameChecks() and
// levelChecks() take their ranges from those fields. A broken rule does not stop the others,
// except where there is nothing left to measure.
class Checker {
 public:
  Checker(BuiltGame& game, std::string gameFile, std::string levelsDir, std::vector<DataProblem>& out)
      : game_(game), gameFile_(std::move(gameFile)), levelsDir_(std::move(levelsDir)), out_(out) {}

  void run(const std::vector<bool>& refused) {
    track_ = game_.track();
    arena_ = game_.arena();
    // Without these two there is no range to check, so the remaining rules are not tried.
    if (!track_ || !arena_) {
      add(gameFile_, "objects", "reachable-arena", "the game scene has no track (ground along the way) or no arena");
      return;
    }
    trackBox_ = bodyBox(*track_);
    arenaBox_ = bodyBox(*arena_);
    // Ends up at the lowest z among the starting members, or the track's far end if that is lower.
    // The sweeps below run from here towards the arena, in rising z.
    startZ_ = trackBox_.hi.z;
    for (GameObject* m : game_.startMembers()) {
      startZ_ = std::min(startZ_, m->position().z);
      // Half the width of a solid capsule, taken across x; a crowd without one keeps the default
      // radius.
      for (const Collider& c : m->colliders())
        if (!c.trigger && c.shape.kind == ShapeKind::Capsule) memberRadius_ = colliderBox(*m, c).size().x * 0.5f;
    }
    // Hazard volumes of the game scene itself count for every level.
    for (const auto& o : game_.scene().objects())
      if (!inLayout(*o)) collectHazards(*o, sceneHazards_);
    gameChecks();
    // A layout the loader refused has been named already.
    for (int level = 1; level <= kLevelCount; ++level)
      if (!refused[static_cast<std::size_t>(level - 1)]) levelChecks(level);
  }

 private:
  void add(std::string file, std::string where, std::string rule, std::string text) {
    out_.push_back({std::move(file), std::move(where), std::move(rule), std::move(text)});
  }

  // Climbs to the outermost ancestor and tests its name for "level" plus two more characters, as
  // in "level07". The scene holds the layouts of all built levels at once, so this test keeps one
  // level's objects from counting for another.
  bool inLayout(const GameObject& o) const {
    for (const GameObject* p = &o; p; p = p->parent())
      if (!p->parent() && p->name().starts_with("level") && p->name().size() == 7) return true;
    return false;
  }

  static Box3 bodyBox(const GameObject& o) {
    Box3 b;
    solidBox(o, b);
    return b;
  }

  // Looks at this object's own trigger colliders and not at its children; callers pass in the
  // objects one by one.
  static void collectHazards(const GameObject& o, std::vector<Box3>& out) {
    if (o.behaviour<barrior>())
      for (const Collider& c : o.colliders())
        if (c.trigger) out.push_back(colliderBox(o, c));
  }

  void gameChecks() {
    // The arena's own trigger is crossed at the crowd's speed too.
    for (const Collider& c : arena_->colliders())
      if (c.trigger && tooShallow(colliderBox(*arena_, c).size().z))
        add(gameFile_, where(*arena_), "trigger-depth", depthText(colliderBox(*arena_, c).size().z));
    // Spawn points and enemy templates hang on this behaviour, so without it the rest has nothing
    // to read.
    const platorm* ctl = arena_->behaviour<platorm>();
    if (!ctl) return;
    // Spawn points: seven of them, on the platform; the fifth is the giant's.
    if (ctl->points.size() < 7)
      add(gameFile_, where(*arena_) + ".platorm.points", "spawn-points",
          "the arena needs 7 enemy spawn points (the giant's is points[5]), it has " +
              std::to_string(ctl->points.size()));
    // Runs over the points that exist even when there are too few, so one pass names both the
    // shortage and the misplaced ones.
    for (std::size_t i = 0; i < ctl->points.size(); ++i) {
      const GameObject* p = ctl->points[i].get();
      const std::string w = where(*arena_) + ".platorm.points[" + std::to_string(i) + "]";
      if (!p) {
        add(gameFile_, w, "spawn-points", "no spawn point");
        continue;
      }
      const Vec3 at = p->position();
      // Bounds in x and z are inclusive. A point may lie a hundredth below the platform's top, to
      // allow for rounding, and no upper height is set.
      if (at.x < arenaBox_.lo.x || at.x > arenaBox_.hi.x || at.z < arenaBox_.lo.z || at.z > arenaBox_.hi.z ||
          at.y < arenaBox_.hi.y - 0.01f)
        add(gameFile_, w, "spawn-points",
            "'" + p->name() + "' at (" + num(at.x) + ", " + num(at.y) + ", " + num(at.z) +
                ") is not on the arena platform (x " + num(arenaBox_.lo.x) + " to " + num(arenaBox_.hi.x) + ", z " +
                num(arenaBox_.lo.z) + " to " + num(arenaBox_.hi.z) + ")");
    }
    // Enemies run to a point in front of their target and stop there: from there their
    // volume must reach the member, or a crowd that has stopped is never attacked.
    for (const auto& [field, ref] : {std::pair{"enemy1", ctl->enemy1}, std::pair{"bigenemy", ctl->bigenemy}}) {
      // An unset reference or an unknown template name is passed over, as there is nothing to
      // measure.
      if (!ref || !game_.scene().hasTemplate(ref.name)) continue;
      // Builds a sample at z 0 without rotation, so a trigger's lowest z, negated, is its reach
      // ahead: a box from -0.8 to 0.8 gives 0.8. With a member radius of 0.35 the two touch up to
      // 1.15 apart, and that sum must be at least kStopAhead.
      GameObject& e = game_.scene().instantiate(ref, Vec3{0.0f, 1.0f, 0.0f}, kIdentity);
      float reach = 0.0f;
      for (const Collider& c : e.colliders())
        if (c.trigger) reach = std::max(reach, -colliderBox(e, c).lo.z);
      if (reach + memberRadius_ < enemy::kStopAhead)
        add(gameFile_, "templates." + ref.name + " (platorm." + field + ")", "enemy-contact",
            "an enemy stops " + num(enemy::kStopAhead) + " units in front of the member it runs at, but its trigger " +
                "reaches " + num(reach) + " ahead and the member's body " + num(memberRadius_) +
                ": a crowd that has stopped is never touched and the battle never starts (reach " +
                num(enemy::kStopAhead - memberRadius_) + " or more)");
      // The sample was for measuring, so it is given up before the level checks go through the
      // scene.
      game_.scene().destroy(e);
    }
  }

  // Counts the parentless objects outside the layouts, so the index follows the scene's own top
  // level. A nested object is not found this way and is named alone.
  std::string where(const GameObject& o) const {
    std::size_t i = 0;
    for (const auto& p : game_.scene().objects()) {
      if (p->parent() || inLayout(*p)) continue;
      if (p.get() == &o) return "objects[" + std::to_string(i) + "] (" + o.name() + ")";
      ++i;
    }
    return o.name();
  }

  static std::string depthText(float depth) {
    return "a trigger volume on the track is " + num(depth) + " units deep along it; the crowd moves " +
           num(kCrowdStep) + " a frame (up to " + num(2 * kCrowdStep) +
           " between two physics steps) and can pass through unseen: make it " + num(kMinTriggerDepth) + " or deeper";
  }

  // Checks one level's layout against the shared track and arena. Problems of the layout are filed
  // under its own file, those of the starting crowd under the game's.
  void levelChecks(int level) {
    std::string file = layoutFile(levelsDir_, level);
    GameObject* root = game_.layout(level);
    const LevelKind kind = levelKind(level);
    // The name is made up here because there may be no file to name: level 7 is reported as
    // "07.json". Nothing further can be checked for this level.
    if (file.empty() || !root) {
      char name[16];
      std::snprintf(name, sizeof name, "%02d.json", level);
      add(levelsDir_ + "/" + name, "(file)", "layout",
          "no layout for level " + std::to_string(level) + " (" + levelKindName(kind) + ")");
      return;
    }
    const std::vector<Named> objects = layoutObjects(root);
    int spawners = 0, guns = 0;
    for (const Named& n : objects) {
      const Thing t = thingOf(*n.object);
      // A comparison adds 0 or 1, so these are plain counts.
      spawners += t == Thing::Spawner;
      guns += t == Thing::TouchCannon;
    }
    if (kind == LevelKind::Cannon) {
      if (spawners == 0 || guns == 0)
        add(file, "objects", "layout",
            "level " + std::to_string(level) + " is a cannon level: its layout needs a runner spawner (instantiate) " +
                "and a touch cannon (cannonfire), it has " + std::to_string(spawners) + " and " + std::to_string(guns));
      // A cannon level is judged by its spawners alone; the track, recruiting and barrier rules
      // below are for levels where a crowd runs.
      cannonSpawns(file, objects);
      return;
    }
    for (const Named& n : objects)
      if (thingOf(*n.object) == Thing::Spawner)
        add(file, n.where, "layout",
            "a runner wave on a " + std::string(levelKindName(kind)) +
                " level ends it as won when the wave is through, whatever the crowd does");

    // The near edge of the arena, where the run along the track ends.
    const float trackEnd = arenaBox_.lo.z;
    // Trigger volumes the crowd runs through.
    for (const Named& n : objects)
      for (const Collider& c : n.object->colliders()) {
        if (!c.trigger || !c.enabled) continue;
        const Box3 b = colliderBox(*n.object, c);
        // The volume must overlap the track in x, the stretch from start to arena in z, and the 2
        // units above the track's surface. The comparisons are strict, so one that merely touches
        // an edge is left out.
        const bool onTrack = b.hi.x > trackBox_.lo.x && b.lo.x < trackBox_.hi.x && b.hi.z > startZ_ &&
                             b.lo.z < trackEnd && b.hi.y > trackBox_.hi.y && b.lo.y < trackBox_.hi.y + 2.0f;
        if (onTrack && tooShallow(b.size().z)) add(file, n.where, "trigger-depth", depthText(b.size().z));
      }

    // Off the track: a hazard beside each edge or below it, all the way to the arena.
    std::vector<Box3> hazards = sceneHazards_;
    for (const Named& n : objects) collectHazards(*n.object, hazards);
    for (int side : {-1, 1}) {
      const float x = side < 0 ? trackBox_.lo.x - 0.75f : trackBox_.hi.x + 0.75f;
      std::vector<Span> spans;
      // A hazard counts if it straddles that line and some of its height lies between 60 below the
      // surface and 1 above it. It may therefore stand beside the track or far below, where a
      // falling member meets it.
      for (const Box3& h : hazards)
        if (h.lo.x <= x && h.hi.x >= x && h.lo.y <= trackBox_.hi.y + 1.0f && h.hi.y >= trackBox_.hi.y - 60.0f)
          spans.push_back({h.lo.z, h.hi.z});
      // What remains is a stretch without a hazard on that side; each gets its own problem, so the
      // message can give its ends.
      for (const Span& g : uncovered(spans, startZ_, trackEnd))
        add(file, "objects", "off-track",
            std::string("a member steered off the ") + (side < 0 ? "left" : "right") + " edge between z " + num(g.lo) +
                " and " + num(g.hi) +
                " meets no hazard volume beside or below the track and is never lost: it keeps the level from "
                "ending (add a volume with a barrior behaviour there)");
    }

    // No idle character joins before the run begins.
    for (const Named& n : objects) {
      // Characters tagged NoRecruit are exempt, since they are not meant to join.
      if (thingOf(*n.object) != Thing::Idle || n.object->compareTag(tags::NoRecruit)) continue;
      const Vec3 at = n.object->position();
      bool near = false;
      // Measures from the position of each Player object in the game scene itself; those inside
      // layouts are left out. Exactly kRecruitDistance away is still far enough.
      for (const auto& o : game_.scene().objects())
        if (o->compareTag(tags::Player) && !inLayout(*o))
          near = near || glm::distance(at, o->position()) < asissstans::kRecruitDistance;
      bool touching = false;
      // Distance between positions misses wide colliders, so the boxes are compared as well,
      // triggers included.
      for (GameObject* m : game_.startMembers())
        for (const Collider& mc : m->colliders())
          for (const Collider& c : n.object->colliders())
            touching = touching || colliderBox(*m, mc).overlaps(colliderBox(*n.object, c));
      if (near || touching)
        add(file, n.where, "recruit-at-start",
            "an idle character at (" + num(at.x) + ", " + num(at.z) + ") " +
                (near ? "is within " + num(asissstans::kRecruitDistance) + " units of the crowd's start"
                      : std::string("touches a crowd member at the start")) +
                " and joins before the run begins: keep it further up the track");
    }

    // The crowd starts on the track.
    for (GameObject* m : game_.startMembers()) {
      const Vec3 at = m->position();
      if (at.x < trackBox_.lo.x || at.x > trackBox_.hi.x || at.z < trackBox_.lo.z || at.z > trackBox_.hi.z)
        add(gameFile_, m->name(), "spawn-points", "the crowd's first member does not start on the track");
    }

    // Ground all the way, and a way past every row of barriers.
    std::vector<Span> ground;
    // Collects the z stretches of solid ground that lies across the track and whose top is within
    // 0.6 of the track's surface. Ground far above or below cannot be run onto and must not hide a
    // gap.
    auto addGround = [&](const GameObject& o) {
      if (!o.compareTag(tags::Ground)) return;
      for (const Collider& c : o.colliders()) {
        if (c.trigger) continue;
        const Box3 b = colliderBox(o, c);
        if (b.hi.x > -0.5f + trackBox_.lo.x && b.lo.x < trackBox_.hi.x && std::fabs(b.hi.y - trackBox_.hi.y) < 0.6f)
          ground.push_back({b.lo.z, b.hi.z});
      }
    };
    // Ground may come from the game scene or from this level's layout. Other levels' layouts are
    // kept out, or their ground could cover a hole here.
    for (const auto& o : game_.scene().objects())
      if (!inLayout(*o)) addGround(*o);
    for (const Named& n : objects) addGround(*n.object);
    // The range goes half a unit past the arena's near edge, so ground that stops exactly at the
    // seam is reported too.
    for (const Span& g : uncovered(ground, startZ_, trackEnd + 0.5f))
      add(file, "objects", "reachable-arena",
          "no ground between z " + num(g.lo) + " and " + num(g.hi) + ": the crowd cannot reach the arena");
    std::vector<Box3> blockers;
    std::vector<float> pads;
    for (const Named& n : objects) {
      const Thing t = thingOf(*n.object);
      if (t == Thing::JumpPad) pads.push_back(n.object->position().z);
      // Barriers and cannons are what can close the way; their enabled triggers are the parts a
      // member must get around.
      if (t != Thing::Barrier && t != Thing::Cannon) continue;
      for (const Collider& c : n.object->colliders())
        if (c.trigger && c.enabled) blockers.push_back(colliderBox(*n.object, c));
    }
    // The free width one member needs: its diameter plus 0.3 to spare, so 1.0 with the default
    // radius of 0.35.
    const float need = 2.0f * memberRadius_ + 0.3f;
    // A far negative value means that no closed stretch is open at the moment. It is tested
    // against -1e8, well away from real positions, so no exact float comparison is needed.
    float closedFrom = -1e9f;
    // Goes up the track in rows half a unit apart and remembers where a closed stretch began, so a
    // deep barrier or several close together give one problem instead of one per row.
    for (float z = startZ_; z <= trackEnd + 0.25f; z += 0.5f) {
      std::vector<Span> spans;
      for (const Box3& b : blockers)
        if (b.lo.z <= z && b.hi.z >= z && b.lo.y < trackBox_.hi.y + 2.0f && b.hi.y > trackBox_.hi.y)
          spans.push_back({b.lo.x, b.hi.x});
      float widest = 0.0f;
      // Slack is 0 here because the width itself is judged. On a track from -3 to 3, a barrier
      // from -3 to 2.2 leaves 0.8, less than 1.0, and the row is closed. Gaps are not added up, as
      // a member has to fit through a single one.
      for (const Span& g : uncovered(spans, trackBox_.lo.x, trackBox_.hi.x, 0.0f))
        widest = std::max(widest, g.hi - g.lo);
      const bool closed = widest < need;
      if (closed && closedFrom < -1e8f) closedFrom = z;
      // A stretch ends at the first open row or at the last row of the sweep. Without the second
      // case, barriers closed right up to the arena would go unreported.
      if ((!closed || z + 0.5f > trackEnd + 0.25f) && closedFrom > -1e8f) {
        bool jumped = false;
        // For a stretch closed from z 60, a pad at 45 up to just before 60 carries the crowd over.
        // The distance is taken to where the stretch begins, however long it is.
        for (float pad : pads) jumped = jumped || (pad < closedFrom && pad >= closedFrom - kJumpReach);
        if (!jumped)
          add(file, "objects", "reachable-arena",
              "barriers close the track between z " + num(closedFrom) + " and " + num(z) + " (no gap " + num(need) +
                  " wide for a member, no jump pad up to " + num(kJumpReach) +
                  " before it): no crowd gets through to the arena");
        // Resets the marker so that a later closed stretch is judged on its own, with its own
        // pads.
        closedFrom = -1e9f;
      }
    }
  }

  // A spawner passes if one solid ground collider of this layout lies under it. Half a unit is
  // allowed before the lane's near end and 0.1 below its top; being higher up is accepted.
  void cannonSpawns(const std::string& file, const std::vector<Named>& objects) {
    for (const Named& n : objects) {
      if (thingOf(*n.object) != Thing::Spawner) continue;
      const Vec3 at = n.object->position();
      bool lane = false;
      for (const Named& g : objects)
        if (g.object->compareTag(tags::Ground))
          for (const Collider& c : g.object->colliders()) {
            const Box3 b = colliderBox(*g.object, c);
            lane = lane || (!c.trigger && at.x >= b.lo.x && at.x <= b.hi.x && at.z >= b.lo.z - 0.5f && at.z <= b.hi.z &&
                            at.y >= b.hi.y - 0.1f);
          }
      if (!lane)
        add(file, n.where, "spawn-points",
            "the runner spawner at (" + num(at.x) + ", " + num(at.z) +
                ") does not stand on a lane (ground) of its own");
    }
  }

  BuiltGame& game_;
  std::string gameFile_, levelsDir_;
  // A reference, so the list must outlive the checker; validateData keeps it as a local and
  // returns it afterwards.
  std::vector<DataProblem>& out_;
  GameObject* track_ = nullptr;
  GameObject* arena_ = nullptr;
  // Set by run(), and read by the checks that follow.
  Box3 trackBox_, arenaBox_;
  float startZ_ = 0.0f;
  // Used as it stands when no starting member has a solid capsule.
  float memberRadius_ = 0.35f;
  std::vector<Box3> sceneHazards_;
};

}  // namespace

// Loads everything in one go first, and takes the files apart only if that fails, since the loader
// stops with a single error. Layouts that pass alone are then loaded together and built, so one
// broken file does not keep the others from being checked.
std::vector<DataProblem> validateData(const std::string& dataDir, const std::string& levelsDir) {
  std::vector<DataProblem> out;
  // Indexed by level - 1, as `refused` is; an empty entry means that no layout was found for the
  // level.
  std::vector<std::string> files(kLevelCount);
  for (int level = 1; level <= kLevelCount; ++level)
    files[static_cast<std::size_t>(level - 1)] = layoutFile(levelsDir, level);

  std::string error;
  std::shared_ptr<const GameData> data = GameData::load(dataDir, levelsDir, error);
  std::vector<bool> refused(kLevelCount, false);
  std::vector<bool> loaded(kLevelCount, false);
  if (data) {
    for (int i = 0; i < kLevelCount; ++i)
      loaded[static_cast<std::size_t>(i)] = !files[static_cast<std::size_t>(i)].empty();
  } else {
    // Which files: the game's own first, then each layout on its own.
    LayoutPick none({});
    // With no layouts in the folder, a failure must come from the game's own data. Every layout
    // would fail with it, so this one problem is the whole answer.
    if (!GameData::load(dataDir, none.dir(), error)) {
      out.push_back(loaderProblem(error));
      return out;
    }
    std::vector<std::string> good;
    for (int i = 0; i < kLevelCount; ++i) {
      const std::string& f = files[static_cast<std::size_t>(i)];
      if (f.empty()) continue;
      // A folder holding just this layout, so an error can be pinned on it. It is removed at the
      // end of the pass.
      LayoutPick one({f});
      std::string e;
      if (GameData::load(dataDir, one.dir(), e)) {
        good.push_back(f);
      } else {
        // Keeps the checker from also reporting this level as having no layout.
        refused[static_cast<std::size_t>(i)] = true;
        DataProblem p = loaderProblem(e);
        p.file = f;  // the loader names the copy's place
        out.push_back(std::move(p));
      }
    }
    LayoutPick pick(good);
    // Layouts that load alone may still fail side by side; that error is reported as it comes, and
    // the content rules are not reached.
    data = GameData::load(dataDir, pick.dir(), error);
    if (!data) {
      out.push_back(loaderProblem(error));
      return out;
    }
  }
  BuiltGame game;
  // Needed by the content rules, which measure placed objects and not the files' text.
  if (!game.build(*data, error)) {
    out.push_back(loaderProblem(error));
    return out;
  }
  Checker(game, dataDir + "/game.json", levelsDir, out).run(refused);
  return out;
}

// Prints one line per group of equal problems and a summary. Returns 0 when there are none, 1 when
// there are some and 2 when the folder cannot be read as one.
int runValidate(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!fs::is_directory(dataDir, ec)) {
    err << "crowdrun validate: '" << dataDir << "' is not a folder\n";
    return 2;
  }
  const std::vector<DataProblem> problems = validateData(dataDir, dataDir + "/levels");
  // The same problem of many objects of one file reads as one line.
  struct Group {
    std::vector<std::string> wheres;
  };
  // The vector keeps the order in which problems were first met, and `index` finds a group's place
  // in it by key. Printing from the map would sort the lines by text instead.
  std::vector<std::pair<std::string, Group>> groups;
  std::map<std::string, std::size_t> index;
  std::map<std::string, int> rules;
  for (const DataProblem& p : problems) {
    ++rules[p.rule];
    // File, rule and text must all agree, so messages that differ in a number stay on separate
    // lines. The newline serves as separator and is used below to split the key again.
    const std::string key = p.file + "\n" + p.rule + "\n" + p.text;
    // emplace leaves a known key's entry alone, so it->second is the place of the existing group,
    // or of the one about to be appended.
    auto [it, fresh] = index.emplace(key, groups.size());
    if (fresh) groups.push_back({key, {}});
    groups[it->second].second.wheres.push_back(p.where);
  }
  std::map<std::string, int> filesWith;
  for (const auto& [key, g] : groups) {
    // Splits at the first two newlines, so the text may contain more of them while file and rule
    // must not.
    const auto a = key.find('\n'), b = key.find('\n', a + 1);
    const std::string file = key.substr(0, a), rule = key.substr(a + 1, b - a - 1), text = key.substr(b + 1);
    ++filesWith[file];
    std::string where;
    // Names up to three places and counts the rest: five objects give three names and " and 2
    // more".
    for (std::size_t i = 0; i < g.wheres.size() && i < 3; ++i) where += (i ? ", " : "") + g.wheres[i];
    if (g.wheres.size() > 3) where += " and " + std::to_string(g.wheres.size() - 3) + " more";
    out << file << ": " << (where.empty() ? "(file)" : where) << ": " << rule << ": " << text << "\n";
  }
  if (problems.empty()) {
    out << "crowdrun validate: " << dataDir << ": every check passes\n";
    return 0;
  }
  // Counts single problems and not printed lines, so the total can exceed the number of lines
  // above; the counts per rule add up to it.
  out << "crowdrun validate: " << problems.size() << " problem(s) in " << filesWith.size() << " file(s):";
  for (const auto& [rule, n] : rules) out << " " << rule << " " << n;
  out << "\n";
  return 1;
}

}  // namespace crowdrun
