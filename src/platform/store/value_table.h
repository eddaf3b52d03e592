// The in-memory side shared by every store: the loaded table and the rules
// for reading a key through the wrong type.
#pragma once

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace crowdrun::store_detail {

struct StoredValue {
  bool isFloat = false;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;

  static StoredValue ofInt(std::int32_t v) { return {false, v, 0.0f}; }
  static StoredValue ofFloat(float v) { return {true, 0, v}; }

  // Floats compare by bits so that 0.0f and -0.0f count as different values.
  bool sameAs(const StoredValue& other) const {
    return isFloat == other.isFloat && intValue == other.intValue &&
           std::bit_cast<std::uint32_t>(floatValue) == std::bit_cast<std::uint32_t>(other.floatValue);
  }
};

// Keys are printable ASCII. Anything else is a bug in the caller.
inline bool isValidKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

inline void checkKey([[maybe_unused]] std::string_view key) {
  assert(isValidKey(key) && "preference keys must be non-empty printable ASCII");
}

inline void checkFloat([[maybe_unused]] float value) {
  assert(!std::isnan(value) && "NaN cannot be stored in the preference store");
}

// Renders a key for a diagnostic line: quoted, anything unprintable escaped
// so the message stays on one line.
inline std::string quoteKey(std::string_view key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u > 0x7e) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

class ValueTable {
 public:
  std::int32_t getInt(std::string_view key) const {
    const StoredValue* v = find(key);
    return v != nullptr && !v->isFloat ? v->intValue : 0;
  }

  float getFloat(std::string_view key) const {
    const StoredValue* v = find(key);
    return v != nullptr && v->isFloat ? v->floatValue : 0.0f;
  }

  const StoredValue* find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  // Returns false when the key already held exactly this value.
  bool set(std::string_view key, const StoredValue& value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
      revision_ = freshStoreRevision();
      return true;
    }
    if (it->second.sameAs(value)) return false;
    it->second = value;
    revision_ = freshStoreRevision();
    return true;
  }

  // Changes with every set() that changed a value; unique among all tables of the process.
  std::uint64_t revision() const { return revision_; }

  std::vector<StoreEntry> entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, v] : values_) out.push_back({key, v.isFloat, v.intValue, v.floatValue});
    return out;
  }

  std::size_t size() const { return values_.size(); }

 private:
  std::map<std::string, StoredValue, std::less<>> values_;
  std::uint64_t revision_ = freshStoreRevision();
};

}  // namespace crowdrun::store_detail
