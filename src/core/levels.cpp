// level kinds and the level catalogue
#include "core/levels.h"

#include <array>

namespace crowdrun {

namespace {
// Answers three separate questions about a level number: its kind, its row of values and its
// theme. The kind comes from fixed lists, the row from a table and the theme from arithmetic, and
// nothing ties them together, so moving a level to another kind means changing its row by hand as
// well. As the table stands, bonus rows hold only wincoin, cannon rows leave both coin values
// absent, and boss rows have one enemy.
constexpr std::optional<int> none_i = std::nullopt;
constexpr std::optional<float> none_f = std::nullopt;

// Level 22 pays 120 and level 24 pays 130: that is how the game has always paid them.
const std::array<LevelRow, kLevelCount> kRows = {{
    /* 1 */ {400, 20, 3, 0.5f, 0.7f, none_f},
    /* 2 */ {500, 25, 5, 0.6f, 0.7f, none_f},
    /* 3 */ {1000, none_i, none_i, none_f, none_f, none_f},
    /* 4 */ {600, 20, 1, 10.0f, 1.0f, 2.0f},
    /* 5 */ {none_i, none_i, 3, 0.5f, 0.7f, none_f},
    /* 6 */ {700, 30, 10, 0.6f, 0.7f, none_f},
    /* 7 */ {700, 35, 13, 0.6f, 0.7f, 0.7f},
    /* 8 */ {1000, none_i, none_i, none_f, none_f, none_f},
    /* 9 */ {800, 35, 1, 8.0f, 0.8f, none_f},
    /* 10 */ {none_i, none_i, 5, 0.6f, 0.7f, none_f},
    /* 11 */ {800, 40, 18, 0.6f, 0.7f, 1.5f},
    /* 12 */ {900, 45, 18, 0.5f, 1.0f, 2.0f},
    /* 13 */ {850, 40, 13, 0.5f, 0.7f, none_f},
    /* 14 */ {900, 50, 1, 14.0f, 1.2f, none_f},
    /* 15 */ {none_i, none_i, 9, 0.6f, 0.7f, 1.5f},
    /* 16 */ {1000, 50, 17, 0.9f, 0.9f, 2.0f},
    /* 17 */ {1000, none_i, none_i, none_f, none_f, none_f},
    /* 18 */ {1100, 60, 22, 1.0f, 1.0f, none_f},
    /* 19 */ {1050, 55, 1, 9.5f, 0.8f, 1.0f},
    /* 20 */ {none_i, none_i, 1, 10.0f, 1.0f, 2.0f},
    /* 21 */ {1150, 65, 10, 0.6f, 0.7f, none_f},
    /* 22 */ {120, 65, 12, 0.6f, 0.7f, none_f},
    /* 23 */ {1250, 70, 9, 0.6f, 0.6f, 0.8f},
    /* 24 */ {130, 75, 1, 11.0f, 1.0f, 1.0f},
    /* 25 */ {none_i, none_i, 3, 0.5f, 0.7f, none_f},
    /* 26 */ {1000, none_i, none_i, none_f, none_f, none_f},
    /* 27 */ {1350, 80, 16, 0.6f, 0.6f, 1.5f},
    /* 28 */ {1400, 80, 7, 0.8f, 0.8f, 2.0f},
    /* 29 */ {1500, 90, 1, 11.0f, 1.0f, none_f},
    /* 30 */ {none_i, none_i, 5, 0.6f, 0.7f, none_f},
    /* 31 */ {1600, 100, 14, 0.6f, 0.6f, 1.0f},
    /* 32 */ {1000, none_i, none_i, none_f, none_f, none_f},
}};

bool oneOf(int level, std::initializer_list<int> set) {
  for (int l : set)
    if (l == level) return true;
  return false;
}
}  // namespace

bool isBossLevel(int level) { return oneOf(level, {4, 9, 14, 19, 24, 29}); }
bool isBonusLevel(int level) { return oneOf(level, {3, 8, 17, 26, 32}); }
bool isCannonLevel(int level) { return oneOf(level, {5, 10, 15, 20, 25, 30}); }

// The three lists share no number, so the order of these tests changes nothing now; a number put
// in two lists would take the first match. Numbers in no list, such as 1, 0 or 33, end up Normal.
LevelKind levelKind(int level) {
  if (isBossLevel(level)) return LevelKind::Boss;
  if (isBonusLevel(level)) return LevelKind::Bonus;
  if (isCannonLevel(level)) return LevelKind::Cannon;
  return LevelKind::Normal;
}

const char* levelKindName(LevelKind kind) {
  switch (kind) {
    case LevelKind::Boss: return "boss";
    case LevelKind::Bonus: return "bonus";
    case LevelKind::Cannon: return "cannon";
    // Normal shares the final return with values outside the enum.
    case LevelKind::Normal: break;
  }
  return "normal";
}

std::optional<LevelRow> levelRow(int level) {
  if (level < 1 || level > kLevelCount) return std::nullopt;
  // The table starts at index 0, so level 1 reads index 0 and level 32 reads index 31.
  return kRows[static_cast<std::size_t>(level - 1)];
}

std::optional<Theme> levelTheme(int level) {
  if (level < 1 || level > kLevelCount) return std::nullopt;
  // Themes repeat every four levels in enum order: level 1 gives 0, Pink; level 6 gives 5 % 4 = 1,
  // Blue. Reordering Theme would therefore change the levels' themes.
  return static_cast<Theme>((level - 1) % 4);
}

const char* themeName(Theme theme) {
  switch (theme) {
    case Theme::Pink: return "pink";
    case Theme::Blue: return "blue";
    case Theme::Yellow: return "yellow";
    case Theme::Green: return "green";
  }
  return "pink";
}

}  // namespace crowdrun
