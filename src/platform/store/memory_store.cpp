// A store that never touches the disk: for tests and for the recording store's
// default backing.
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/store.h"
#include "platform/store/value_table.h"

namespace crowdrun {
namespace {

using store_detail::StoredValue;

// Reads and the revision come from one in-memory value table; a write passes the key check, and
// for floats the value check, before it reaches that table. The process-wide revision counter
// lives here too, and the base class falls back on it.
class MemoryStore final : public PreferenceStore {
 public:
  std::int32_t getInt(std::string_view key) const override { return values_.getInt(key); }
  float getFloat(std::string_view key) const override { return values_.getFloat(key); }
  std::vector<StoreEntry> entries() const override { return values_.entries(); }
  std::uint64_t revision() const override { return values_.revision(); }

  void setInt(std::string_view key, std::int32_t value) override {
    store_detail::checkKey(key);
    values_.set(key, StoredValue::ofInt(value));
  }

  void setFloat(std::string_view key, float value) override {
    store_detail::checkKey(key);
    store_detail::checkFloat(value);
    // Returning before the table is touched keeps the key's old value: one holding 1.5 still reads
    // 1.5.
    if (std::isnan(value)) {
      std::fprintf(stderr, "crowdrun: refused to store NaN under %s (memory store)\n",
                   store_detail::quoteKey(key).c_str());
      return;
    }
    values_.set(key, StoredValue::ofFloat(value));
  }

 private:
  store_detail::ValueTable values_;
};

}  // namespace

std::uint64_t freshStoreRevision() {
  static std::atomic<std::uint64_t> last{0};
  // fetch_add returns the old count, so the first call gives 1. Relaxed order is enough, since
  // only uniqueness across threads matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t PreferenceStore::revision() const { return freshStoreRevision(); }

std::unique_ptr<PreferenceStore> makeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace crowdrun
