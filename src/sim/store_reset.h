// starting over: the player's store moved aside, kept as a backup, after saying what will happen
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace crowdrun {

// What a reset of the store at `store` moves where: the store file and SQLite's files beside it
// (its journal, write-ahead log and shared memory), each to the same name under `backup`.
struct StoreReset {
  std::string store;
  std::string backup;              // `<store>.backup`, or `.backup.1`, `.backup.2` ... when taken
  std::vector<std::string> files;  // those that are there, the store first
  bool exists() const { return !files.empty(); }

  static StoreReset plan(const std::string& store);
  // Moves the files, holding the store's lock so that no game opens it meanwhile. False with a
  // one-line reason when a game has it open or a file cannot be moved (nothing is lost: what was
  // moved is put back).
  bool carryOut(std::string& error) const;
};

// `crowdrun reset`: says what it will do, asks on `in` unless `yes`, then does it. Returns the
// exit status: 0 done (or nothing to do), 1 not confirmed (nothing changed), 2 it could not be done.
int runReset(const std::string& store, bool yes, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace crowdrun
