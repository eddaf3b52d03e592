// autopilot: press what the screen offers, hold the finger down, steer clear of hazards and towards
// idle characters and pick-ups; on a cannon level, tap when a runner is in line with a gun
#include "sim/autopilot.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/tags.h"
#include "platform/context.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "sim/shopper.h"

namespace crowdrun {

namespace {

// What a player presses when it shows, in this order of preference.
constexpr const char* kStartButtons[] = {"camanimation.sattart", "checktoactivepanal.btnpressed"};
constexpr const char* kEndButtons[] = {"platorm.btn", "platorm.btnreload"};

constexpr float kPixelsPerUnit = 20.0f;  // the steering slides 0.05 units per pixel
constexpr float kMaxPixelsPerFrame = 18.0f;
constexpr float kOnTheGround = 1.6f;  // a member higher than this is in the air
// A cannon level: a runner this close to a gun's line across x is in its line of fire; a ball
// already on its way down that line is left to do its work.
constexpr float kInLine = 1.0f;
constexpr std::uint64_t kTapEvery = 12;  // frames between taps: a player's quick fingers

bool inPlay(const GameObject& o) { return o.activeInHierarchy() && !o.destroyRequested(); }

// What an object is to a player, by its button and the classes of its behaviours.
enum What : std::uint32_t {
  kIsButton = 1u << 0,
  kIsWave = 1u << 1,       // instantiate: sends a wave of runners
  kIsRunner = 1u << 2,     // run
  kIsGun = 1u << 3,        // cannonfire
  kIsCannon = 1u << 4,     // Cannon
  kIsRecruit = 1u << 5,    // asissstans
  kIsCoinOrKey = 1u << 6,  // collectablecoin, collectablekey
  kIsShield = 1u << 7,     // shieldscript, collectables
  kIsChaser = 1u << 8,     // toplayyerr
  kIsBomb = 1u << 9,       // spherescript
  kIsBarrier = 1u << 10,   // barrior
  kIsSpinner = 1u << 11,   // rotatee
};
constexpr std::uint32_t kIsHazard = kIsBarrier | kIsChaser | kIsBomb | kIsGun | kIsSpinner;
constexpr std::uint32_t kIsOnTrack =
    kIsRecruit | kIsCoinOrKey | kIsShield | kIsChaser | kIsBomb | kIsCannon | kIsHazard;

struct ClassWhat {
  std::string_view className;
  std::uint32_t what;
};
constexpr ClassWhat kClasses[] = {
    {"instantiate", kIsWave},         {"run", kIsRunner},
    {"cannonfire", kIsGun},           {"Cannon", kIsCannon},
    {"asissstans", kIsRecruit},       {"collectablecoin", kIsCoinOrKey},
    {"collectablekey", kIsCoinOrKey}, {"shieldscript", kIsShield},
    {"collectables", kIsShield},      {"toplayyerr", kIsChaser},
    {"spherescript", kIsBomb},        {"barrior", kIsBarrier},
    {"rotatee", kIsSpinner},
};

std::uint32_t whatOf(const GameObject& o) {
  std::uint32_t what = o.get<Button>() ? kIsButton : 0u;
  for (const auto& b : o.behaviours())
    for (const ClassWhat& c : kClasses)
      if (b->className() == c.className) what |= c.what;
  return what;
}

bool showing(const std::vector<std::string_view>& visible, std::string_view operation) {
  return std::find(visible.begin(), visible.end(), operation) != visible.end();
}

}  // namespace

bool parseAutopilotSkill(const std::string& name, AutopilotSkill& out) {
  if (name == "careful")
    out = AutopilotSkill::careful();
  else if (name == "casual")
    out = AutopilotSkill::casual();
  else
    return false;
  return true;
}

void Autopilot::release(TouchTracker& touches) {
  if (holding_) touches.up(0, finger_);
  holding_ = false;
}

bool Autopilot::newScene(const Scene& scene) {
  const bool marked = !scene.objects().empty();
  if (&scene == scene_ && (!marked || !sceneMark_.expired())) return false;
  scene_ = &scene;
  sceneMark_.reset();
  if (marked) sceneMark_ = scene.objects().front();
  seen_.clear();
  known_.clear();
  seenValid_ = false;
  return true;
}

void Autopilot::look(const Scene& scene) {
  if (seenValid_ && seenAt_ == scene.activeChanges()) return;
  seen_.clear();
  for (const auto& op : scene.objects()) {
    GameObject& o = *op;
    if (!o.activeInHierarchy()) continue;
    const auto id = static_cast<std::size_t>(o.id());
    if (id >= known_.size()) known_.resize(std::max<std::size_t>(id + 1, known_.size() * 2));
    Known& k = known_[id];
    if (!k.known || k.behaviours != o.behaviours().size()) {
      k.known = true;
      k.behaviours = o.behaviours().size();
      k.what = whatOf(o);
    }
    if (k.what != 0) seen_.push_back({&o, k.what});
  }
  seenAt_ = scene.activeChanges();
  seenValid_ = true;
}

void Autopilot::decide(Scene& scene, const Context& ctx, TouchTracker& touches, std::vector<std::string>& presses) {
  const std::uint64_t frame = ctx.time.frameCount + 1;
  if (newScene(scene)) {
    // A new scene: the finger the old one knew about lifts, and play starts from its menu.
    if (holding_) release(touches);
    phase_ = Phase::Menu;
    finger_ = {360.0f, 420.0f};
    shieldUp_ = false;
    if (shopper_) shopper_->sceneChanged();
    waitUntil_ = frame + 30;  // a player takes half a second to look at a new screen
  }
  if (frame < waitUntil_) return;

  look(scene);
  // The operations of the buttons a player can press now, in one look at the screen.
  std::vector<std::string_view>& visible = visible_;
  visible.clear();
  for (const Seen& s : seen_) {
    if (!(s.what & kIsButton)) continue;
    const Button* b = s.object->get<Button>();
    if (b && b->interactable && inPlay(*s.object)) visible.push_back(b->operation);
  }
  for (const char* op : kEndButtons)
    if (showing(visible, op)) {
      release(touches);
      presses.emplace_back(op);
      waitUntil_ = frame + 30;
      return;
    }

  if (phase_ == Phase::Menu) {
    if (shopper_ && shopper_->shop(scene, ctx, presses)) {
      waitUntil_ = frame + 20;  // a player looks at what each press did
      return;
    }
    for (const char* op : kStartButtons)
      if (showing(visible, op)) {
        presses.emplace_back(op);
        phase_ = Phase::Opening;
        waitUntil_ = frame + 150;  // the opening camera move lasts two seconds
        return;
      }
    // No menu on this screen (or it is already gone): just play.
    phase_ = Phase::Running;
  }
  if (phase_ == Phase::Opening) phase_ = Phase::Running;

  // A cannon level (a wave of runners on its way, not a crowd's run): no running, only taps that
  // fire the guns. A touch cannon on the track alone does not make one.
  bool wave = false;
  for (const Seen& s : seen_) wave = wave || ((s.what & kIsWave) && inPlay(*s.object));
  if (wave) {
    release(touches);
    if (frame >= nextShot_ && runnerInLine(scene)) {
      touches.down(0, finger_);
      touches.up(0, finger_);
      nextShot_ = frame + kTapEvery;
    }
    return;
  }

  GameObject* crowdRoot = scene.findWithTag(tags::Player);
  if (!crowdRoot || crowdRoot->childCount() == 0) {
    release(touches);
    return;
  }
  // The members on the ground, the ones the finger moves (one in the air after a jump pad is not).
  std::vector<Vec3>& members = members_;
  members.clear();
  for (GameObject* m : crowdRoot->children()) {
    if (!inPlay(*m)) continue;
    const Vec3 at = m->position();
    if (at.y < kOnTheGround) members.push_back(at);
  }

  if (!holding_) {
    touches.down(0, finger_);
    holding_ = true;
    return;
  }
  if (members.empty()) return;  // all in the air: wait for the landing
  float centre = 0.0f;
  for (const Vec3& m : members) centre += m.x;
  centre /= static_cast<float>(members.size());
  // The shield dome shows on the crowd: note when it went up.
  bool dome = false;
  for (GameObject* m : crowdRoot->children()) dome = dome || m->compareTag(tags::Shielded);
  if (dome && !shieldUp_) shieldSince_ = frame;
  shieldUp_ = dome;
  // A casual player looks at the track now and then, and its finger drifts.
  if (skill_.drift > 0.0f && frame % 30 == 0) {
    drawn_ = drawn_ * 6364136223846793005ull + 1442695040888963407ull;
    driftNow_ = (static_cast<float>(drawn_ >> 40) / static_cast<float>(1ull << 24) * 2.0f - 1.0f) * skill_.drift;
  }
  if (skill_.reactEvery <= 1 || frame % static_cast<std::uint64_t>(skill_.reactEvery) == 0)
    lastTarget_ = steerTarget(scene, members, frame) + driftNow_;
  const float target = lastTarget_;
  float dx = (target - centre) * kPixelsPerUnit;
  dx = std::clamp(dx, -kMaxPixelsPerFrame, kMaxPixelsPerFrame);
  if (std::fabs(dx) < 1.0f) return;  // close enough: the finger stays put
  finger_.x = std::clamp(finger_.x + std::round(dx), 20.0f, 700.0f);
  touches.move(0, finger_);
}

namespace {

constexpr float kMemberRadius = 0.35f;
constexpr float kTrackHalfWidth = 4.5f;  // the track is 10 wide; keep every member on it
constexpr float kLoss = 1000.0f;         // a member lost: worse than anything gained
constexpr float kRecruit = 10.0f;        // an idle character joining
constexpr float kPickUp = 3.0f;          // a coin, a key
constexpr float kShieldWorth = 6.0f;     // a shield or a power-up
constexpr std::uint64_t kShieldTrusted = 540;
constexpr float kChaserReach = 3.5f;  // how wide a berth a chasing runner gets
constexpr float kBlastReach = 3.3f;   // a bomb's blast reaches further than the bomb looks
constexpr float kCannonLane = 90.0f;  // how far down its line a cannon's balls fly

// The visible size of an object along x and z (its world scale; a template's model child counts).
Vec2 extent(const GameObject& o) {
  const Vec3 s = o.lossyScale();
  return {std::fabs(s.x), std::fabs(s.z)};
}

}  // namespace

float Autopilot::steerTarget(Scene& scene, const std::vector<Vec3>& members, std::uint64_t frame) {
  float centre = 0.0f, front = -1e9f, back = 1e9f;
  for (const Vec3& m : members) {
    centre += m.x;
    front = std::max(front, m.z);
    back = std::min(back, m.z);
  }
  centre /= static_cast<float>(members.size());

  // One look at the track ahead.
  std::vector<Sight>& sights = sights_;
  sights.clear();
  float nearestGain = 1e9f;  // the nearest thing worth taking: a player goes for one row at a time
  const GameObject* crowdRoot = scene.findWithTag(tags::Player);
  // A shield is good for ten seconds from when it went up; a player trusts it for nine.
  const bool shielded = shieldUp_ && frame < shieldSince_ + kShieldTrusted;
  for (const Seen& seen : seen_) {
    if (!(seen.what & kIsOnTrack)) continue;
    const GameObject& o = *seen.object;
    const std::uint32_t what = seen.what;
    if (!inPlay(o) || o.parent() == crowdRoot) continue;
    const Vec3 p = o.position();
    // A cannon's line reaches far down the track; everything else is judged where it stands.
    const float reach = (what & kIsCannon) ? kCannonLane : 0.0f;
    if (p.z < back - 3.0f || p.z - reach > front + skill_.lookAhead) continue;
    auto box = [&](float halfX, float halfZ, float worth, bool hazard) {
      sights.push_back({p.x - halfX, p.x + halfX, p.z - halfZ, p.z + halfZ, worth, hazard});
    };
    if (o.get<Renderer>() == nullptr && o.childCount() == 0) continue;  // nothing to see
    if (what & kIsRecruit) {
      box(0.5f, 0.5f, kRecruit, false);
    } else if (what & kIsCoinOrKey) {
      box(1.2f, 1.25f, kPickUp, false);
    } else if (what & kIsShield) {
      if (!shielded) box(1.2f, 1.25f, kShieldWorth, false);
    } else if (what & kIsChaser) {
      box(kChaserReach, kChaserReach, -kLoss, true);
      sights.back().once = true;
    } else if (what & kIsBomb) {
      box(kBlastReach, kBlastReach, -kLoss, true);
    } else if (what & kIsCannon) {
      // Its balls come down the line it points along, and the cannon itself is in the way.
      const Vec3 shot = -o.forward();
      if (shot.z < -0.5f) sights.push_back({p.x - 1.5f, p.x + 1.5f, p.z - kCannonLane, p.z + 2.0f, -kLoss, true});
    } else if (o.get<Renderer>() != nullptr) {
      // A barrier lets a shielded crowd through.
      if ((what & kIsHazard) && !(shielded && (what & kIsBarrier))) {
        const Vec2 e = extent(o);
        box(e.x * 0.5f, std::max(e.y * 0.5f, 1.0f), -kLoss, true);
      }
    }
  }
  for (const Sight& s : sights)
    if (!s.hazard && s.zhi > front - 1.0f) nearestGain = std::min(nearestGain, s.zlo);
  return bestPlace(members, sights, {centre, front, back, nearestGain});
}

float Autopilot::bestPlace(const std::vector<Vec3>& members, const std::vector<Sight>& sights, CrowdSpan crowd) {
  const float centre = crowd.centre, front = crowd.front, back = crowd.back, nearestGain = crowd.nearestGain;
  // Every place the crowd could slide to, scored: members kept first, then what is taken. The
  // members a shift puts off the track are counted from their x in order: x + shift grows with x.
  std::vector<Vec3>& byX = membersByX_;
  byX = members;
  std::sort(byX.begin(), byX.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
  std::vector<float>& across = acrossSorted_;
  across.clear();
  for (const Vec3& m : byX) across.push_back(m.x);
  // What does not depend on the place is worked out once: which sights can count at all, what a
  // hazard costs per member it takes, and which members (by x, in order) are not past it yet.
  // The members a sight takes at a given place are then a run of consecutive x: the tests below
  // grow with x.
  std::vector<Weighed>& weighed = weighed_;
  std::vector<float>& xs = weighedX_;
  weighed.clear();
  xs.clear();
  for (const Sight& s : sights) {
    Weighed w{s.xlo, s.xhi, 0.0f, s.worth, 0, 0, 0, 0, s.hazard, s.once};
    if (s.hazard) {
      if (s.zhi < back - 1.0f || s.zlo > front + skill_.hazardAhead) continue;
      const float nearness = 1.0f + std::max(0.0f, 1.0f - (s.zlo - front) / skill_.hazardAhead);
      w.worth = s.worth * nearness;
      w.begin = xs.size();
      for (const Vec3& m : byX)
        if (!(s.zhi < m.z - 1.0f)) xs.push_back(m.x);  // a member past it is left out
      w.end = xs.size();
    } else {
      if (s.zlo > nearestGain + 3.0f || s.zhi < front - 1.0f) continue;
      w.ahead = s.zlo - front;
    }
    weighed.push_back(w);
  }
  // The places are tried from left to right, so the shift only grows: the first member a test
  // takes (and the first it no longer takes) can only move towards the left, and each boundary
  // below is walked there from where it was for the place before.
  const float margin = skill_.hazardMargin;
  constexpr float kOffTrack = kTrackHalfWidth + 0.2f;
  const float* const acrossFirst = across.data();
  const float* right = acrossFirst + across.size();  // first x off the track on the right
  const float* left = right;                         // first x not off the track on the left
  for (Weighed& w : weighed) {
    const float* first = w.hazard ? xs.data() + w.begin : acrossFirst;
    const float* last = w.hazard ? xs.data() + w.end : acrossFirst + across.size();
    w.from = w.upTo = static_cast<std::size_t>(last - first);
  }
  float best = centre, bestScore = -1e18f;
  for (float target = -kTrackHalfWidth; target <= kTrackHalfWidth + 1e-3f; target += 0.25f) {
    const float shift = target - centre;
    float score = -0.2f * std::fabs(shift);
    while (right != acrossFirst && right[-1] + shift > kOffTrack) --right;
    while (left != acrossFirst && !(left[-1] + shift < -kOffTrack)) --left;
    for (std::ptrdiff_t off = (left - acrossFirst) + (acrossFirst + across.size() - right); off > 0; --off)
      score -= 3.0f * kLoss;  // off the track: lost for sure
    for (Weighed& w : weighed) {
      if (w.hazard) {
        const float* x0 = xs.data() + w.begin;
        // [from, upTo): the members it takes here, the ones that reach past its left edge and
        // not past its right one.
        while (w.from > 0) {
          const float x = x0[w.from - 1] + shift;
          if (!(x + kMemberRadius + margin > w.xlo)) break;
          --w.from;
        }
        while (w.upTo > 0) {
          const float x = x0[w.upTo - 1] + shift;
          if (x - kMemberRadius - margin < w.xhi) break;
          --w.upTo;
        }
        std::size_t taken = w.upTo > w.from ? w.upTo - w.from : 0;
        if (w.once) taken = std::min<std::size_t>(taken, 1);
        for (; taken > 0; --taken) score += w.worth;
      } else {
        // Out of reach: the finger slides about a unit sideways per unit run.
        if (!(std::fabs(shift) <= w.ahead + 1.0f)) continue;
        while (w.from > 0) {
          const float x = acrossFirst[w.from - 1] + shift;
          if (!(x + kMemberRadius > w.xlo)) break;
          --w.from;
        }
        // Some member reaches it if the leftmost one past its left edge is not past its right.
        if (w.from < across.size()) {
          const float x = acrossFirst[w.from] + shift;
          if (x - kMemberRadius < w.xhi) score += w.worth;
        }
      }
    }
    if (score > bestScore + 1e-3f) {
      bestScore = score;
      best = target;
    }
  }
  return best;
}

// A runner ahead of a gun, on its line, with no ball already flying down that line at it.
bool Autopilot::runnerInLine(const Scene& scene) {
  std::vector<Vec3>&guns = guns_, &runners = runners_, &balls = balls_;
  guns.clear();
  runners.clear();
  balls.clear();
  for (const Seen& s : seen_) {
    if (!inPlay(*s.object)) continue;
    if (s.what & kIsGun) guns.push_back(s.object->position());
    if (s.what & kIsRunner) runners.push_back(s.object->position());
  }
  scene.findAllWithTag(tags::Sphare, tagged_);
  for (GameObject* o : tagged_)
    if (inPlay(*o)) balls.push_back(o->position());
  for (const Vec3& r : runners)
    for (const Vec3& g : guns) {
      if (r.z >= g.z || std::fabs(r.x - g.x) >= kInLine) continue;
      bool covered = false;
      for (const Vec3& b : balls) covered = covered || (std::fabs(b.x - r.x) < kInLine && b.z > r.z && b.z < g.z);
      if (!covered) return true;
    }
  return false;
}

}  // namespace crowdrun
