// level map: the built layout seen from above — track, arena, what stands on the track — drawn
// to scale on a PNG canvas, the start at the bottom and the arena at the top
#include "sim/level_map.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/levels.h"
#include "level/platorm.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "session/run_session.h"
#include "sim/layout_view.h"
#include "sim/png_canvas.h"
#include "track/spherescript.h"

namespace crowdrun {

namespace {

// Turns a level number into a top-down PNG. runMap() checks the options, loads the data and builds
// the scene, then picks the area to show and derives from it one scale, which the picture size and
// the coordinate helpers share. Painting runs from back to front, because later shapes cover
// earlier ones: ground and arena, faint hazard volumes, the layout's things, the crowd start and
// spawn points, and lastly the distance marks and legend. The colours here serve both the drawing
// and the legend table, so changing one changes it in both.
constexpr Rgb kPaper{250, 248, 242}, kInk{40, 40, 48}, kGround{196, 196, 204}, kArena{170, 180, 200};
constexpr Rgb kBarrier{214, 48, 49}, kEdge{255, 150, 150}, kChaser{190, 40, 170}, kBomb{240, 130, 20},
    kCannon{120, 20, 20}, kIdle{40, 110, 230}, kCoin{230, 180, 0}, kKey{120, 170, 20}, kShield{0, 190, 200},
    kPower{150, 80, 220}, kJump{40, 170, 80}, kCounter{120, 120, 120}, kStart{0, 0, 0}, kSpawn{150, 0, 0},
    kRunner{255, 110, 0};

// One legend row; round picks a disc as its swatch, otherwise a square.
struct Legend {
  Rgb colour;
  const char* text;
  bool round;
};
// Rows appear in this order. A new colour on the map needs its own row added here.
constexpr Legend kLegend[] = {
    {kGround, "track, lane (ground)", false},
    {kArena, "arena platform", false},
    {kStart, "crowd start", true},
    {kIdle, "idle character (recruit)", true},
    {kCoin, "coin", true},
    {kKey, "key", true},
    {kShield, "shield", true},
    {kPower, "power-up", true},
    {kBarrier, "barrier", false},
    {kEdge, "hazard beside/below track", false},
    {kChaser, "chaser (ring: senses)", true},
    {kBomb, "bomb (ring: blast)", true},
    {kCannon, "cannon (line: its shots)", false},
    {kJump, "jump pad", false},
    {kCounter, "counter", false},
    {kSpawn, "enemy spawn point", true},
    {kRunner, "runner spawner / touch cannon", true},
};

}  // namespace

// The options are checked before any data is loaded, so a bad one fails early.
int runMap(const MapOptions& o, std::ostream& err) {
  std::string error;
  if (!checkLevelOption(o.level, true, error)) {
    err << "crowdrun map: " << error << "\n";
    return 2;
  }
  if (o.png.empty()) {
    err << "crowdrun map: --png FILE is needed\n";
    return 2;
  }
  if (!checkOutputPath("--png", o.png, error)) {
    err << "crowdrun map: " << error << "\n";
    return 2;
  }
  const std::string dataDir = o.dataDir.empty() ? GameData::defaultDataDir() : o.dataDir;
  const std::string levelsDir = o.levelsDir.empty() ? dataDir + "/levels" : o.levelsDir;
  auto data = GameData::load(dataDir, levelsDir, error);
  BuiltGame game;
  // The order matters: data is dereferenced for build(), so the load must have succeeded first.
  if (!data || !game.build(*data, error)) {
    err << "crowdrun map: " << error << "\n";
    return 2;
  }
  // May be null for a level without a layout; the map is still drawn, with a note under the
  // legend.
  GameObject* root = game.layout(o.level);
  GameObject* track = game.track();
  GameObject* arena = game.arena();
  const bool cannon = isCannonLevel(o.level);

  // What the picture covers: the track and arena, or a cannon level's lane.
  Box3 view{Vec3{-16.0f, 0.0f, -12.0f}, Vec3{16.0f, 0.0f, 322.0f}};
  std::vector<GameObject*> things;
  if (root)
    for (GameObject* c : root->children()) things.push_back(c);
  if (cannon && !things.empty()) {
    bool any = false;
    for (GameObject* t : things) {
      Box3 b;
      // A thing that shows nothing starts as a point at its position; otherwise b would stay at
      // the world's origin and stretch the view.
      if (!shownBox(*t, b)) b = Box3{t->position(), t->position()};
      for (const Collider& c : t->colliders()) {
        const Box3 cb = colliderBox(*t, c);
        b.lo = glm::min(b.lo, cb.lo), b.hi = glm::max(b.hi, cb.hi);
      }
      if (b.size().x > 200.0f || b.size().z > 600.0f) continue;  // catch-all volumes
      // The first box replaces the default view, which would otherwise stay part of the union.
      if (!any) view = b;
      view.lo = glm::min(view.lo, b.lo), view.hi = glm::max(view.hi, b.hi), any = true;
    }
    view.lo -= Vec3{4.0f}, view.hi += Vec3{4.0f};
  }
  const float spanX = view.hi.x - view.lo.x, spanZ = view.hi.z - view.lo.z;
  // The default view is 334 units long in z, giving 1150 / 334 = 3.44 pixels a unit and a picture
  // of about 450 by 1250. The limits hold a short lane to 12 pixels a unit and let one over 1150
  // units make a taller picture instead of shrinking below 1.
  const float scale = std::clamp(1150.0f / spanZ, 1.0f, 12.0f);  // pixels per unit
  const float margin = 40.0f, legendWidth = 260.0f, top = 60.0f;
  const int w = static_cast<int>(margin * 2 + spanX * scale + legendWidth);
  const int h = static_cast<int>(top + spanZ * scale + margin);
  PngCanvas pic(w, h, kPaper);
  auto px = [&](float x) { return margin + (x - view.lo.x) * scale; };
  // In the default view z = 322 lands at y = 60 and z = -12 at about 1210.
  auto pz = [&](float z) { return top + (view.hi.z - z) * scale; };  // +z up the picture
  auto box = [&](const Box3& b, Rgb c, float alpha = 1.0f) {
    pic.fillRect(px(b.lo.x), pz(b.hi.z), px(b.hi.x), pz(b.lo.z), c, alpha);
  };
  // Solid colliders first, then what is drawn. With neither, the box is the point solidBox() left
  // at the object's position.
  auto solid = [&](const GameObject& g) {
    Box3 b;
    if (!solidBox(g, b)) shownBox(g, b);
    return b;
  };

  // Ground first: the game's track and arena, a layout's own lanes.
  if (track && !cannon) box(solid(*track), kGround);
  // Like the track, the arena is left out for a cannon level, whose view is fitted to its own
  // things.
  if (arena && !cannon) box(solid(*arena), kArena);
  for (GameObject* t : things)
    if (thingOf(*t) == Thing::Ground) box(solid(*t), kGround);
  // Hazard volumes beside and below the track, faint, under the rest.
  for (GameObject* t : things)
    if (thingOf(*t) == Thing::Barrier && t->childCount() == 0 && !t->get<Renderer>())
      for (const Collider& c : t->colliders()) {
        Box3 b = colliderBox(*t, c);
        if (b.size().x > 60.0f) continue;  // a catch-all under everything: shown as the edge's colour below
        box(b, kEdge, 0.55f);
      }

  float chaserRange = 0.0f;
  for (GameObject* t : things) {
    const Vec3 p = t->position();
    const float cx = px(p.x), cy = pz(p.z);
    // At least 3 pixels, so that things stay visible at a small scale: 0.6 * 3.44 is only 2.1.
    const float dot = std::max(3.0f, 0.6f * scale);
    switch (thingOf(*t)) {
      case Thing::Idle: pic.disc(cx, cy, std::max(2.5f, 0.5f * scale), kIdle); break;
      case Thing::Coin: pic.disc(cx, cy, dot, kCoin); break;
      case Thing::Key: pic.disc(cx, cy, dot, kKey); break;
      case Thing::Shield: pic.disc(cx, cy, dot, kShield); break;
      case Thing::PowerUp: pic.disc(cx, cy, dot, kPower); break;
      case Thing::Barrier:
        // The same test as in the volume pass; if the two differed, a barrier could be drawn twice
        // or missed.
        if (t->childCount() == 0 && !t->get<Renderer>()) break;  // drawn above as a volume
        for (const Collider& c : t->colliders()) box(colliderBox(*t, c), kBarrier);
        break;
      case Thing::Chaser:
        pic.disc(cx, cy, dot, kChaser);
        for (const Collider& c : t->colliders())
          if (c.trigger) {
            // Half the trigger's world width in x serves as the radius, in units; the ring below
            // needs pixels.
            chaserRange = colliderBox(*t, c).size().x * 0.5f;
            pic.ring(cx, cy, chaserRange * scale, kChaser, 1.5f);
          }
        break;
      case Thing::Bomb: {
        pic.disc(cx, cy, dot, kBomb);
        float reach = 2.5f;
        if (const auto* s = t->behaviour<spherescript>(); s && game.scene().hasTemplate(s->blast.name)) {
          // The blast's reach is read from its colliders, so one is made at the bomb, measured and
          // destroyed again. With several colliders the last one sets the ring; with none, the 2.5
          // above stays.
          GameObject& b = game.scene().instantiate(s->blast, p, kIdentity);
          for (const Collider& c : b.colliders()) reach = colliderBox(b, c).size().x * 0.5f;
          game.scene().destroy(b);
        }
        pic.ring(cx, cy, reach * scale, kBomb, 1.5f);
        break;
      }
      case Thing::Cannon: {
        Box3 b = solid(*t);
        if (!shownBox(*t, b)) b = Box3{p - Vec3{1.0f}, p + Vec3{1.0f}};
        box(b, kCannon);
        // Its balls leave the muzzle against the cannon's forward direction.
        const Vec3 shot = -t->forward();
        // Sixty units along the shot, seen from above, so its y part is dropped.
        pic.line(cx, cy, px(p.x + shot.x * 60.0f), pz(p.z + shot.z * 60.0f), kCannon, 1.5f);
        break;
      }
      case Thing::JumpPad:
        for (const Collider& c : t->colliders()) box(colliderBox(*t, c), kJump);
        break;
      case Thing::Counter:
        for (const Collider& c : t->colliders()) {
          const Box3 b = colliderBox(*t, c);
          // A counter becomes a line at its own z, as wide as its collider.
          pic.line(px(b.lo.x), cy, px(b.hi.x), cy, kCounter, 2.0f);
        }
        break;
      case Thing::Spawner:
      case Thing::TouchCannon: pic.disc(cx, cy, dot, kRunner); break;
      // Ground has no case of its own and comes here too, so a visible lane gets an outline over
      // its fill.
      default: {
        Box3 b;
        if (shownBox(*t, b)) pic.frameRect(px(b.lo.x), pz(b.hi.z), px(b.hi.x), pz(b.lo.z), kInk);
      }
    }
    // A touch cannon's guns are its children.
    for (GameObject* c : t->children())
      if (thingOf(*c) == Thing::TouchCannon) pic.disc(px(c->position().x), pz(c->position().z), dot, kRunner);
  }
  if (!cannon) {
    for (GameObject* m : game.startMembers())
      pic.disc(px(m->position().x), pz(m->position().z), std::max(3.0f, 0.6f * scale), kStart);
    if (arena)
      if (const platorm* ctl = arena->behaviour<platorm>())
        for (const auto& ref : ctl->points)
          if (const GameObject* s = ref.get()) {
            // The cross keeps a fixed size in pixels, whatever the scale.
            const float sx = px(s->position().x), sy = pz(s->position().z);
            pic.line(sx - 4, sy - 4, sx + 4, sy + 4, kSpawn, 2.0f);
            pic.line(sx - 4, sy + 4, sx + 4, sy - 4, kSpawn, 2.0f);
          }
  }

  // Distances along the track every 50 units, and a 10-unit scale bar.
  for (float z = std::ceil(view.lo.z / 50.0f) * 50.0f; z <= view.hi.z; z += 50.0f) {
    // Marks start at the first multiple of 50 inside the view: from -12 that is 0, and the last
    // one before 322 is 300.
    pic.line(margin - 8, pz(z), margin - 2, pz(z), kInk, 1.0f);
    const std::string label = std::to_string(static_cast<int>(z));
    pic.text(margin - 10 - PngCanvas::textWidth(label, 1.0f), pz(z) - 3, label, kInk, 1.0f);
  }
  const std::string title = "level " + std::to_string(o.level) + " (" + levelKindName(levelKind(o.level)) + ")";
  pic.text(margin, 14, title, kInk, 2.5f);
  const float barY = 48.0f;
  pic.line(margin, barY, margin + 10.0f * scale, barY, kInk, 2.0f);
  pic.text(margin + 10.0f * scale + 6, barY - 4, "10 units", kInk, 1.0f);

  const float lx = margin * 1.5f + spanX * scale;
  float ly = top;
  pic.text(lx, ly, "legend", kInk, 1.6f);
  ly += 22;
  for (const Legend& l : kLegend) {
    if (l.round)
      pic.disc(lx + 7, ly + 5, 5.5f, l.colour);
    else
      pic.fillRect(lx + 1, ly, lx + 13, ly + 10, l.colour);
    pic.text(lx + 20, ly + 1, l.text, kInk, 1.0f);
    ly += 17;
  }
  pic.text(lx, ly + 10, "start at the bottom, arena at the top;", kInk, 1.0f);
  pic.text(lx, ly + 22, "x across, z along the track (units)", kInk, 1.0f);
  if (!root) pic.text(lx, ly + 40, "this level has no layout", kBarrier, 1.2f);

  if (!pic.writePng(o.png, error)) {
    err << "crowdrun map: " << error << "\n";
    return 2;
  }
  return 0;
}

}  // namespace crowdrun
