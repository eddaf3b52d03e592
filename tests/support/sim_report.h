// test support: a headless run's report, and the events in it
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/sim_run.h"

namespace crowdrun::testsupport {

// Runs the game headless and returns its report; the store lives in memory unless the options
// name one. A run that fails is a test failure (with its message) and an empty report.
inline nlohmann::json simReport(SimOptions o) {
  if (o.store.empty()) o.store = ":memory:";
  o.report = "-";
  std::ostringstream out, err;
  const int status = runSim(o, out, err);
  EXPECT_EQ(status, 0) << err.str();
  return status == 0 ? nlohmann::json::parse(out.str()) : nlohmann::json::object();
}

inline long frameOf(const nlohmann::json& event) { return event["frame"].get<long>(); }

// Whether an event's `field` holds `value`, of its type too: 23 is not "23". An empty field name
// matches every event.
inline bool fieldIs(const nlohmann::json& event, const std::string& field, const nlohmann::json& value) {
  if (field.empty()) return true;
  const auto it = event.find(field);
  return it != event.end() && *it == value;
}

// The events of one kind in frames [from, to) (to < 0: to the end), optionally only those whose
// `field` holds `value` (a number for the counts, a text for names).
inline std::vector<nlohmann::json> eventsOf(const nlohmann::json& report, const std::string& kind, long from = 0,
                                            long to = -1, const std::string& field = {},
                                            const nlohmann::json& value = nullptr) {
  std::vector<nlohmann::json> out;
  for (const auto& e : report["events"])
    if (e["event"] == kind && frameOf(e) >= from && (to < 0 || frameOf(e) < to) && fieldIs(e, field, value))
      out.push_back(e);
  return out;
}

// The first event of a kind (whose `field` holds `value`, when one is given), or null.
inline const nlohmann::json* firstEvent(const nlohmann::json& report, const std::string& kind,
                                        const std::string& field = {}, const nlohmann::json& value = nullptr) {
  for (const auto& e : report["events"])
    if (e["event"] == kind && fieldIs(e, field, value)) return &e;
  return nullptr;
}

}  // namespace crowdrun::testsupport
