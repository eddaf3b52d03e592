// store writer: a child for the crash test that writes store values for ever and reports each
// write that returned, as a 4-byte index on standard output, until it is killed
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/store.h"

// Write i goes to key "k<i % 29>": an integer i for even key numbers, the float i / 2 for odd ones.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_writer PATH\n");
    return 2;
  }
  std::string error;
  auto store = crowdrun::openSqliteStore(argv[1], error);
  if (store == nullptr) {
    std::fprintf(stderr, "store_writer: %s\n", error.c_str());
    return 2;
  }
  for (std::int32_t i = 0;; ++i) {
    const int slot = i % 29;
    const std::string key = "k" + std::to_string(slot);
    if (slot % 2 == 0) {
      store->setInt(key, i);
    } else {
      store->setFloat(key, static_cast<float>(i) / 2.0f);
    }
    if (!store->healthy()) {
      std::fprintf(stderr, "store_writer: %s\n", store->lastError().c_str());
      return 3;
    }
    if (::write(STDOUT_FILENO, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) return 4;
  }
}
