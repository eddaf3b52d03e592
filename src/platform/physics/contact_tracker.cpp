#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace crowdrun::physics_detail {

namespace {

BodyId firstOf(std::uint64_t key) { return static_cast<BodyId>(key >> 32); }
BodyId secondOf(std::uint64_t key) { return static_cast<BodyId>(key & 0xffffffffu); }

ContactEvent ended(std::uint64_t key, bool trigger) {
  ContactEvent e;
  e.a = firstOf(key);
  e.b = secondOf(key);
  e.phase = ContactPhase::Exit;
  e.trigger = trigger;
  return e;
}

ContactEvent touching(const auto& touch, ContactPhase phase) {
  ContactEvent e;
  e.a = firstOf(touch.key);
  e.b = secondOf(touch.key);
  e.phase = phase;
  e.trigger = touch.trigger;
  if (!touch.trigger) {
    e.normal = touch.normal;
    e.point = touch.point;
  }
  return e;
}

}  // namespace

void ContactTracker::begin() { m_touches.clear(); }

void ContactTracker::touch(BodyId a, BodyId b, bool trigger, bool restarted, float distance, glm::vec3 normal,
                           glm::vec3 point) {
  assert(a != 0 && b != 0 && a != b && "a contact pair needs two distinct bodies");
  if (a > b) {
    std::swap(a, b);
    normal = -normal;
  }
  Touch t;
  t.key = (static_cast<std::uint64_t>(a) << 32) | b;
  t.trigger = trigger;
  t.restarted = restarted;
  t.distance = distance;
  t.normal = normal;
  t.point = point;
  m_touches.push_back(t);
}

void ContactTracker::finish(std::vector<ContactEvent>& events) {
  events.clear();

  // A pair may come from several manifolds (one per child shape); keep its deepest point. The
  // stable sort keeps ties in discovery order, which is itself deterministic.
  std::stable_sort(m_touches.begin(), m_touches.end(), [](const Touch& l, const Touch& r) { return l.key < r.key; });
  std::size_t unique = 0;
  for (std::size_t i = 0; i < m_touches.size(); ++i) {
    if (unique > 0 && m_touches[unique - 1].key == m_touches[i].key) {
      Touch& kept = m_touches[unique - 1];
      kept.restarted = kept.restarted || m_touches[i].restarted;
      if (m_touches[i].distance < kept.distance) {
        const bool restarted = kept.restarted;
        kept = m_touches[i];
        kept.restarted = restarted;
      }
    } else {
      m_touches[unique++] = m_touches[i];
    }
  }
  m_touches.resize(unique);

  m_next.clear();
  std::size_t i = 0, j = 0;
  while (i < m_ongoing.size() || j < m_touches.size()) {
    if (j == m_touches.size() || (i < m_ongoing.size() && m_ongoing[i].key < m_touches[j].key)) {
      events.push_back(ended(m_ongoing[i].key, m_ongoing[i].trigger));
      ++i;
    } else if (i == m_ongoing.size() || m_touches[j].key < m_ongoing[i].key) {
      events.push_back(touching(m_touches[j], ContactPhase::Enter));
      m_next.push_back({m_touches[j].key, m_touches[j].trigger});
      ++j;
    } else {
      if (m_touches[j].restarted) {
        // Left and came back between two steps: close the old contact now, open a new one next step.
        events.push_back(ended(m_ongoing[i].key, m_ongoing[i].trigger));
      } else {
        events.push_back(touching(m_touches[j], ContactPhase::Stay));
        m_next.push_back({m_touches[j].key, m_touches[j].trigger});
      }
      ++i;
      ++j;
    }
  }
  std::swap(m_ongoing, m_next);
}

void ContactTracker::clear() {
  m_touches.clear();
  m_ongoing.clear();
  m_next.clear();
}

}  // namespace crowdrun::physics_detail
