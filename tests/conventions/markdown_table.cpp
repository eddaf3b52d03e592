// markdown tables: the tables of a markdown file, cell by cell, for the tests that read CONTRIBUTING.md
#include "conventions/markdown_table.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace crowdrun::conventions {

namespace {

std::string trim(std::string_view s) {
  // The range [a, b) shrinks from both ends; blank text leaves a == b and gives an empty string.
  // The casts are needed because isspace is undefined for negative char values.
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The cells of a table line ("| a | b |"); none for a line that is not one.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string t = trim(line);
  // A lone "|" is too short to be a table line.
  if (t.size() < 2 || t.front() != '|') return out;
  t = t.substr(1);
  // The closing bar is optional: "| a | b" and "| a | b |" both give a and b.
  if (!t.empty() && t.back() == '|') t.pop_back();
  std::size_t start = 0;
  // Runs one past the end so that the last cell is pushed too. Empty cells are kept, which holds
  // later cells in their columns: "| a | | c |" gives "a", "", "c".
  for (std::size_t i = 0; i <= t.size(); ++i)
    if (i == t.size() || t[i] == '|') {
      out.push_back(trim(std::string_view(t).substr(start, i - start)));
      start = i + 1;
    }
  return out;
}

// True for the line under a header, such as "|---|:-:|". One empty cell makes it false, so a row
// with a blank cell stays data.
bool isRule(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) {
    return !c.empty() && c.find_first_not_of("-: ") == std::string::npos;
  });
}

}  // namespace

std::vector<Table> tables(const std::string& markdown) {
  std::vector<Table> out;
  std::istringstream in(markdown);
  std::string line;
  bool inTable = false;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> row = cells(line);
    if (row.empty()) {
      inTable = false;
      continue;
    }
    // The first table line after any other line is taken as a header, and n, counted from 1, is
    // kept as the table's place. A blank line therefore separates two tables.
    if (!inTable) {
      out.push_back({{}, {}, n});
      for (auto& c : row) out.back().header.push_back(lower(c));
      inTable = true;
      continue;
    }
    if (!isRule(row)) out.back().rows.push_back(std::move(row));
  }
  return out;
}

// Headers were lowered when read, so the name must be given in lower case. Of two equal headers
// the first is found.
int column(const Table& t, std::string_view name) {
  for (std::size_t i = 0; i < t.header.size(); ++i)
    if (t.header[i] == name) return static_cast<int>(i);
  return -1;
}

// A column of -1 or a row shorter than the header gives an empty string, so callers need no checks
// for optional columns.
std::string cell(const std::vector<std::string>& row, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : "";
}

// Text outside the backquotes is dropped: "`a/` and `b/x`" gives "a/" and "b/x". A backquote
// without a partner ends the search.
std::vector<std::string> quoted(const std::string& cell) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = cell.find('`', at)) != std::string::npos) {
    const std::size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    out.push_back(cell.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

}  // namespace crowdrun::conventions
