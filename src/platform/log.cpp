// diagnostic log and event record
#include "platform/log.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "platform/time.h"

namespace crowdrun {

namespace {
// Room each slot of the ring gets for its text up front: a line that fits takes nothing from
// the heap, however late in a run it comes.
constexpr std::size_t kLineRoom = 64;

// Only ever adds slots, so a ring already at `keep` or longer is left as it is.
void layOut(std::vector<Log::Line>& slots, std::size_t keep) {
  while (slots.size() < keep) {
    slots.push_back({0, {}});
    slots.back().text.reserve(kLineRoom);
  }
}
}  // namespace

void Log::write(std::string_view text) {
  const std::uint64_t frame = time_ ? time_->frameCount : 0;
  std::vector<Line>& slots = lines_.slots_;
  if (slots.size() != keep_) layOut(slots, keep_);  // the ring, made at the first line
  Line* line;
  // Below capacity the next slot is the one past the newest line. Once full, with three slots
  // holding A, B and C, D goes into slot 0 and `first_` becomes 1, so reading starts at B.
  if (lines_.count_ < keep_) {
    line = &slots[(lines_.first_ + lines_.count_) % keep_];
    ++lines_.count_;
  } else {
    // Full: the oldest line's slot takes the new one, keeping the text's storage.
    line = &slots[lines_.first_];
    lines_.first_ = (lines_.first_ + 1) % keep_;
  }
  line->frame = frame;
  line->text.assign(text);
  ++written_;
  // The sink gets a reference to the ring's own slot, which a later line writes over; it must copy
  // the text to keep it.
  if (sink_) sink_(*line);
  if (echo_)
    std::fprintf(stderr, "[%llu] %.*s\n", static_cast<unsigned long long>(frame), static_cast<int>(text.size()),
                 text.data());
}

void Log::setKeep(std::size_t lines) {
  // Zero becomes 1, as write() takes remainders by `keep_` and needs a slot to write to.
  const std::size_t keep = lines < 1 ? 1 : lines;
  if (lines_.slots_.empty()) {
    keep_ = keep;  // the ring is made at the first line
    return;
  }
  // The newest lines that still fit, oldest first, in a ring laid out afresh.
  const std::size_t kept = std::min(lines_.count_, keep);
  std::vector<Line> slots;
  slots.reserve(keep);
  // Steps through the old ring by its old size. With five lines and room for three, `i` runs from
  // 2 to 4, which skips the two oldest.
  for (std::size_t i = lines_.count_ - kept; i < lines_.count_; ++i)
    slots.push_back(std::move(lines_.slots_[(lines_.first_ + i) % lines_.slots_.size()]));
  // Fills up with empty slots: the indexing in write() needs exactly `keep` of them.
  layOut(slots, keep);
  lines_.slots_ = std::move(slots);
  lines_.first_ = 0;
  lines_.count_ = kept;
  keep_ = keep;
}

// Matches a whole line, not a part of one, and finds only lines the ring still holds.
bool Log::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text == text) return true;
  return false;
}

EventValue::EventValue(float v) : type_(Type::Number), number_(v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // Widening 0.6f directly would give about 0.60000002; reading its shortest text "0.6" back as a
  // double gives 0.6. If the text cannot be made, the widened value stays.
  if (ec == std::errc()) std::from_chars(buf, end, number_);
}

double EventValue::number() const {
  if (type_ == Type::Integer) return static_cast<double>(integer_);
  return type_ == Type::Number ? number_ : 0.0;
}

std::string EventValue::toText() const {
  switch (type_) {
    case Type::Integer: return std::to_string(integer_);
    case Type::Number: {
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number_);
      return ec == std::errc() ? std::string(buf, end) : std::to_string(number_);
    }
    case Type::Flag: return flag_ ? "true" : "false";
    case Type::Text: break;
  }
  return text_;
}

bool EventValue::operator==(const EventValue& o) const {
  // An integer 1 and a number 1.0 therefore differ.
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Integer: return integer_ == o.integer_;
    case Type::Number: return number_ == o.number_;
    case Type::Flag: return flag_ == o.flag_;
    case Type::Text: break;
  }
  return text_ == o.text_;
}

std::ostream& operator<<(std::ostream& out, const EventValue& v) {
  if (v.type() == EventValue::Type::Text) return out << '"' << v.text() << '"';
  return out << v.toText();
}

bool Event::has(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return true;
  return false;
}

// The first field of that name wins. A missing one yields a shared static value, so the reference
// stays valid, but it looks like a field holding an empty text; has() tells them apart.
const EventValue& Event::value(std::string_view name) const {
  static const EventValue kMissing;
  for (const auto& [k, v] : fields)
    if (k == name) return v;
  return kMissing;
}

std::string Event::field(std::string_view name) const { return value(name).toText(); }

EventLog::Text EventLog::keepText(std::string_view text) {
  assert(text_.size() + text.size() <= UINT32_MAX && "the event log's texts outgrew their offsets");
  // Offsets, not pointers, because the append may move the buffer. With 10 bytes stored, "cause"
  // becomes {10, 5}.
  const Text t{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
  text_.append(text);
  return t;
}

// Must be followed by exactly `fieldCount` calls of add() and then end(), since the event finds
// its fields as one unbroken run from `firstField`. The kind goes in before any field text, so its
// offset marks where the event's texts start.
void EventLog::begin(std::string_view kind, std::size_t fieldCount) {
  Stored s;
  if (time_) {
    s.frame = time_->frameCount;
    s.time = time_->time;
  }
  s.kind = keepText(kind);
  s.firstField = static_cast<std::uint32_t>(storedFields_.size());
  s.fieldCount = static_cast<std::uint32_t>(fieldCount);
  stored_.push_back(s);
}

void EventLog::add(std::string_view name, const EventArg& value) {
  StoredField f;
  f.name = keepText(name);
  f.type = value.type_;
  f.integer = value.integer_;
  f.number = value.number_;
  f.flag = value.flag_;
  if (value.type_ == EventValue::Type::Text) f.text = keepText(value.text_);
  storedFields_.push_back(f);
}

void EventLog::end() {
  // Waiting for twice the limit spreads the cost of moving: with a limit of 100, the drop comes at
  // 200 stored events and then after every 100 more.
  if (keep_ != 0 && stored_.size() >= 2 * keep_) dropOldStored();
}

void EventLog::record(std::string_view kind, std::initializer_list<EventArg> fields) {
  begin(kind, fields.size());
  for (const EventArg& f : fields) add(f.name_, f);
  end();
}

void EventLog::record(std::string_view kind, const EventFields& fields) {
  begin(kind, fields.size());
  for (const auto& [name, value] : fields) add(name, EventArg(name, value));
  end();
}

// Clears `events_` too, so on a bounded log a reference into events() may not outlive the next
// record().
void EventLog::dropOldStored() {
  // The events read so far are older than every stored one, and the newest `keep_` stored ones
  // are all a reader would be shown: the rest goes, and the kept ones move to the front.
  events_.clear();
  const std::size_t drop = stored_.size() - keep_;
  const Stored& first = stored_[drop];
  // Copied out before the erase, after which `first` no longer refers to this event. Fields and
  // texts lie in event order, so all that precedes these two positions belongs to dropped events.
  const std::uint32_t fieldShift = first.firstField, textShift = first.kind.at;
  stored_.erase(stored_.begin(), stored_.begin() + static_cast<std::ptrdiff_t>(drop));
  storedFields_.erase(storedFields_.begin(), storedFields_.begin() + fieldShift);
  text_.erase(0, textShift);
  for (Stored& s : stored_) {
    s.firstField -= fieldShift;
    s.kind.at -= textShift;
  }
  for (StoredField& f : storedFields_) {
    f.name.at -= textShift;
    // A field without text has offset 0, and subtracting from that would wrap around.
    f.text.at = f.type == EventValue::Type::Text ? f.text.at - textShift : 0;
  }
}

// Runs from the const events(), hence the mutable members. Each text is copied into its Event
// before the buffer it came from is cleared.
void EventLog::settle() const {
  for (const Stored& s : stored_) {
    Event e;
    e.frame = s.frame;
    e.time = s.time;
    e.kind = textOf(s.kind);
    e.fields.reserve(s.fieldCount);
    for (std::uint32_t i = 0; i < s.fieldCount; ++i) {
      const StoredField& f = storedFields_[s.firstField + i];
      EventValue v;
      switch (f.type) {
        case EventValue::Type::Integer: v = EventValue(f.integer); break;
        case EventValue::Type::Number: v = EventValue(f.number); break;
        case EventValue::Type::Flag: v = EventValue(f.flag); break;
        case EventValue::Type::Text: v = EventValue(textOf(f.text)); break;
      }
      e.fields.emplace_back(std::string(textOf(f.name)), std::move(v));
    }
    events_.push_back(std::move(e));
    while (keep_ != 0 && events_.size() > keep_) events_.pop_front();
  }
  stored_.clear();
  storedFields_.clear();
  text_.clear();
}

void EventLog::setKeep(std::size_t events) {
  // Stored events join the older ones first, so the trim below sees them all in order and drops
  // the oldest.
  settle();
  keep_ = events;
  while (keep_ != 0 && events_.size() > keep_) events_.pop_front();
}

void EventLog::reserve(std::size_t events, std::size_t fields, std::size_t textBytes) {
  // Counted on top of what is stored now, not as a total.
  stored_.reserve(stored_.size() + events);
  storedFields_.reserve(storedFields_.size() + fields);
  text_.reserve(text_.size() + textBytes);
}

void EventLog::clear() {
  stored_.clear();
  storedFields_.clear();
  text_.clear();
  events_.clear();
}

// Returns copies, which stay valid whatever is recorded later.
std::vector<Event> EventLog::ofKind(std::string_view kind) const {
  std::vector<Event> out;
  for (const auto& e : events())
    if (e.kind == kind) out.push_back(e);
  return out;
}

}  // namespace crowdrun
