// png canvas: a small picture drawn in memory (boxes, lines, discs, text) and written as PNG
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crowdrun {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Pixels from the top-left corner. Everything is clipped to the picture; `alpha` blends over
// what is there (1: covers it).
class PngCanvas {
 public:
  PngCanvas(int width, int height, Rgb background);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

  void fillRect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1.0f);
  void frameRect(float x0, float y0, float x1, float y1, Rgb c, float thickness = 1.0f);
  void line(float x0, float y0, float x1, float y1, Rgb c, float thickness = 1.0f);
  void disc(float cx, float cy, float radius, Rgb c, float alpha = 1.0f);
  void ring(float cx, float cy, float radius, Rgb c, float thickness = 1.0f);
  // Text in a small built-in font, `scale` times its 7-pixel height; returns its width.
  float text(float x, float y, const std::string& s, Rgb c, float scale = 1.0f);
  static float textWidth(const std::string& s, float scale = 1.0f);

  // False with a reason when the file cannot be written.
  bool writePng(const std::string& path, std::string& error) const;

 private:
  void blend(int x, int y, Rgb c, float alpha);
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace crowdrun
