// png canvas: a tiny rasteriser over an RGB buffer, the built-in font's quads, stb's PNG writer
#include "sim/png_canvas.h"

#include <algorithm>
#include <cmath>

#include <stb_easy_font.h>
#include <stb_image_write.h>

namespace crowdrun {

// Draws each shape by visiting the pixels around it, working out how much of each one is covered
// and passing that share to blend() as opacity, which gives soft edges. After construction only
// blend() changes pixels, and it also clips, so shapes may reach outside the picture. Frames and
// text are built from filled rectangles. writePng() hands over the buffer as it stands: rows from
// the top, three bytes a pixel, no padding.
PngCanvas::PngCanvas(int width, int height, Rgb background) : width_(std::max(1, width)), height_(std::max(1, height)) {
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  for (std::size_t i = 0; i < pixels_.size(); i += 3) {
    pixels_[i] = background.r;
    pixels_[i + 1] = background.g;
    pixels_[i + 2] = background.b;
  }
}

// Outside the picture the answer is black, the default Rgb.
Rgb PngCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

void PngCanvas::blend(int x, int y, Rgb c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0f) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
  const float a = std::min(alpha, 1.0f);
  auto mix = [a](std::uint8_t under, std::uint8_t over) {
    // The difference is taken as int, so it may be negative: 150 laid over 248 at 0.55 gives
    // 194.1, stored as 194.
    return static_cast<std::uint8_t>(std::lround(under + (over - under) * a));
  };
  pixels_[i] = mix(pixels_[i], c.r);
  pixels_[i + 1] = mix(pixels_[i + 1], c.g);
  pixels_[i + 2] = mix(pixels_[i + 2], c.b);
}

void PngCanvas::fillRect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Rounded outwards to take in partly covered pixels, then cut to the picture: x from 2.25 to 3.5
  // visits pixels 2 and 3, covered 0.75 and 0.5.
  const int xa = std::max(0, static_cast<int>(std::floor(x0))), xb = std::min(width_, static_cast<int>(std::ceil(x1)));
  const int ya = std::max(0, static_cast<int>(std::floor(y0))), yb = std::min(height_, static_cast<int>(std::ceil(y1)));
  for (int y = ya; y < yb; ++y)
    for (int x = xa; x < xb; ++x) {
      // Partly covered edge pixels are blended by how much of them is covered.
      const float cover = std::clamp(std::min<float>(x + 1, x1) - std::max<float>(x, x0), 0.0f, 1.0f) *
                          std::clamp(std::min<float>(y + 1, y1) - std::max<float>(y, y0), 0.0f, 1.0f);
      blend(x, y, c, alpha * cover);
    }
}

// The strips lie inside the bounds only when x0 <= x1 and y0 <= y1, since the thickness is added
// to the first corner and taken from the second.
void PngCanvas::frameRect(float x0, float y0, float x1, float y1, Rgb c, float t) {
  fillRect(x0, y0, x1, y0 + t, c);
  fillRect(x0, y1 - t, x1, y1, c);
  fillRect(x0, y0, x0 + t, y1, c);
  fillRect(x1 - t, y0, x1, y1, c);
}

void PngCanvas::line(float x0, float y0, float x1, float y1, Rgb c, float t) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  const float r = t * 0.5f;
  const int xa = static_cast<int>(std::floor(std::min(x0, x1) - r - 1)),
            xb = static_cast<int>(std::ceil(std::max(x0, x1) + r + 1));
  const int ya = static_cast<int>(std::floor(std::min(y0, y1) - r - 1)),
            yb = static_cast<int>(std::ceil(std::max(y0, y1) + r + 1));
  for (int y = std::max(0, ya); y < std::min(height_, yb); ++y)
    for (int x = std::max(0, xa); x < std::min(width_, xb); ++x) {
      const float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // u places the nearest point on the segment, 0 at its start and 1 at its end; the clamp
      // gives round ends. A line of no length would divide by zero, so it becomes a dot.
      const float u = len2 > 0.0f ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = std::hypot(px - u * dx, py - u * dy);
      // With t = 1.5, r is 0.75: a pixel centre 0.5 away is covered 0.75, and from 1.25 on nothing
      // is drawn.
      blend(x, y, c, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
    }
}

void PngCanvas::disc(float cx, float cy, float radius, Rgb c, float alpha) {
  for (int y = std::max(0, static_cast<int>(cy - radius - 1)); y < std::min(height_, static_cast<int>(cy + radius + 2));
       ++y)
    for (int x = std::max(0, static_cast<int>(cx - radius - 1));
         x < std::min(width_, static_cast<int>(cx + radius + 2)); ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Coverage falls from full to none over one pixel across the rim; exactly on the rim it is
      // one half.
      blend(x, y, c, alpha * std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
    }
}

void PngCanvas::ring(float cx, float cy, float radius, Rgb c, float t) {
  const float half = t * 0.5f;
  for (int y = std::max(0, static_cast<int>(cy - radius - t - 1));
       y < std::min(height_, static_cast<int>(cy + radius + t + 2)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - radius - t - 1));
         x < std::min(width_, static_cast<int>(cx + radius + t + 2)); ++x) {
      // Distance from the circle itself, inside or out, so only a band about t wide is painted.
      const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
      blend(x, y, c, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
    }
}

float PngCanvas::textWidth(const std::string& s, float scale) {
  std::string copy = s;
  return static_cast<float>(stb_easy_font_width(copy.data())) * scale;
}

float PngCanvas::text(float x, float y, const std::string& s, Rgb c, float scale) {
  std::string copy = s;
  std::vector<char> buffer(copy.size() * 300 + 64);
  const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
  // Four vertices a quad, 16 bytes each: x, y, z as floats and a colour.
  for (int q = 0; q < quads; ++q) {
    // Vertices 0 and 2 are opposite corners, enough for an upright rectangle; the colour stored
    // with them is ignored in favour of c.
    const float* v0 = reinterpret_cast<const float*>(buffer.data() + static_cast<std::size_t>(q) * 64);
    const float* v2 = reinterpret_cast<const float*>(buffer.data() + static_cast<std::size_t>(q) * 64 + 32);
    fillRect(x + v0[0] * scale, y + v0[1] * scale, x + v2[0] * scale, y + v2[1] * scale, c);
  }
  return textWidth(s, scale);
}

bool PngCanvas::writePng(const std::string& path, std::string& error) const {
  // The last argument is the length of a row in bytes; a zero result means failure, and only then
  // is error set.
  if (!stbi_write_png(path.c_str(), width_, height_, 3, pixels_.data(), width_ * 3)) {
    error = "cannot write the picture to '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace crowdrun
