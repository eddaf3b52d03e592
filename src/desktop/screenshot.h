// screenshots: the window's pixels read back from OpenGL and written as PNG files
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crowdrun {

// An RGB picture, rows from the top.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3

  bool empty() const { return width <= 0 || height <= 0; }
  std::array<std::uint8_t, 3> at(int x, int y) const;  // y from the top
};

class Screenshot {
 public:
  // The current framebuffer's bottom-left `width` x `height` pixels (needs a current context).
  static RgbImage read(int width, int height);
  static bool writePng(const RgbImage& image, const std::string& path, std::string& error);
  static bool readPng(const std::string& path, RgbImage& image, std::string& error);
};

}  // namespace crowdrun
