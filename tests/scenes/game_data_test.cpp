// game data loader: the real data loads, layout slots, and a clear "file: where: reason" for
// every kind of broken file
#include "scenes/game_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/levels.h"
#include "platform/context.h"
#include "platform/scene.h"
#include "support/temp_folder.h"

namespace crowdrun {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using testsupport::TempFolder;

// Reads the bytes as they are, with no line-end conversion. A file that cannot be opened throws,
// which fails the test with the path in the message; an empty file gives an empty string.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content and keeps each byte as given, which the byte-flipping test relies on.
// Throws when the file cannot be opened or the write is seen to fail.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A copy of the game's data folder that one test may break.
class DataCopy {
 public:
  // The recursive copy creates `dir_` and brings the layouts in its subfolder along, so damage
  // done through this object does not reach the original data.
  DataCopy() : dir_(tmp_.path() / "data") { fs::copy(GameData::defaultDataDir(), dir_, fs::copy_options::recursive); }

  std::string dir() const { return dir_.string(); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  std::string levelsDir() const { return path("levels"); }

  json read(const std::string& file) const { return json::parse(readText(path(file))); }
  // Writes the document out again with an indent of 1. The layout of the text may change, which is
  // why damage to the raw text goes through `setText` instead.
  void write(const std::string& file, const json& doc) const { writeText(path(file), doc.dump(1)); }
  std::string text(const std::string& file) const { return readText(path(file)); }
  void setText(const std::string& file, const std::string& text) const { writeText(path(file), text); }
  void remove(const std::string& file) const { fs::remove(path(file)); }

  // Loads from the copy's own folders, so the paths in `error` begin with this copy's directory;
  // the tests build their expected messages with `path` to match.
  std::shared_ptr<const GameData> load(std::string& error) const { return GameData::load(dir(), levelsDir(), error); }

 private:
  // Must stay declared before `dir_`: members are initialised in this order, and the constructor
  // makes `dir_` from the temporary folder's path.
  TempFolder tmp_;
  fs::path dir_;
};

// An object of a scene file and the place the loader names it by: "objects[2] (arena)",
// "objects[9] (canvas).children[6] (menu).children[0] (startbtn)".
struct Found {
  // Points into the json document that was searched and does not own it. It holds only while that
  // document lives and the lists around the object do not grow or shrink.
  json* value = nullptr;
  std::string where;
};

// Searches depth first: an object's own name is compared before its children's, and the first
// match wins. The path grows by one "[index] (name)" at each level, with "object" standing for an
// object without a name. Returns an empty Found when nothing matches.
Found findIn(json& list, const std::string& name, const std::string& where) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    json& o = list[i];
    const std::string own = o.value("name", "object");
    const std::string here = where + "[" + std::to_string(i) + "] (" + own + ")";
    if (own == name) return {&o, here};
    if (auto c = o.find("children"); c != o.end())
      if (Found f = findIn(*c, name, here + ".children"); f.value) return f;
  }
  return {};
}

// Throws instead of returning an empty result, so a test whose object has been renamed in the data
// stops with that reason and does not write through a null pointer.
Found object(json& doc, const std::string& name) {
  Found f = findIn(doc["objects"], name, "objects");
  if (!f.value) throw std::runtime_error("the data has no object named " + name);
  return f;
}

// The behaviour of a type on a named object: "objects[0] (GameManager).behaviours[0]".
Found behaviour(json& doc, const std::string& objectName, const std::string& type) {
  Found o = object(doc, objectName);
  // On an object without behaviours this adds a null entry, whose size is 0, so the loop is
  // skipped and the throw below reports it.
  json& list = (*o.value)["behaviours"];
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]["type"] == type) return {&list[i], o.where + ".behaviours[" + std::to_string(i) + "]"};
  throw std::runtime_error(objectName + " has no " + type + " behaviour");
}

// A reference into the document, so assigning to it or erasing from it is the edit itself. An
// absent "fields" is created on the way.
json& fields(const Found& b) { return (*b.value)["fields"]; }

// An idle character written out in full, as layouts were once all written, added to a layout.
Found appendIdle(json& doc) {
  // Goes to the end of the list, so the objects already there keep their indices. Growing the list
  // can move them in memory, so a Found taken earlier from this document must not be used
  // afterwards.
  doc["objects"].push_back(json::parse(R"({"name": "idle", "position": [0, 1, 20],
    "renderer": {"mesh": "character", "material": "idle"}, "animator": "character",
    "collider": {"shape": "capsule", "radius": 0.5, "height": 2.0, "trigger": true},
    "behaviours": [{"type": "asissstans", "fields": {"assistanGenerate": "companion"}}]})"));
  // Looked up by name to get its path with the index. The search takes the first match, so the
  // layout must not hold another "idle" before this one.
  return object(doc, "idle");
}

// The objects a layout's entries make: one each, or the count of a row or grid.
std::size_t placedObjects(const json& layout) {
  // Counts top-level entries only, to compare with the direct children of a layout root. Two plain
  // entries and a row with a count of 5 give 7; children inside an entry are not added.
  std::size_t n = 0;
  for (const json& e : layout["objects"]) {
    if (e.contains("row"))
      n += e["row"]["count"].get<std::size_t>();
    else if (e.contains("grid"))
      n += e["grid"]["count"].get<std::size_t>();
    else
      ++n;
  }
  return n;
}

// ---- broken files ------------------------------------------------------------------------------
// Breaks `file` in a data copy and returns the place in it the message must name ("" for the
// file as a whole).
using Breaker = std::function<std::string(const DataCopy&, const std::string& file)>;

// Wraps a change to the parsed document as a Breaker: read, change, write back, then hand on the
// place the change returned. The inner function is copied into the lambda because the Breaker is
// kept in the table and runs long after this call has ended.
Breaker editJson(std::function<std::string(json&)> change) {
  return [change](const DataCopy& copy, const std::string& file) {
    json doc = copy.read(file);
    std::string where = change(doc);
    copy.write(file, doc);
    return where;
  };
}

// For damage that a json document cannot express, such as half a file or a number too large to
// hold. It returns no place, so the expected message goes straight from the file to the reason.
Breaker editText(std::function<std::string(const std::string&)> change) {
  return [change](const DataCopy& copy, const std::string& file) {
    copy.setText(file, change(copy.text(file)));
    return std::string();
  };
}

// Takes the file away altogether; the message can then name no place inside it.
Breaker removeFile() {
  return [](const DataCopy& copy, const std::string& file) {
    copy.remove(file);
    return std::string();
  };
}

// How the loader's message is compared: Whole wants it equal to the expected text, Start wants the
// expected text followed by further detail, and FileAndReason wants the file at the front and the
// reason at the end with whatever place stands between.
enum class Match { Whole, Start, FileAndReason };

struct Broken {
  const char* name;  // of the test
  const char* file;  // the file broken, which the message must name
  Breaker breakIt;
  std::string reason;
  // Left out in most entries, which are then compared in full.
  Match match = Match::Whole;
};

// Lets GoogleTest show a failing case by its name and file, not as raw bytes.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name << " (" << c.file << ")"; }

// Changes the first occurrence only. It throws when the text is not there, because an unchanged
// file would load and the case would fail for a misleading reason.
std::string replaceOnce(const std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("the data has no \"" + from + "\"");
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// The table is built on the first call, so it is ready whenever the test generator asks for it.
// Each edit returns the place the message must name, worked out from the document so that most
// indices need not be kept in step with the data by hand.
const std::vector<Broken>& brokenCases() {
  static const std::vector<Broken> cases = {
      // Whole files.
      {"TruncatedGame", "game.json", editText([](const std::string& t) { return t.substr(0, t.size() / 2); }),
       "not valid JSON (parse error at line ", Match::Start},
      {"EmptySplash", "splash.json", editText([](const std::string&) { return std::string(); }),
       "not valid JSON (parse error at line 1, column 1", Match::Start},
      {"NumberTooBigToHold", "game.json",
       editText([](const std::string& t) { return replaceOnce(t, "\"wincoin\": 0", "\"wincoin\": 1e999"); }),
       "not valid JSON (number overflow parsing '1e999')"},
      {"SplashTopLevelArray", "splash.json", editJson([](json& d) {
         // The result is still valid JSON, so the parser accepts it and the check on the top level
         // is what refuses it.
         d = json::array({d});
         return std::string();
       }),
       "the top level must be an object"},
      {"LayoutTopLevelNumber", "levels/01.json", editJson([](json& d) {
         d = 1;
         return std::string();
       }),
       "the top level must be an object"},
      {"GameMissing", "game.json", removeFile(), "cannot be read"},
      {"SplashMissing", "splash.json", removeFile(), "cannot be read"},

      // Unknown keys.
      {"UnknownTopLevelKey", "game.json", editJson([](json& d) {
         d["objekts"] = json::array();
         return std::string("(top level).objekts");
       }),
       "unknown field"},
      {"UnknownObjectKey", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["colour"] = "#ffffff";
         return o.where + ".colour";
       }),
       "unknown field"},
      {"UnknownColliderKey", "game.json", editJson([](json& d) {
         Found o = object(d, "Path");
         (*o.value)["collider"]["radious"] = 1;
         return o.where + ".collider.radious";
       }),
       "unknown field"},
      {"UnknownKeyInLayout", "levels/01.json", editJson([](json& d) {
         Found o = appendIdle(d);
         (*o.value)["speed"] = 2;
         return o.where + ".speed";
       }),
       "unknown field"},

      // Behaviours and their fields.
      {"UnknownBehaviourType", "game.json", editJson([](json& d) {
         // The place ends in plain ".type" with no class in brackets, since the class name itself
         // is what is wrong.
         Found b = behaviour(d, "GameManager", "GameManager");
         (*b.value)["type"] = "GameManagr";
         return b.where + ".type";
       }),
       "no behaviour class named \"GameManagr\""},
      {"BehaviourWithoutType", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "arena", "platorm");
         // The place has to be worked out before this line: the lookup goes by type and would not
         // find the behaviour afterwards.
         b.value->erase("type");
         return b.where;
       }),
       "missing \"type\""},
      {"FieldTheBehaviourLacks", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         fields(b)["speed"] = 3;
         // Once the type is known, the path carries the class name in brackets after the
         // behaviour's index.
         return b.where + " (GameManager).fields.speed";
       }),
       "no such field"},
      {"StringForInteger", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "arena", "platorm");
         // A number in quotes is not converted, and the message shows the quotes so that the cause
         // can be seen.
         fields(b)["noofenemy"] = "3";
         return b.where + " (platorm).fields.noofenemy";
       }),
       "expected an integer, got \"3\""},
      {"FractionForInteger", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         fields(b)["wincoin"] = 2.5;
         return b.where + " (GameManager).fields.wincoin";
       }),
       "expected an integer, got 2.5"},
      {"IntegerOutOfRange", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         // 2^32, which would turn into 0 if it were cut down to 32 bits; it has to be refused
         // instead.
         fields(b)["losecoin"] = 4294967296LL;
         return b.where + " (GameManager).fields.losecoin";
       }),
       "integer out of range"},
      {"StringForNumberInPosition", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["position"][1] = "9";
         return o.where + ".position[1]";
       }),
       "expected a number, got \"9\""},
      {"StringForBoolean", "game.json", editJson([](json& d) {
         // "enabled" sits beside "fields", not inside it, so the path has no ".fields" part.
         Found b = behaviour(d, "arena", "platorm");
         (*b.value)["enabled"] = "yes";
         return b.where + " (platorm).enabled";
       }),
       "expected true or false, got \"yes\""},

      // References.
      {"UnknownObjectName", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         fields(b)["castle"] = "keep";
         return b.where + " (GameManager).fields.castle";
       }),
       "no object named \"keep\""},
      {"UnknownObjectNameInList", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "arena", "platorm");
         // Only one entry of the list is wrong, and the path must point at it by its index.
         fields(b)["points"][3] = "point9";
         return b.where + " (platorm).fields.points[3]";
       }),
       "no object named \"point9\""},
      {"UnknownTemplateInField", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "arena", "platorm");
         fields(b)["bigenemy"] = "giant";
         return b.where + " (platorm).fields.bigenemy";
       }),
       "no object template named \"giant\""},
      {"UnknownTemplateOnObject", "game.json", editJson([](json& d) {
         Found o = object(d, "companion");
         (*o.value)["template"] = "companions";
         return o.where + ".template";
       }),
       "no object template named \"companions\""},
      {"UnknownMaterialInRenderer", "game.json", editJson([](json& d) {
         Found o = object(d, "castle");
         (*o.value)["renderer"]["material"] = "stone";
         return o.where + ".renderer.material";
       }),
       "no material named \"stone\""},
      {"UnknownMaterialInField", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         fields(b)["castlePink"] = "castlePurple";
         return b.where + " (GameManager).fields.castlePink";
       }),
       "no material named \"castlePurple\""},
      {"UnknownMaterialInLayout", "levels/01.json", editJson([](json& d) {
         Found o = appendIdle(d);
         (*o.value)["renderer"]["material"] = "gold";
         return o.where + ".renderer.material";
       }),
       "no material named \"gold\""},
      {"UnknownAnimatorInLayout", "levels/01.json", editJson([](json& d) {
         Found o = appendIdle(d);
         (*o.value)["animator"] = "dancer";
         return o.where + ".animator";
       }),
       "no animator preset named \"dancer\""},
      {"TemplateHoldingItself", "game.json", editJson([](json& d) {
         // The braces make a list holding one object with one key. That child has no name, so the
         // path calls it "(object)", the same default that findIn uses.
         d["templates"]["companion"]["children"] = json::array({{{"template", "companion"}}});
         return std::string("templates.companion (companion).children[0] (object).template");
       }),
       "template \"companion\" would hold a copy of itself"},
      {"TemplatesHoldingEachOther", "game.json", editJson([](json& d) {
         d["templates"]["enemy1"]["children"] = json::array({{{"template", "bigenemy"}}});
         d["templates"]["bigenemy"]["children"] = json::array({{{"template", "enemy1"}}});
         // Templates are checked in name order: bigenemy first, whose copy of enemy1 holds bigenemy.
         return std::string("templates.enemy1 (enemy).children[0] (object).template");
       }),
       "template \"bigenemy\" would hold a copy of itself"},

      // Colours.
      {"ColourNotHex", "game.json", editJson([](json& d) {
         // Right length, but the last character is not a hex digit.
         d["materials"]["neutral"] = "#d8d8dx";
         return std::string("materials.neutral");
       }),
       "expected a colour (#rrggbb, #rrggbbaa or [r, g, b(, a)]), got \"#d8d8dx\""},
      {"ColourShortHex", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "GameManager", "GameManager");
         // The three-digit short form is not among the accepted ones.
         fields(b)["pink"] = "#fff";
         return b.where + " (GameManager).fields.pink";
       }),
       "expected a colour (#rrggbb, #rrggbbaa or [r, g, b(, a)]), got \"#fff\""},
      {"ColourArrayTooShort", "splash.json", editJson([](json& d) {
         // An array gets a message of its own about how many numbers it needs; the two colour
         // strings above get the list of accepted forms.
         d["materials"]["title"] = json::array({1, 0.5});
         return std::string("materials.title");
       }),
       "expected an array of 3 or 4 numbers, got [1,0.5]"},

      // Colliders and bodies.
      {"ColliderUnknownShape", "game.json", editJson([](json& d) {
         Found o = object(d, "Path");
         (*o.value)["collider"]["shape"] = "cylinder";
         return o.where + ".collider.shape";
       }),
       "expected \"box\", \"sphere\" or \"capsule\", got \"cylinder\""},
      {"ColliderSizeZero", "game.json", editJson([](json& d) {
         // One zero among three sizes is enough to be refused. The place is the collider as a
         // whole, not its "size".
         Found o = object(d, "Path");
         (*o.value)["collider"]["size"] = json::array({1, 0, 1});
         return o.where + ".collider";
       }),
       "sizes must be above 0"},
      {"TemplateColliderRadiusZero", "game.json", editJson([](json& d) {
         // Templates are named by their key and then by the object's own name in brackets: the key
         // is enemy1, the name is enemy.
         d["templates"]["enemy1"]["collider"]["radius"] = 0;
         return std::string("templates.enemy1 (enemy).collider");
       }),
       "sizes must be above 0"},
      {"RigidbodyMassZero", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["rigidbody"]["mass"] = 0;
         return o.where + ".rigidbody.mass";
       }),
       "must be above 0"},
      {"RigidbodyVelocityNotAVector", "game.json", editJson([](json& d) {
         d["templates"]["cannonball"]["rigidbody"]["velocity"] = json::array({0, -35});
         return std::string("templates.cannonball (cannonball).rigidbody.velocity");
       }),
       "expected an array of 3 numbers, got [0,-35]"},
      // Components read from their tables of fields.
      {"UnknownRendererKey", "levels/01.json", editJson([](json& d) {
         Found o = appendIdle(d);
         (*o.value)["renderer"]["meshh"] = "box";
         return o.where + ".renderer.meshh";
       }),
       "unknown field"},
      {"TextSizeNotANumber", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["text"] = {{"text", "hi"}, {"size", "big"}};
         return o.where + ".text.size";
       }),
       "expected a number, got \"big\""},
      {"CanvasModeUnknown", "game.json", editJson([](json& d) {
         Found o = object(d, "canvas");
         (*o.value)["canvas"]["mode"] = "world";
         return o.where + ".canvas.mode";
       }),
       "expected \"overlay\" or \"camera\", got \"world\""},
      {"LinePointsNotAList", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["line"] = {{"points", 3}};
         return o.where + ".line.points";
       }),
       "expected an array of points"},
      {"LinePointShort", "game.json", editJson([](json& d) {
         // The first point is complete and the second has two numbers, so the index in the path
         // must be 1.
         Found o = object(d, "maincam");
         (*o.value)["line"] = {{"points", json::array({json::array({0, 0, 0}), json::array({1, 2})})}};
         return o.where + ".line.points[1]";
       }),
       "expected an array of 3 numbers, got [1,2]"},
      {"AnimationClipNotAName", "game.json", editJson([](json& d) {
         Found o = object(d, "maincam");
         (*o.value)["legacyAnimation"] = {{"clips", json::array({"run", 7})}};
         return o.where + ".legacyAnimation.clips[1]";
       }),
       "expected a string, got 7"},
      {"RigidbodyKinematicNotAFlag", "game.json", editJson([](json& d) {
         // The number 1 does not pass for true.
         Found o = object(d, "maincam");
         (*o.value)["rigidbody"]["kinematic"] = 1;
         return o.where + ".rigidbody.kinematic";
       }),
       "expected true or false, got 1"},
      {"ScaleZero", "game.json", editJson([](json& d) {
         // A single number scales all three axes, and the message quotes it as it was written.
         Found o = object(d, "Path");
         (*o.value)["scale"] = 0;
         return o.where + ".scale";
       }),
       "must be above 0 on every axis, got 0"},
      {"ScaleNegativeOnOneAxis", "levels/01.json", editJson([](json& d) {
         Found o = appendIdle(d);
         (*o.value)["scale"] = json::array({1, -1, 1});
         return o.where + ".scale";
       }),
       "must be above 0 on every axis, got [1,-1,1]"},
      {"CapsuleShorterThanItsCaps", "levels/01.json", editJson([](json& d) {
         // With a radius of 0.5 the two caps alone take 1.0, so a height of 0.75 is too small.
         Found o = appendIdle(d);
         (*o.value)["collider"]["height"] = 0.75;
         return o.where + ".collider.height";
       }),
       "a capsule's height (0.75) counts both caps, so it must be at least twice its radius (0.5)"},
      {"BehaviourTemplateLeftOut", "levels/01.json", editJson([](json& d) {
         appendIdle(d);
         Found b = behaviour(d, "idle", "asissstans");
         // Leaving the field out is an error, whereas null would be the way to say that no
         // template is wanted.
         fields(b).erase("assistanGenerate");
         return b.where + " (asissstans).fields.assistanGenerate";
       }),
       "missing: the name of an object template (or null for none)"},

      {"FireworksWithOneLaunchPoint", "game.json", editJson([](json& d) {
         // Keeps just the first of the launch points, one short of the two required.
         Found b = behaviour(d, "fireworks", "fireworks");
         fields(b)["pointss"] = json::array({fields(b)["pointss"][0]});
         return b.where + " (fireworks).fields.pointss";
       }),
       "needs at least 2 object names (the two launch points)"},
      {"ArenaWithoutSpawnPoints", "game.json", editJson([](json& d) {
         Found b = behaviour(d, "arena", "platorm");
         // An absent list is reported through the number of names it needs, not as an unknown or
         // missing field.
         fields(b).erase("points");
         return b.where + " (platorm).fields.points";
       }),
       "needs at least 7 object names (the arena's seven spawn points)"},

      {"SceneWithoutItsArena", "game.json", editJson([](json& d) {
         // The arena object stays but loses its behaviour. No single object is at fault then, so
         // the place is the whole "objects" list.
         Found o = object(d, "arena");
         (*o.value)["behaviours"] = json::array();
         return std::string("objects");
       }),
       "a SwipeDetector behaviour needs a platorm behaviour in the same scene"},

      // Limits.
      {"ArraysNestedTooDeep", "levels/01.json", editText([](const std::string& t) {
         // 75,000 arrays deep where a comment's value goes.
         return "{\"_deep\": " + std::string(75000, '[') + std::string(75000, ']') + ", " + t.substr(1);
       }),
       "_deep[0][0][0]...[0][0]: nested deeper than 64 arrays and objects (the limit)", Match::FileAndReason},
      {"ChildrenNestedTooDeep", "levels/01.json", editText([](const std::string& t) {
         std::string nest;
         // Each round opens an object and an array, so 8000 rounds nest 16,000 levels, far past
         // the limit of 64. The second loop closes them in the same number, which keeps the text
         // valid JSON.
         for (int i = 0; i < 8000; ++i) nest += "{\"children\": [";
         for (int i = 0; i < 8000; ++i) nest += "]}";
         // Put in front of the existing objects, so the nest is objects[0], as the reason says.
         return replaceOnce(t, "\"objects\": [", "\"objects\": [" + nest + ",");
       }),
       "objects[0].children[0]...children[0]: nested deeper than 64 arrays and objects (the limit)",
       Match::FileAndReason},
      {"TemplatesNestedTooDeep", "levels/01.json", editJson([](json& d) {
         // t00 holds a copy of t01, which holds one of t02, ... 40 deep: no loop, but too deep.
         char name[8];
         // At two levels a copy, the 16 copies t00 to t15 use up the 32 levels allowed, which
         // makes t16 the template the message names.
         for (int i = 0; i < 40; ++i) {
           // Two digits keep the names in number order when they are sorted, and "t39" with its
           // end mark fits the 8 bytes easily.
           std::snprintf(name, sizeof name, "t%02d", i);
           char next[8];
           std::snprintf(next, sizeof next, "t%02d", i + 1);
           d["templates"][name] = {{"name", name}, {"children", json::array({{{"template", next}}})}};
         }
         // Ends the chain with a template that exists, so that the depth is the only fault and not
         // an unknown name.
         d["templates"]["t40"] = {{"name", "t40"}};
         // Each copy is two levels: the object holding it and the copy's own top object.
         return std::string("templates.t16");
       }),
       "objects nested more than 32 deep through children and templates (the limit)"},
      {"TemplatesFanningOut", "game.json", editJson([](json& d) {
         // Each of f0 .. f11 holds 8 copies of the next: 8^12 objects from a file of 1 KB.
         for (int i = 0; i < 12; ++i) {
           // Eight copies at each of 12 steps come to 68,719,476,736 objects. The chain itself is
           // only 12 copies long, which stays within the depth limit, so it is the limit on the
           // number of objects that must stop it.
           json kids = json::array();
           for (int k = 0; k < 8; ++k) kids.push_back({{"template", "f" + std::to_string(i + 1)}});
           d["templates"]["f" + std::to_string(i)] = {{"children", kids}};
         }
         // An empty template closes the last step; without it f11 would name a template that does
         // not exist.
         d["templates"]["f12"] = json::object();
         return std::string();
       }),
       "more than 50000 objects in one scene or template copy (the limit)", Match::FileAndReason},

      // Buttons.
      {"ButtonUnknownOperation", "game.json", editJson([](json& d) {
         // The class is known and only the operation is not, so the message names both. The next
         // case has the class itself unknown.
         Found o = object(d, "startbtn");
         (*o.value)["button"] = {{"call", "GameManager.heal"}};
         return o.where + ".button.call";
       }),
       "GameManager has no operation \"heal\""},
      {"ButtonUnknownClass", "game.json", editJson([](json& d) {
         Found o = object(d, "Winbtn");
         (*o.value)["button"] = {{"call", "NoSuchClass.health"}};
         return o.where + ".button.call";
       }),
       "no behaviour class named \"NoSuchClass\""},
      {"ButtonCallWithoutClass", "game.json", editJson([](json& d) {
         Found o = object(d, "startbtn");
         (*o.value)["button"] = {{"call", "health"}};
         return o.where + ".button.call";
       }),
       "expected Class.operation, got \"health\""},
      {"ButtonWithoutCall", "game.json", editJson([](json& d) {
         // With no "call" to point at, the place is the button itself.
         Found o = object(d, "startbtn");
         (*o.value)["button"] = {{"label", "Go"}};
         return o.where + ".button";
       }),
       "missing \"call\" (Class.operation)"},

      // Layout numbers.
      {"LayoutNumberDisagreesWithFileName", "levels/02.json",
       [](const DataCopy& copy, const std::string& file) {
         // Puts level 1's layout under the name 02.json, number included. This case needs a second
         // file, which is why it does not go through editJson.
         copy.setText(file, copy.text("levels/01.json"));
         return std::string("level");
       },
       "expected 2, got 1"},
      {"LayoutNumberWrapsToItsFileName", "levels/01.json", editJson([](json& d) {
         d["level"] = 4294967297LL;  // 2^32 + 1: as a 32-bit int it would read as 1
         return std::string("level");
       }),
       "expected 1, got 4294967297"},
      {"LayoutNumberAsString", "levels/01.json", editJson([](json& d) {
         // The right number in quotes is still refused; the quotes in the message show the
         // difference.
         d["level"] = "1";
         return std::string("level");
       }),
       "expected 1, got \"1\""},

      // Shapes of lists.
      {"ObjectsNotAList", "splash.json", editJson([](json& d) {
         d["objects"] = json::object();
         return std::string("objects");
       }),
       "expected an array of objects"},
  };
  return cases;
}

class BrokenDataFile : public testing::TestWithParam<Broken> {};

TEST_P(BrokenDataFile, IsRefusedNamingFileFieldAndReason) {
  const Broken& c = GetParam();
  // A fresh copy for each case, so one case's damage cannot show up in another.
  DataCopy copy;
  const std::string where = c.breakIt(copy, c.file);
  // Joins file, place and reason, leaving the place out when it is empty. ColourArrayTooShort
  // gives the path of splash.json, then ": materials.title: expected an array of 3 or 4 numbers,
  // got [1,0.5]".
  const std::string expected = copy.path(c.file) + ": " + (where.empty() ? "" : where + ": ") + c.reason;

  std::string error;
  EXPECT_EQ(copy.load(error), nullptr);
  if (c.match == Match::Whole) {
    EXPECT_EQ(error, expected);
  } else if (c.match == Match::FileAndReason) {
    // Where it fails lies deep in the copies: the file and the reason are what is certain.
    EXPECT_EQ(error.rfind(copy.path(c.file) + ": ", 0), 0u) << error;
    // Ends the test here if the message is shorter than the reason: the unsigned subtraction on
    // the next line would wrap and substr would throw.
    ASSERT_GE(error.size(), c.reason.size()) << error;
    EXPECT_EQ(error.substr(error.size() - c.reason.size()), c.reason) << error;
  } else {
    EXPECT_EQ(error.substr(0, expected.size()), expected) << "whole message: " << error;
    // Something must follow the expected start, namely the parser's own detail, whose wording the
    // test leaves open.
    EXPECT_GT(error.size(), expected.size());
  }
  // Holds for all three ways of matching: a message must fit on one line.
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line, got: " << error;
}

// The case's name becomes part of the test's name, so names in the table must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(GameData, BrokenDataFile, testing::ValuesIn(brokenCases()),
                         [](const testing::TestParamInfo<Broken>& p) { return std::string(p.param.name); });

// ---- what loads --------------------------------------------------------------------------------
// The game scene built from loaded data into a scene of its own, with no services behind it.
class BuiltGame {
 public:
  // Sets the log before the scene is made, opens the scene for building and then fills it from the
  // data. A failure is recorded with EXPECT because GoogleTest's ASSERT macros cannot return from
  // a constructor; the test goes on and its own checks follow.
  explicit BuiltGame(const GameData& data) {
    ctx_.services.log = &log_;
    scene_ = std::make_unique<Scene>(ctx_, kGameScene, "game");
    scene_->beginBuild();
    std::string error;
    built_ = data.buildGame(*scene_, error);
    EXPECT_TRUE(built_) << error;
  }
  // Finds a layout's root by its two-digit name, "level01" for 1, even while it is switched off.
  // Gives null when there is none, so callers check before using it.
  GameObject* layout(int level) const {
    char name[16];
    std::snprintf(name, sizeof name, "level%02d", level);
    return scene_->findByName(name);
  }

 private:
  Context ctx_;
  Log log_;
  // Declared after the context and the log, so it is destroyed before them.
  std::unique_ptr<Scene> scene_;
  bool built_ = false;
};

// Looks only for the names the slots can have, 01.json up to kLevelCount; other files in the
// folder do not count.
int layoutFilesIn(const fs::path& dir) {
  int n = 0;
  for (int level = 1; level <= kLevelCount; ++level) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.json", level);
    if (fs::exists(dir / name)) ++n;
  }
  return n;
}

TEST(GameDataLoad, RealDataLoadsWithEveryLayoutItHas) {
  const std::string dir = GameData::defaultDataDir();
  // Filled beforehand to show that a successful load clears the text and does not just leave it
  // alone.
  std::string error = "left over from an earlier call";
  auto data = GameData::load(dir, dir + "/levels", error);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(data->layoutCount(), layoutFilesIn(fs::path(dir) / "levels"));
  ASSERT_GE(data->layoutCount(), 1);

  // Level 1's objects sit under its layout root, switched off until the level is chosen.
  BuiltGame game(*data);
  GameObject* level1 = game.layout(1);
  ASSERT_NE(level1, nullptr);
  EXPECT_FALSE(level1->activeSelf());
  json layout = json::parse(readText(fs::path(dir) / "levels" / "01.json"));
  // The expected number comes from the layout file itself, with rows and grids counted out, so
  // editing the level does not break the test.
  EXPECT_EQ(level1->children().size(), placedObjects(layout));
}

TEST(GameDataLoad, EmptyLayoutsFolderGivesThirtyTwoEmptySlots) {
  DataCopy copy;
  TempFolder noLayouts;
  std::string error;
  // The game's files come from the copy and the layouts from a separate empty folder, so only the
  // layouts are lacking.
  auto data = GameData::load(copy.dir(), noLayouts.path().string(), error);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(data->layoutCount(), 0);

  BuiltGame game(*data);
  // Each level must still have its root, switched off and without children, even though no layout
  // was loaded.
  for (int level = 1; level <= kLevelCount; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    GameObject* root = game.layout(level);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(root->children().empty());
  }
}

TEST(GameDataLoad, LayoutGoesToTheSlotOfItsFileName) {
  DataCopy copy;
  // A slot the game's data leaves empty.
  int empty = 0;
  char name[32];
  // Runs from the last slot down and overwrites each time, so `empty` ends as the lowest slot
  // without a layout, or stays 0 when all are filled.
  for (int level = kLevelCount; level >= 1; --level) {
    std::snprintf(name, sizeof name, "levels/%02d.json", level);
    if (!fs::exists(copy.path(name))) empty = level;
  }
  if (empty == 0) {  // every slot has a layout: empty the last one
    std::snprintf(name, sizeof name, "levels/%02d.json", kLevelCount);
    copy.remove(name);
    empty = kLevelCount;
  }
  std::string before;
  // Counted after a slot may have been cleared above but before the layout moves, so the count at
  // the end can be compared with it.
  const int layouts = copy.load(before)->layoutCount();
  json layout = copy.read("levels/01.json");
  const std::size_t objects = placedObjects(layout);
  // The number has to follow the file name, or the loader would refuse the file for disagreeing
  // with it.
  layout["level"] = empty;
  char moved[32];
  std::snprintf(moved, sizeof moved, "levels/%02d.json", empty);
  copy.write(moved, layout);
  // Without this the layout would fill both slots and the count would be one higher.
  copy.remove("levels/01.json");

  std::string error;
  auto data = copy.load(error);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(data->layoutCount(), layouts);  // one slot emptied, another filled
  BuiltGame game(*data);
  ASSERT_NE(game.layout(empty), nullptr);
  ASSERT_NE(game.layout(1), nullptr);
  EXPECT_EQ(game.layout(empty)->children().size(), objects);
  // Slot 1 keeps its root but must have lost its objects, which shows that the file name decides
  // the slot.
  EXPECT_TRUE(game.layout(1)->children().empty());
}

TEST(GameDataLoad, LayoutWithoutLevelNumberIsAccepted) {
  DataCopy copy;
  json layout = copy.read("levels/01.json");
  // The number may be left out altogether; it is refused only when it is there and disagrees, as
  // the LayoutNumber cases show.
  layout.erase("level");
  copy.write("levels/01.json", layout);
  std::string error;
  EXPECT_NE(copy.load(error), nullptr) << error;
}

// Random damage to the files: the loader may accept or refuse, but never crashes, and a refusal
// is one line naming one of the data files.
TEST(GameDataLoad, ByteFlippedFilesNeverCrashTheLoader) {
  DataCopy copy;
  const std::vector<std::string> files = {"game.json", "levels/01.json"};
  std::vector<std::string> originals;
  // Kept in memory so that each round starts from undamaged text and can put the file back
  // afterwards.
  for (const auto& f : files) originals.push_back(copy.text(f));
  const std::string jsonish = "{}[],:\"0123456789.-+eE#atrufsln _";

  // A fixed seed, with the generator's raw numbers taken by remainder, gives the same damage on
  // each run, so a failing round can be repeated.
  std::mt19937 rng(20240611u);
  for (int round = 0; round < 120; ++round) {
    // Even rounds damage game.json and odd rounds the layout, 60 rounds each.
    const std::size_t which = static_cast<std::size_t>(round % 2 == 0 ? 0 : 1);
    std::string text = originals[which];
    // One to three bytes. A new byte may equal the old one or land in harmless text, so a load
    // that succeeds is a valid outcome too.
    const int flips = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = rng() % text.size();
      // Half the time a byte that keeps the text JSON-like, so that faults get past the parser.
      text[at] = rng() % 2 ? jsonish[rng() % jsonish.size()] : static_cast<char>(rng() % 256);
    }
    copy.setText(files[which], text);

    // Names the round and the file in a failure, which with the fixed seed is enough to find the
    // damage again.
    SCOPED_TRACE("round " + std::to_string(round) + ", " + files[which]);
    std::string error;
    auto data = copy.load(error);
    if (data) {
      EXPECT_EQ(error, "");
    } else {
      ASSERT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      bool namesAFile = false;
      // The message must begin with the full path of a file in this copy. splash.json is accepted
      // as well, though no round damages it.
      for (const char* f : {"game.json", "splash.json", "levels/01.json"})
        if (error.rfind(copy.path(f) + ": ", 0) == 0) namesAFile = true;
      EXPECT_TRUE(namesAFile) << error;
    }
    // Puts the file back, so the next round has damage in one file only.
    copy.setText(files[which], originals[which]);
  }
}

}  // namespace
}  // namespace crowdrun
