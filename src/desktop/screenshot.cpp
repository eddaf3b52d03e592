// screenshots: the window's pixels read back from OpenGL and written as PNG files
#include "desktop/screenshot.h"

#include <cassert>
#include <cstring>

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

namespace crowdrun {

// Moves RGB pictures between the OpenGL framebuffer, memory and PNG files. Pixels are tightly
// packed, three bytes each with the top row first: read flips the rows it gets from OpenGL to
// reach that layout, and at and writePng index by it. The file methods return false and fill error
// on failure.
std::array<std::uint8_t, 3> RgbImage::at(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the picture");
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

RgbImage Screenshot::read(int width, int height) {
  RgbImage img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(height));
  // OpenGL pads rows to 4 bytes by default: a 5-pixel row of 15 bytes would take 16 and overrun
  // raw.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  // OpenGL counts rows from the bottom.
  img.pixels.resize(raw.size());
  // With height 3, picture rows 0, 1 and 2 come from raw rows 2, 1 and 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(&img.pixels[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(height - 1 - y) * row],
                row);
  return img;
}

bool Screenshot::writePng(const RgbImage& image, const std::string& path, std::string& error) {
  if (image.empty()) {
    error = "no picture to write to '" + path + "'";
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 3, image.pixels.data(), image.width * 3)) {
    error = "cannot write the screenshot to '" + path + "'";
    return false;
  }
  return true;
}

bool Screenshot::readPng(const std::string& path, RgbImage& image, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The last argument makes stb convert the file to three channels, whatever count it reports in
  // n.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!data) {
    error = "cannot read '" + path + "' as a picture";
    return false;
  }
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  stbi_image_free(data);
  return true;
}

}  // namespace crowdrun
