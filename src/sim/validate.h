// validate: every data file checked — the loader's schema and references, then the content rules
// a designer must keep so that no player is left stuck — each problem named by file and field
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace crowdrun {

// One broken rule. `rule` is one of the names below; the text says what is wrong and what holds.
struct DataProblem {
  std::string file;   // the data file
  std::string where;  // the field or object in it
  std::string rule;
  std::string text;
};

// The rules, each a check of its own:
//   schema           the loader refuses the file (fields, types, references)
//   layout           a level's layout fits its kind in the catalogue (cannon levels: a runner
//                    wave and a touch cannon; other levels: no runner wave) and is there at all
//   trigger-depth    a trigger volume on the track is at least kMinTriggerDepth deep along it
//   off-track        a member steered off either side of the track meets a hazard volume
//   enemy-contact    an enemy at its stopping point in front of a member touches it
//   recruit-at-start no idle character joins before the run begins
//   spawn-points     the arena's enemy spawn points stand on the arena, the crowd starts on the
//                    track, a runner wave starts on its lane
//   reachable-arena  ground all the way from the start to the arena and a way past every barrier
std::vector<DataProblem> validateData(const std::string& dataDir, const std::string& levelsDir);

// The crowd moves 0.85 units a frame and the physics steps 50 times a second against 60
// frames, so a member can move 1.7 units between two steps; 2 units leave room for that.
inline constexpr float kCrowdStep = 0.85f;
inline constexpr float kMinTriggerDepth = 2.0f;

// `crowdrun validate [DIR]`: prints one line per problem ("file: where: rule: text"; the same
// problem of many objects of a file on one line) and a summary. 0: no problem, 1: problems,
// 2: the folder is not there.
int runValidate(const std::string& dataDir, std::ostream& out, std::ostream& err);

}  // namespace crowdrun
