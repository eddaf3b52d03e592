// the window's icon: a rounded orange square with three runners in a line, the front one largest
#include "desktop/window_icon.h"

#include <algorithm>
#include <cmath>

namespace crowdrun {

namespace {

struct Rgba {
  float r, g, b, a;
};

// How much of the pixel at (x, y) a shape covers: 1 well inside, 0 well outside, smooth at the
// edge. `d` is the signed distance to the shape's edge (negative inside), in pixels.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float roundedSquare(float x, float y, float half, float radius) {
  const float qx = std::fabs(x) - (half - radius), qy = std::fabs(y) - (half - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// A capsule from (ax, ay) to (bx, by), `r` thick on each side.
float capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t) - r;
}

// A runner standing at (cx, feet), `h` pixels tall, leaning into the run.
float runner(float x, float y, float cx, float feet, float h) {
  const float head = circle(x, y, cx + 0.08f * h, feet - 0.86f * h, 0.13f * h);
  const float body = capsule(x, y, cx + 0.05f * h, feet - 0.68f * h, cx - 0.03f * h, feet - 0.36f * h, 0.09f * h);
  const float leg1 = capsule(x, y, cx - 0.03f * h, feet - 0.36f * h, cx + 0.17f * h, feet - 0.05f * h, 0.06f * h);
  const float leg2 = capsule(x, y, cx - 0.03f * h, feet - 0.36f * h, cx - 0.2f * h, feet - 0.1f * h, 0.06f * h);
  const float arm = capsule(x, y, cx - 0.18f * h, feet - 0.5f * h, cx + 0.22f * h, feet - 0.62f * h, 0.05f * h);
  return std::min({head, body, leg1, leg2, arm});
}

}  // namespace

std::vector<std::uint8_t> windowIconPixels(int size) {
  size = std::max(size, 8);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4u);
  const float s = static_cast<float>(size);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      const float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
      const float back = cover(roundedSquare(x - s * 0.5f, y - s * 0.5f, s * 0.5f - 0.5f, s * 0.2f));
      // Orange, a little lighter at the top.
      const float t = y / s;
      Rgba c{1.0f, 0.62f - 0.16f * t, 0.16f, back};
      // Three runners in a line: the two behind smaller and paler.
      const float figures[3][3] = {{0.3f, 0.62f, 0.34f}, {0.68f, 0.66f, 0.38f}, {0.48f, 0.86f, 0.56f}};
      const Rgba tones[3] = {{1.0f, 0.86f, 0.7f, 1.0f}, {1.0f, 0.86f, 0.7f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
      for (int k = 0; k < 3; ++k) {
        const float a = cover(runner(x, y, figures[k][0] * s, figures[k][1] * s, figures[k][2] * s)) * back;
        c.r += (tones[k].r - c.r) * a;
        c.g += (tones[k].g - c.g) * a;
        c.b += (tones[k].b - c.b) * a;
      }
      const std::size_t i =
          (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4u;
      out[i + 0] = static_cast<std::uint8_t>(std::lround(c.r * 255.0f));
      out[i + 1] = static_cast<std::uint8_t>(std::lround(c.g * 255.0f));
      out[i + 2] = static_cast<std::uint8_t>(std::lround(c.b * 255.0f));
      out[i + 3] = static_cast<std::uint8_t>(std::lround(c.a * 255.0f));
    }
  return out;
}

}  // namespace crowdrun
