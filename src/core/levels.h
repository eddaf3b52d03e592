// level kinds and the level catalogue: which level is what, and with which values
#pragma once

#include <optional>

namespace crowdrun {

inline constexpr int kLevelCount = 32;

enum class LevelKind { Normal, Boss, Bonus, Cannon };

LevelKind levelKind(int level);  // levels outside 1..32 count as normal
bool isBossLevel(int level);
bool isBonusLevel(int level);
bool isCannonLevel(int level);
const char* levelKindName(LevelKind kind);  // "normal", "boss", "bonus", "cannon"

// One row of the catalogue. Absent values are not written on that level.
struct LevelRow {
  std::optional<int> wincoin;
  std::optional<int> losecoin;
  std::optional<int> noofenemy;
  std::optional<float> opponetpower;
  std::optional<float> crowdBase;  // playerpower = base + weapon + shield bonus
  std::optional<float> playerpower2;
};

// The row of a level 1..32; nothing for other numbers.
std::optional<LevelRow> levelRow(int level);

enum class Theme { Pink, Blue, Yellow, Green };
std::optional<Theme> levelTheme(int level);  // none outside 1..32
const char* themeName(Theme theme);

}  // namespace crowdrun
