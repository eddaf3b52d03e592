// markdown tables: the tables of a markdown file, cell by cell, for the tests that read CONTRIBUTING.md
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace crowdrun::conventions {

struct Table {
  std::vector<std::string> header;  // lower case
  std::vector<std::vector<std::string>> rows;
  int line = 0;  // of the header, from 1
};

// Every table of the text, top to bottom; a table is a run of lines starting with '|', its first
// line the header, its rule line (|---|) skipped.
std::vector<Table> tables(const std::string& markdown);

// The column of a header name, or -1.
int column(const Table& t, std::string_view name);

// A row's cell, or "" for a row that stops short of it.
std::string cell(const std::vector<std::string>& row, int column);

// The `quoted` names of a cell.
std::vector<std::string> quoted(const std::string& cell);

}  // namespace crowdrun::conventions
