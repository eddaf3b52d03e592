// the window's icon: three little runners on the game's orange, drawn at start
#pragma once

#include <cstdint>
#include <vector>

namespace crowdrun {

// A square picture `size` pixels across, row by row from the top, one RGBA byte quadruple a
// pixel; the corners outside its rounded square are transparent.
std::vector<std::uint8_t> windowIconPixels(int size);

}  // namespace crowdrun
