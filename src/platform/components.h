// component models: renderers, particles, cameras, lines, animation, audio sources and
// interface widgets. They hold state only; the desktop front end draws and plays them,
// tests read them.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace crowdrun {

class GameObject;
class AudioOut;

struct Component {
  GameObject* owner = nullptr;
};

// A shape drawn in a material's colour, times a per-object tint.
struct Renderer : Component {
  std::string mesh = "box";  // box, sphere, capsule, character, cylinder, coin, key, flag ...
  std::string material;      // a name in the scene's material table
  Colour tint{1.0f};
  bool enabled = true;
};

struct ParticleSystem : Component {
  Colour startColour{1.0f};
  bool playing = true;
  float duration = 1.0f;
};

struct Camera : Component {
  bool enabled = true;
  Colour background{0.2f, 0.2f, 0.25f, 1.0f};
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  // Kept from the scene data. The screen shows the main camera (Scene::mainCamera): a camera that
  // is to cover another is switched on with the other switched off.
  float depth = 0.0f;
  // Screen point (pixels from the bottom-left, z = distance in front of the camera) to world.
  Vec3 screenToWorld(Vec3 screen, Vec2 screenSize) const;
  // World point to screen (pixels from the bottom-left; z = depth along the view).
  Vec3 worldToScreen(Vec3 world, Vec2 screenSize) const;
};

struct LineRenderer : Component {
  std::vector<Vec3> points;
  Colour colour{1.0f};
  float width = 0.1f;
  bool enabled = true;
};

// Named bool, float and integer parameters; setting one the controller lacks is ignored.
struct Animator : Component {
  enum class Kind : std::uint8_t { Bool, Float, Int };
  struct Param {
    std::string name;
    Kind kind;
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  std::vector<Param> params;
  bool enabled = true;

  // A parameter looked up once by name, for setting it every frame without the lookup; a name
  // the controller lacks gives a handle that setting ignores.
  struct Handle {
    int index = -1;
  };
  // A value it already holds (bit for bit) is not written again: set every frame by every crowd
  // member, mostly to what it was, and a line left clean need not go back to memory.
  Handle handle(std::string_view name) const;
  void setBool(Handle h, bool v) {
    if (h.index >= 0 && params[h.index].kind == Kind::Bool && params[h.index].b != v) params[h.index].b = v;
  }
  void setFloat(Handle h, float v) {
    if (h.index >= 0 && params[h.index].kind == Kind::Float &&
        std::bit_cast<std::uint32_t>(params[h.index].f) != std::bit_cast<std::uint32_t>(v))
      params[h.index].f = v;
  }

  void declare(std::string name, Kind kind);
  bool has(std::string_view name) const { return find(name) != nullptr; }
  void setBool(std::string_view name, bool v);
  void setFloat(std::string_view name, float v);
  void setInteger(std::string_view name, int v);
  bool getBool(std::string_view name) const;
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;

 private:
  Param* find(std::string_view name);
  const Param* find(std::string_view name) const;
};

// A legacy animation player: named clips, cross-faded by name.
struct LegacyAnimation : Component {
  std::vector<std::string> clips;
  std::string playing;
  int crossFades = 0;
  void crossFade(std::string_view clip, float fadeSeconds = 0.3f);
};

struct AudioSource : Component {
  std::string clip;
  bool loop = false;
  float volume = 1.0f;
  bool playing = false;
  int id = 0;               // set by the scene
  AudioOut* out = nullptr;  // set by the scene

  void play();
  void playOnce(const std::string& oneShot);
  void stop();
};

// ---- interface widgets --------------------------------------------------------------------
// Where a widget sits: anchor and size in fractions of its parent's rectangle (the screen for a
// top-level widget), plus a pixel offset.
struct Widget : Component {
  Vec2 anchor{0.5f};  // 0,0 bottom-left .. 1,1 top-right
  Vec2 size{0.5f, 0.1f};
  Vec2 offset{0.0f};
  Colour background{0.0f, 0.0f, 0.0f, 0.0f};  // a panel's backdrop; transparent by default
};

struct Text : Component {
  std::string text;
  float fontSize = 32.0f;
  Colour colour{1.0f};
};

struct Slider : Component {
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  Colour fill{0.2f, 0.8f, 0.3f, 1.0f};
};

struct Image : Component {
  std::string picture;
  Colour colour{1.0f};
};

struct Canvas : Component {
  enum class Mode : std::uint8_t { ScreenOverlay, CameraSpace };
  Mode mode = Mode::ScreenOverlay;
};

// A button calls `Class.operation` (with an optional argument) on the behaviour of that class
// on `target` (an object's name), or on the scene's first behaviour of that class.
struct Button : Component {
  std::string operation;
  std::string argument;
  std::string target;
  std::string label;
  bool interactable = true;
  std::vector<std::string> alsoCalls;  // further Class.operation calls, in order, after the first
};

}  // namespace crowdrun
