#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "platform/store.h"

namespace crowdrun {
namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

}  // namespace

std::string defaultStorePath() {
  namespace fs = std::filesystem;
  fs::path dataHome;
  // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    dataHome = xdg;
  } else if (fs::path home = homeFolder(); !home.empty()) {
    dataHome = home / ".local" / "share";
  } else {
    dataHome = ".";  // no home folder at all: keep it next to the game
  }
  const fs::path folder = dataHome / "crowdrun";
  std::error_code ec;
  fs::create_directories(folder, ec);  // a failure is reported when the store is opened
  return (folder / "crowdrun.db").string();
}

}  // namespace crowdrun
