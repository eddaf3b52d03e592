// class table: CONTRIBUTING.md names every behaviour class the data can name, with its folder and
// the role comment that opens its header
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "conventions/markdown_table.h"
#include "scenes/behaviour_registry.h"

namespace crowdrun::conventions {
namespace {

namespace fs = std::filesystem;

// Two levels above the test data folder: /r/tests/data gives /r. A trailing slash in the define
// would use up one of the two steps.
const fs::path kRoot = fs::path(CROWDRUN_TEST_DATA).parent_path().parent_path();

// A file that cannot be opened gives an empty string, which for CONTRIBUTING.md ends in the test's
// check for empty rows.
std::string text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The comment lines that open a file, joined by spaces.
std::string openingComment(const std::string& file) {
  std::istringstream in(file);
  std::string line, out;
  // Only lines with the slashes in the first column count, so a blank line or the include guard
  // ends the role.
  while (std::getline(in, line) && line.rfind("//", 0) == 0) {
    std::string words = line.substr(2);
    // For a bare "//" the search gives npos, and erase then clears the whole string, which is
    // already empty.
    words.erase(0, words.find_first_not_of(' '));
    out += (out.empty() ? "" : " ") + words;
  }
  return out;
}

TEST(ClassTable, EveryRegisteredClassHasARowWithItsFolderAndItsHeadersRole) {
  struct Row {
    std::string folder, role;
  };
  std::map<std::string, Row> rows;
  for (const Table& t : tables(text(kRoot / "CONTRIBUTING.md"))) {
    const int cls = column(t, "class"), folder = column(t, "folder"), role = column(t, "role");
    // Tables lacking one of the three columns are passed over, so the document may hold others.
    if (cls < 0 || folder < 0 || role < 0) continue;
    for (const auto& r : t.rows) {
      // Both cells must hold exactly one backquoted word. The asserts stop the test before name[0]
      // or place[0] could be read from an empty list.
      const auto name = quoted(cell(r, cls)), place = quoted(cell(r, folder));
      ASSERT_EQ(name.size(), 1u) << cell(r, cls);
      ASSERT_EQ(place.size(), 1u) << cell(r, folder);
      // emplace keeps the first row of a class and returns false for a second, which is how
      // duplicates show up.
      EXPECT_TRUE(rows.emplace(name[0], Row{place[0], cell(r, role)}).second) << name[0] << ": two rows";
    }
  }
  ASSERT_FALSE(rows.empty()) << "CONTRIBUTING.md has no table with the columns class, folder and role";

  // Mismatches are gathered in one string and compared at the end, so a single run names them all.
  std::string faults;
  const auto registered = BehaviourRegistry::game().names();
  for (const std::string& name : registered) {
    auto row = rows.find(name);
    if (row == rows.end()) {
      faults += name + ": registered, but the class table has no row for it\n";
      continue;
    }
    const fs::path header = kRoot / "src" / row->second.folder / (name + ".h");
    if (!fs::is_regular_file(header)) {
      faults += name + ": no header " + header.string() + "\n";
      continue;
    }
    const std::string role = openingComment(text(header));
    if (role != row->second.role)
      faults += name + ": the header says \"" + role + "\", the row \"" + row->second.role + "\"\n";
  }
  // The loop above finds classes without a row; this one goes the other way and finds rows left
  // behind by classes no longer registered.
  for (const auto& [name, row] : rows)
    if (std::find(registered.begin(), registered.end(), name) == registered.end())
      faults += name + ": a row for a class that is not registered\n";
  EXPECT_EQ(faults, "");
}

}  // namespace
}  // namespace crowdrun::conventions
