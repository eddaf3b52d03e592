// recording store: remembers every write for tests and passes it on
#include <cassert>

#include "platform/store.h"

namespace crowdrun {

// Passes calls on to the store behind inner_, so values, revision and health are that store's own;
// setInt and setFloat first append the write to writes_.
RecordingStore::RecordingStore() : RecordingStore(makeMemoryStore()) {}

// owned_ is declared before inner_, so it is filled first; the parameter is empty by then, hence
// owned_.get().
RecordingStore::RecordingStore(std::unique_ptr<PreferenceStore> inner)
    : owned_(std::move(inner)), inner_(owned_.get()) {
  assert(inner_ != nullptr && "RecordingStore needs a store to pass writes on to");
}

// owned_ stays null, so destruction leaves the caller's store alone.
RecordingStore::RecordingStore(PreferenceStore& inner) : inner_(&inner) {}

std::int32_t RecordingStore::getInt(std::string_view key) const { return inner_->getInt(key); }

float RecordingStore::getFloat(std::string_view key) const { return inner_->getFloat(key); }

std::vector<StoreEntry> RecordingStore::entries() const { return inner_->entries(); }

std::uint64_t RecordingStore::revision() const { return inner_->revision(); }

bool RecordingStore::healthy() const { return inner_->healthy(); }

std::string RecordingStore::lastError() const { return inner_->lastError(); }

std::vector<std::string> RecordingStore::unsavedKeys() const { return inner_->unsavedKeys(); }

bool RecordingStore::retryUnsaved() { return inner_->retryUnsaved(); }

void RecordingStore::setInt(std::string_view key, std::int32_t value) {
  writes_.push_back({std::string(key), false, value, 0.0f});
  inner_->setInt(key, value);
}

void RecordingStore::setFloat(std::string_view key, float value) {
  // Logged before the inner store judges the value, so a NaN it refuses still appears in writes_.
  writes_.push_back({std::string(key), true, 0, value});
  inner_->setFloat(key, value);
}

}  // namespace crowdrun
