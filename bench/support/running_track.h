// running track: level 1's track made endless around a crowd of a given size, and the crowd
// filled up in rows of nine, for measures of a whole crowd running
#pragma once

namespace crowdrun {

class Scene;

// A track that does not end and starts behind the last row of a crowd of `members`, so that every
// member runs on it from the first frame, with the level's idle characters standing beside it all
// the way (out of the crowd's reach, so the crowd keeps its size while they keep looking). The
// level's barriers stay where they are.
void makeTrackEndless(Scene& scene, int members);

// The crowd filled up to `members` in rows of nine, 1 apart across and 0.9 along, leaving out the
// spots the level's own members stand on (a member spawned inside another is thrown out of it).
void fillCrowd(Scene& scene, int members);

}  // namespace crowdrun
