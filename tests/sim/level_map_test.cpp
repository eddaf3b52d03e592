// crowdrun map: the picture of a layout holds what the layout holds, in its colours, to scale
#include "sim/level_map.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "sim/png_canvas.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  int count(Rgb c) const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < px.size(); i += 3) n += px[i] == c.r && px[i + 1] == c.g && px[i + 2] == c.b;
    return n;
  }
};

Picture readPng(const std::string& path) {
  Picture p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
  if (!data) return p;
  p.px.assign(data, data + static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * 3);
  stbi_image_free(data);
  return p;
}

TEST(PngCanvas, DrawsBoxesDiscsLinesAndTextWhereAsked) {
  PngCanvas c(40, 30, {255, 255, 255});
  c.fillRect(2, 3, 6, 8, {255, 0, 0});
  EXPECT_EQ(c.at(2, 3).r, 255);
  EXPECT_EQ(c.at(2, 3).g, 0);
  EXPECT_EQ(c.at(6, 3).g, 255);  // the right edge is outside
  c.fillRect(10, 10, 12, 12, {0, 0, 0}, 0.5f);
  EXPECT_NEAR(c.at(10, 10).r, 128, 1);
  c.disc(30, 20, 3, {0, 0, 255});
  EXPECT_EQ(c.at(30, 20).b, 255);
  EXPECT_EQ(c.at(30, 20).r, 0);
  EXPECT_EQ(c.at(35, 20).r, 255);
  c.line(0, 29.5f, 39, 29.5f, {0, 200, 0}, 1.0f);  // through the middle of row 29
  EXPECT_EQ(c.at(20, 29).g, 200);
  PngCanvas t(60, 12, {255, 255, 255});
  const float w = t.text(1, 1, "map", {0, 0, 0});
  EXPECT_GT(w, 8.0f);
  int ink = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 60; ++x) ink += t.at(x, y).r == 0;
  EXPECT_GT(ink, 10);
}

TEST(LevelMap, ShowsTheLayoutsThingsInTheirColours) {
  testsupport::TempFolder dir("map");
  std::filesystem::create_directories(dir / "levels");
  std::ofstream(dir / "levels/07.json") << R"({"level": 7, "objects": [
    {"name": "idle", "position": [0, 1, 30], "collider": {"shape": "box", "size": [1, 2, 2.5], "trigger": true},
     "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
    {"name": "idle", "position": [1.2, 1, 30], "collider": {"shape": "box", "size": [1, 2, 2.5], "trigger": true},
     "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]},
    {"template": "chaser", "position": [-2.8, 1, 84], "rotation": [0, 180, 0]},
    {"template": "bomb", "position": [3.6, 1, 46]},
    {"template": "barrier", "position": [-3, 1, 150]},
    {"template": "coin", "position": [-2.5, 1, 170]}, {"template": "coin", "position": [-2.5, 1, 174]},
    {"template": "coin", "position": [-2.5, 1, 178]}]})";
  MapOptions o;
  o.level = 7;
  o.png = dir / "l7.png";
  o.levelsDir = dir / "levels";
  std::ostringstream err;
  ASSERT_EQ(runMap(o, err), 0) << err.str();
  const Picture p = readPng(o.png);
  ASSERT_GT(p.w, 200);
  ASSERT_GT(p.h, 1000);                       // the whole track, start to arena, at over 3 pixels a unit
  EXPECT_GT(p.count({40, 110, 230}), 100);    // idle characters, and their legend swatch
  EXPECT_GT(p.count({190, 40, 170}), 50);     // the chaser and its ring
  EXPECT_GT(p.count({240, 130, 20}), 50);     // the bomb and its blast
  EXPECT_GT(p.count({214, 48, 49}), 150);     // the barrier, 4 by 2 units
  EXPECT_GT(p.count({230, 180, 0}), 60);      // three coins
  EXPECT_GT(p.count({196, 196, 204}), 5000);  // the track

  // A level with no layout in the folder: its colours show in the legend only.
  MapOptions one = o;
  one.level = 1;
  one.png = dir / "l1.png";
  ASSERT_EQ(runMap(one, err), 0) << err.str();
  const Picture empty = readPng(one.png);
  EXPECT_LT(empty.count({214, 48, 49}), 150);
  EXPECT_LT(empty.count({40, 110, 230}), 100);
}

TEST(LevelMap, RefusesABadLevelOrPlace) {
  testsupport::TempFolder dir("map");
  std::ostringstream err;
  EXPECT_EQ(runMap({33, dir / "x.png", "", ""}, err), 2);
  EXPECT_NE(err.str().find("--level must be between 1 and 32, got 33"), std::string::npos);
  EXPECT_EQ(runMap({7, dir / "nowhere/x.png", "", ""}, err), 2);
  EXPECT_NE(err.str().find("the folder of"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace crowdrun
