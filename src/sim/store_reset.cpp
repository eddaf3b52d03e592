// starting over: the store's files renamed to a backup under the store's lock
#include "sim/store_reset.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace crowdrun {

namespace {

namespace fs = std::filesystem;

// The empty suffix stands for the store itself and comes first, which puts the store at the head
// of `files`.
constexpr const char* kBeside[] = {"", "-journal", "-wal", "-shm"};

// exists() follows links and reports a dangling one as absent, hence the second test. One hit
// among the four names rules the base out, since a rename would replace what is there.
bool taken(const std::string& base) {
  std::error_code ec;
  for (const char* suffix : kBeside)
    if (fs::exists(base + suffix, ec) || fs::is_symlink(base + suffix, ec)) return true;
  return false;
}

}  // namespace

// Looks and changes nothing, so runReset can show the backup's name before asking.
StoreReset StoreReset::plan(const std::string& store) {
  StoreReset r;
  r.store = store;
  std::error_code ec;
  for (const char* suffix : kBeside)
    if (fs::exists(store + suffix, ec)) r.files.push_back(store + suffix);
  r.backup = store + ".backup";
  // With ".backup" and ".backup.1" taken, the loop stops at ".backup.2".
  for (int n = 1; taken(r.backup); ++n) r.backup = store + ".backup." + std::to_string(n);
  return r;
}

bool StoreReset::carryOut(std::string& error) const {
  // The lock a game takes on its store: held while the files move, so none opens them halfway.
  const std::string lockPath = store + ".lock";
  // Creates the lock file when there is none, and refuses a symbolic link in its place. The lock
  // file is not among `files`, so it stays put while the others move.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot open the lock file '" + lockPath + "': " + std::strerror(errno);
    return false;
  }
  int rc = 0;
  // LOCK_NB answers at once instead of waiting for the game to close; the loop repeats just for a
  // call cut short by a signal.
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    std::ifstream holder(lockPath);
    std::string pid;
    std::getline(holder, pid);
    error = "'" + store + "' is in use by a game" + (pid.empty() ? std::string() : " (process " + pid + ")") +
            "; close it first";
    ::close(fd);
    return false;
  }
  std::vector<std::pair<std::string, std::string>> moved;
  bool ok = true;
  for (const std::string& file : files) {
    // The suffix is carried over: "a.db-wal" with backup "a.db.backup" becomes "a.db.backup-wal",
    // so the set still belongs together.
    const std::string to = backup + file.substr(store.size());
    std::error_code ec;
    fs::rename(file, to, ec);
    if (ec) {
      error = "cannot move '" + file + "' to '" + to + "': " + ec.message();
      ok = false;
      break;
    }
    moved.emplace_back(file, to);
  }
  // Undoes the moves newest first. The local error code leaves `error` with the reason of the move
  // that failed.
  if (!ok)
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      std::error_code ec;
      fs::rename(it->second, it->first, ec);
    }
  ::close(fd);
  return ok;
}

int runReset(const std::string& store, bool yes, std::istream& in, std::ostream& out, std::ostream& err) {
  const StoreReset plan = StoreReset::plan(store);
  if (!plan.exists()) {
    out << "There is no saved progress at '" << store << "'; nothing to do.\n";
    return 0;
  }
  out << "This moves your saved progress ('" << store << "') aside to '" << plan.backup
      << "'.\nThe next game starts from the beginning: level 1, no coins, no keys, nothing bought.\n"
         "The backup is kept; to go back to it, move it back to '"
      << store << "' while no game is open.\n";
  if (!yes) {
    out << "Start over? [y/N] " << std::flush;
    std::string answer;
    // End of input leaves the answer empty, which counts as no.
    std::getline(in, answer);
    if (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes") {
      out << "Nothing changed.\n";
      return 1;
    }
  }
  std::string error;
  if (!plan.carryOut(error)) {
    err << "crowdrun reset: " << error << "\n";
    return 2;
  }
  out << "Done: your progress is kept in '" << plan.backup << "', and the next game starts afresh.\n";
  return 0;
}

}  // namespace crowdrun
