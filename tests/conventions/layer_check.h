// layer check: reads the layer table of CONTRIBUTING.md and the includes of a source tree, and
// names every include that points up the table
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crowdrun::conventions {

// The layer table (a markdown table with the columns "layer" and "holds", top layer first) and
// the table of allowed exceptions (columns "file" and "may include"). Paths are relative to src/.
class LayerTable {
 public:
  // Reads both tables from the text of a markdown file; nullopt with a reason when there is no
  // layer table or a row cannot be read.
  static std::optional<LayerTable> read(const std::string& markdown, std::string& error);

  // The row holding a file: the most specific entry that matches it (a folder `level/`, or a
  // class `level/platorm`, which holds its .h and .cpp); -1 when no row holds it.
  int rowOf(std::string_view file) const;
  const std::string& layerOf(int row) const { return rows_[static_cast<std::size_t>(row)].layer; }

  // Why `from` may not include `to`, or empty when it may. Both must be held by a row.
  std::string refusal(std::string_view from, std::string_view to) const;
  bool isException(std::string_view from, std::string_view to) const;

  struct Row {
    std::string layer;
    int rank = 0;                       // 0 for the top layer; rows of one layer share it
    std::vector<std::string> holds;     // `level/`, `level/platorm`
    std::vector<std::string> onlyFrom;  // for a private row: the folders that may include it
  };
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<std::pair<std::string, std::string>>& exceptions() const { return exceptions_; }

 private:
  std::vector<Row> rows_;
  std::vector<std::pair<std::string, std::string>> exceptions_;  // file, the header it may include
};

// Checks every .h and .cpp under `srcRoot` against the table: one line per include against it
// ("src/level/a.cpp:12: includes \"crowd/b.h\": level -> crowd goes up the layer table"), per
// file no row holds, per row entry that holds no file and per exception no include uses.
std::vector<std::string> checkTree(const LayerTable& table, const std::filesystem::path& srcRoot);

// Reads the table from `contributing` and checks `srcRoot`; a table that cannot be read is one line.
std::vector<std::string> checkTree(const std::filesystem::path& contributing, const std::filesystem::path& srcRoot);

}  // namespace crowdrun::conventions
