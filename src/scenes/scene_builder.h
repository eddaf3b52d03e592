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

// Builds the splash scene (`game` false) or the game scene, with every level's layout, into an
// empty scene; false with "file: field: reason" in `error`.
bool buildInto(Scene& scene, const std::shared_ptr<const GameDataFiles>& files, bool game, std::string& error);
// Whether builds make their objects from the entries read once (the default) or read every
// entry's data again each time; both make the same objects.
void setPreparedBuilds(bool on);

// Builds both scenes once, untouched by any service, with one copy of every template, to find
// every fault at load rather than mid-run.
bool checkBuilds(const std::shared_ptr<const GameDataFiles>& files, std::string& error);

}  // namespace data
}  // namespace crowdrun
