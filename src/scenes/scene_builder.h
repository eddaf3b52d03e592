// scene builder: makes a scene's objects, templates and layouts from the loaded data files
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scenes/json_reader.h"

namespace crowdrun {

class Scene;

namespace data {
struct PreparedCache;
// Object entries of the files read once, so that the copies made of them (every scene load,
// every template copy) are made without reading the data again. A copy or a move of the files
// starts with none: the entries are known by where they sit in memory.
class PreparedEntries {
 public:
  PreparedEntries();
  PreparedEntries(const PreparedEntries&);
  PreparedEntries(PreparedEntries&&) noexcept;
  PreparedEntries& operator=(const PreparedEntries&);
  PreparedEntries& operator=(PreparedEntries&&) noexcept;
  ~PreparedEntries();
  PreparedCache& cache() const { return *cache_; }

 private:
  std::unique_ptr<PreparedCache> cache_;
};
}  // namespace data

struct SourceFile {
  std::string path;
  data::json doc;
  int sameAs = 0;  // a layout that starts with another level's objects ("sameAs": that level)
};

struct GameDataFiles {
  SourceFile game;
  SourceFile splash;
  std::vector<std::optional<SourceFile>> levels;  // index 0 = level 1
  data::PreparedEntries prepared;
};

namespace data {

// Builds the splash scene (`game` false) or the game scene into an empty scene; false with
// "file: field: reason" in `error`. The game scene gets every level's layout, or, given
// `onlyLayout`, the objects of that level's layout alone (the roots of all of them, and every
// file's templates and materials, are there either way).
inline constexpr int kEveryLayout = 0;
bool buildInto(Scene& scene, const std::shared_ptr<const GameDataFiles>& files, bool game, std::string& error,
               int onlyLayout = kEveryLayout);
// Whether builds make their objects from the entries read once (the default) or read every
// entry's data again each time; both make the same objects.
void setPreparedBuilds(bool on);

// Builds both scenes once, untouched by any service, with one copy of every template, to find
// every fault at load rather than mid-run. `layoutsApart`, when given, tells whether a game
// scene built with the chosen level's layout alone plays as one built with all of them: nothing
// outside a layout names an object in it (but the level manager's list of the layouts).
bool checkBuilds(const std::shared_ptr<const GameDataFiles>& files, std::string& error, bool* layoutsApart = nullptr);

}  // namespace data
}  // namespace crowdrun
