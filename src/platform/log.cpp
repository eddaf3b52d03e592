// diagnostic log and event record
#include "platform/log.h"

#include <charconv>
#include <cstdio>
#include <ostream>

#include "platform/time.h"

namespace crowdrun {

void Log::write(std::string_view text) {
  const std::uint64_t frame = time_ ? time_->frameCount : 0;
  lines_.push_back({frame, std::string(text)});
  ++written_;
  if (sink_) sink_(lines_.back());
  while (lines_.size() > keep_) lines_.pop_front();
  if (echo_)
    std::fprintf(stderr, "[%llu] %.*s\n", static_cast<unsigned long long>(frame), static_cast<int>(text.size()),
                 text.data());
}

void Log::setKeep(std::size_t lines) {
  keep_ = lines < 1 ? 1 : lines;
  while (lines_.size() > keep_) lines_.pop_front();
}

bool Log::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text == text) return true;
  return false;
}

EventValue::EventValue(float v) : type_(Type::Number), number_(v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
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

const EventValue& Event::value(std::string_view name) const {
  static const EventValue kMissing;
  for (const auto& [k, v] : fields)
    if (k == name) return v;
  return kMissing;
}

std::string Event::field(std::string_view name) const { return value(name).toText(); }

void EventLog::record(std::string kind, EventFields fields) {
  Event e;
  if (time_) {
    e.frame = time_->frameCount;
    e.time = time_->time;
  }
  e.kind = std::move(kind);
  e.fields = std::move(fields);
  events_.push_back(std::move(e));
  while (keep_ != 0 && events_.size() > keep_) events_.pop_front();
}

void EventLog::setKeep(std::size_t events) {
  keep_ = events;
  while (keep_ != 0 && events_.size() > keep_) events_.pop_front();
}

std::vector<Event> EventLog::ofKind(std::string_view kind) const {
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

}  // namespace crowdrun
