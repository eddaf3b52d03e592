// layer check: reads the layer table of CONTRIBUTING.md and the includes of a source tree, and
// names every include that points up the table
#include "conventions/layer_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "conventions/markdown_table.h"

namespace crowdrun::conventions {

namespace fs = std::filesystem;

namespace {

// How specifically an entry holds a file: the entry's length, or 0 when it does not hold it.
std::size_t holds(std::string_view entry, std::string_view file) {
  // A folder entry matches as a prefix: `level/` holds "level/castle.cpp" with a length of 6. The
  // closing slash keeps it from matching a folder such as "levels/".
  if (!entry.empty() && entry.back() == '/') return file.rfind(entry, 0) == 0 ? entry.size() : 0;
  if (file == entry) return entry.size();
  // A class entry must be followed directly by a dot: `level/platorm` holds "level/platorm.h" with
  // 13, but not "level/platorms.h".
  if (file.size() > entry.size() && file.rfind(entry, 0) == 0 && file[entry.size()] == '.') return entry.size();
  return 0;
}

}  // namespace

std::optional<LayerTable> LayerTable::read(const std::string& markdown, std::string& error) {
  LayerTable table;
  bool found = false;
  for (const Table& t : tables(markdown)) {
    // A missing column gives -1. Only "layer" and "holds" are needed to recognise the table;
    // without "reached only from", cell() returns an empty string for each row and no row becomes
    // private.
    const int layer = column(t, "layer"), held = column(t, "holds"), only = column(t, "reached only from");
    const int file = column(t, "file"), may = column(t, "may include");
    if (layer >= 0 && held >= 0) {
      // A second table is refused rather than merged, because ranks are counted from the top of
      // one table.
      if (found) {
        error = "line " + std::to_string(t.line) + ": a second layer table";
        return std::nullopt;
      }
      found = true;
      std::map<std::string, int> ranks;
      std::string previous;
      for (const auto& r : t.rows) {
        Row row;
        row.layer = cell(r, layer);
        row.holds = quoted(cell(r, held));
        row.onlyFrom = quoted(cell(r, only));
        if (row.layer.empty() || row.holds.empty()) {
          error = "layer table: a row needs a layer and at least one `folder/` or `folder/Class` it holds";
          return std::nullopt;
        }
        // A layer is one run of rows: a name met again further down would put it in two places.
        if (row.layer != previous && ranks.count(row.layer)) {
          error = "layer table: layer \"" + row.layer + "\" is split by other layers";
          return std::nullopt;
        }
        // The argument is evaluated before the insertion, so the first layer gets rank 0 and each
        // new one the next number. Rows a, a, b get ranks 0, 0, 1.
        if (!ranks.count(row.layer)) ranks.emplace(row.layer, static_cast<int>(ranks.size()));
        row.rank = ranks[row.layer];
        previous = row.layer;
        table.rows_.push_back(std::move(row));
      }
    } else if (file >= 0 && may >= 0) {
      // Exception tables may stand before or after the layer table, and several add up. The two
      // paths are stored as written; whether an include uses them is found out later by checkTree.
      for (const auto& r : t.rows) {
        const auto from = quoted(cell(r, file));
        const auto to = quoted(cell(r, may));
        if (from.size() != 1 || to.size() != 1) {
          error = "exception table: a row names one `file` and one `header` it may include";
          return std::nullopt;
        }
        table.exceptions_.emplace_back(from[0], to[0]);
      }
    }
  }
  // Checked only after all tables are read, since the layer table may come anywhere in the text.
  if (!found) {
    error = "no layer table (a table with the columns \"layer\" and \"holds\")";
    return std::nullopt;
  }
  return table;
}

// The longest matching entry wins whatever the order of the rows: "level/platorm.h" goes to
// `level/platorm` (13) rather than `level/` (6). The comparison is strict, so an entry that does
// not match (0) is never taken and equal lengths stay with the earlier row.
int LayerTable::rowOf(std::string_view file) const {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    for (const std::string& e : rows_[i].holds)
      if (const std::size_t n = holds(e, file); n > bestLength) {
        best = static_cast<int>(i);
        bestLength = n;
      }
  return best;
}

// Compares whole paths, extension included: unlike an entry of the layer table, an exception
// covers one file and one header, not a class or folder.
bool LayerTable::isException(std::string_view from, std::string_view to) const {
  return std::find(exceptions_.begin(), exceptions_.end(), std::pair<std::string, std::string>(from, to)) !=
         exceptions_.end();
}

// The order of the tests decides the answer. Files without a row are refused first, so even an
// exception cannot help them; an exception then overrides both the private list and the ranks, and
// the ranks have the last word.
std::string LayerTable::refusal(std::string_view from, std::string_view to) const {
  const int a = rowOf(from), b = rowOf(to);
  if (a < 0 || b < 0) return "no row of the layer table holds " + std::string(a < 0 ? from : to);
  if (isException(from, to)) return {};
  const Row& src = rows_[static_cast<std::size_t>(a)];
  const Row& dst = rows_[static_cast<std::size_t>(b)];
  const std::string arrow = src.layer + " -> " + dst.layer;
  // For a private row the list replaces the rank test: a listed includer is accepted at once, an
  // unlisted one refused even when the arrow points down. Rows of the same layer skip the list and
  // pass below because their ranks are equal.
  if (!dst.onlyFrom.empty() && src.rank != dst.rank) {
    for (const std::string& f : dst.onlyFrom)
      if (holds(f, from)) return {};
    std::string who;
    for (const std::string& f : dst.onlyFrom) who += (who.empty() ? "" : ", ") + f;
    return arrow + ": a private row, reached only from " + who;
  }
  // A smaller rank is higher up: 2 -> 0 is refused, while 0 -> 2 and 1 -> 1 pass.
  if (dst.rank < src.rank) return arrow + " goes up the layer table";
  return {};
}

std::vector<std::string> checkTree(const LayerTable& table, const fs::path& srcRoot) {
  std::vector<std::string> found;
  const std::string shown = srcRoot.filename().string();
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(srcRoot)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    // Paths are kept relative with forward slashes on every platform, the form the table's entries
    // are matched in.
    files.push_back(fs::relative(entry.path(), srcRoot).generic_string());
  }
  // Directory iteration has no fixed order; sorting makes the report the same on each run, which a
  // test comparing it line by line relies on.
  std::sort(files.begin(), files.end());

  std::vector<bool> entryUsed;
  // Flattens the entries of all rows into one list, so that entryUsed can mark each by its index
  // here.
  std::vector<std::pair<int, std::size_t>> entries;  // row, entry
  for (std::size_t r = 0; r < table.rows().size(); ++r)
    for (std::size_t e = 0; e < table.rows()[r].holds.size(); ++e) entries.emplace_back(static_cast<int>(r), e);
  entryUsed.assign(entries.size(), false);
  std::set<std::pair<std::string, std::string>> exceptionsUsed;

  // Static, so the pattern is compiled once. It captures the path between double quotes; includes
  // in angle brackets do not match and are skipped.
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const std::string& file : files) {
    // A file without a row is reported once and its includes are not read, as each of them would
    // be refused for the same reason.
    const int row = table.rowOf(file);
    if (row < 0) {
      found.push_back(shown + "/" + file + ": no row of the layer table holds it");
      continue;
    }
    // Only entries of the row that won the file are marked, and all of those that match. A broad
    // entry whose files all go to more specific entries in other rows is therefore reported as
    // holding no file.
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == row && holds(table.rows()[static_cast<std::size_t>(row)].holds[entries[i].second], file))
        entryUsed[i] = true;
    std::ifstream in(srcRoot / file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      // An include names a file beside the including one, or one under src/; others (a
      // library's header) are not ours to order.
      const fs::path beside = (srcRoot / file).parent_path() / m[1].str();
      // The source root is tried before the including file's own folder. Both ways end in a
      // normalised path relative to the root, so "../core/tags.h" written in level/ becomes
      // "core/tags.h", the form rowOf and the exceptions compare.
      std::string target;
      if (fs::is_regular_file(srcRoot / m[1].str()))
        target = fs::path(m[1].str()).lexically_normal().generic_string();
      else if (fs::is_regular_file(beside))
        target = fs::relative(beside, srcRoot).lexically_normal().generic_string();
      else
        continue;
      // Recorded before the verdict, because refusal() returns empty for an exception and would
      // not tell that one was used.
      if (table.isException(file, target)) exceptionsUsed.emplace(file, target);
      const std::string why = table.refusal(file, target);
      if (!why.empty())
        found.push_back(shown + "/" + file + ":" + std::to_string(n) + ": includes \"" + m[1].str() + "\": " + why);
    }
  }
  // Unused entries and exceptions can be named only now, after every file has been read.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!entryUsed[i])
      found.push_back("layer table: `" +
                      table.rows()[static_cast<std::size_t>(entries[i].first)].holds[entries[i].second] +
                      "` holds no file");
  for (const auto& [from, to] : table.exceptions())
    if (!exceptionsUsed.count({from, to}))
      found.push_back("exception table: `" + from + "` does not include `" + to + "` (drop the row)");
  return found;
}

// Failures come back as report lines, so an empty result means that the table was read and nothing
// was found against it.
std::vector<std::string> checkTree(const fs::path& contributing, const fs::path& srcRoot) {
  std::ifstream in(contributing);
  if (!in) return {contributing.string() + ": cannot be read"};
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const auto table = LayerTable::read(text.str(), error);
  if (!table) return {contributing.filename().string() + ": " + error};
  return checkTree(*table, srcRoot);
}

}  // namespace crowdrun::conventions
