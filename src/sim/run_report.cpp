// run report: what a headless run writes at its end — the levels played, the events, the log,
// the store and where the crowd stands
#include "sim/run_report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/levels.h"
#include "level/GameManager.h"
#include "level/platorm.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "session/text_escape.h"
#include "sim/campaign.h"
#include "sim/run_trace.h"

namespace crowdrun {

using json = nlohmann::ordered_json;

namespace {

// A float as the shortest decimal that reads back as the same float (0.6, not 0.60000002).
json floatJson(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return static_cast<double>(f);
  double d = 0.0;
  std::from_chars(buf, end, d);
  if (d == std::floor(d) && std::fabs(d) < 1e15) return static_cast<std::int64_t>(d);
  return d;
}

json valueJson(const EventValue& v) {
  switch (v.type()) {
    case EventValue::Type::Integer: return v.integer();
    case EventValue::Type::Number: return std::isfinite(v.number()) ? json(v.number()) : json(nullptr);
    case EventValue::Type::Flag: return v.flag();
    case EventValue::Type::Text: break;
  }
  return validUtf8(v.text());
}

json eventJson(const Event& e) {
  json j;
  j["frame"] = e.frame;
  j["time"] = std::round(e.time * 1e6) / 1e6;
  j["event"] = validUtf8(e.kind);
  for (const auto& [k, v] : e.fields) j[validUtf8(k)] = valueJson(v);
  return j;
}

}  // namespace

LevelRecord captureLevel(std::uint64_t frame) {
  LevelRecord r;
  r.frame = frame;
  GameManager* gm = GameManager::instance.get();
  platorm* arena = platorm::instance.get();
  r.level = gm ? gm->levelNo : 0;
  json v;
  v["level"] = r.level;
  v["kind"] = levelKindName(levelKind(r.level));
  const auto theme = levelTheme(r.level);
  v["theme"] = theme ? json(themeName(*theme)) : json(nullptr);
  if (gm) {
    v["wincoin"] = gm->wincoin;
    v["losecoin"] = gm->losecoin;
    v["bonus"] = gm->bonus;
  }
  if (arena) {
    v["noofenemy"] = arena->noofenemy;
    v["opponetpower"] = floatJson(arena->opponetpower);
    v["playerpower"] = floatJson(arena->playerpower);
    v["playerpower2"] = floatJson(arena->playerpower2);
  }
  r.values = std::move(v);
  return r;
}

std::string reportText(const ReportParts& parts) {
  json report;
  report["seed"] = parts.seed;
  report["frames"] = parts.frames;
  // How long the run was at 60 frames a second, and how far the game's clock went in that time
  // (less: the game stops its clock while a win or loss panel is up).
  report["runSeconds"] = std::round(static_cast<double>(parts.frames) / 60.0 * 1e6) / 1e6;
  report["gameSeconds"] = std::round(parts.gameTime * 1e6) / 1e6;
  // Each level played, in order, with its values: the one place they are reported.
  json played = json::array();
  for (const auto& l : *parts.levels) {
    json j = l.values;
    j["frame"] = l.frame;
    played.push_back(std::move(j));
  }
  report["levels"] = std::move(played);
  if (parts.campaign) {
    json entries = json::array();
    for (const CampaignLevel& l : parts.campaign->levels()) {
      json j;
      j["level"] = l.level;
      j["kind"] = l.kind;
      j["outcome"] = l.outcome;
      j["crowdAtArena"] = l.crowdAtArena >= 0 ? json(l.crowdAtArena) : json(nullptr);
      j["membersLost"] = l.membersLost;
      j["coins"] = l.cashAfter - l.cashBefore;
      j["cash"] = l.cashAfter;
      j["frames"] = l.lastFrame - l.firstFrame;
      entries.push_back(std::move(j));
    }
    report["campaign"] = std::move(entries);
  }
  json ev = json::array();
  for (const auto& e : parts.events->events()) ev.push_back(eventJson(e));
  report["events"] = std::move(ev);
  if (parts.logLines) {
    json lines = json::array();
    for (const auto& l : *parts.logLines) lines.push_back(json{{"frame", l.frame}, {"text", validUtf8(l.text)}});
    report["log"] = std::move(lines);
  }
  json st = json::object();
  for (const auto& e : parts.store->entries())
    st[validUtf8(e.key)] = e.isFloat ? floatJson(e.floatValue) : json(e.intValue);
  report["store"] = std::move(st);
  if (!parts.saved) {
    json problem;
    problem["unsaved"] = parts.store->unsavedKeys();
    problem["error"] = parts.store->lastError();
    report["storeProblem"] = std::move(problem);
  }
  report["quit"] = parts.quit;
  // Where the crowd stands at the end of the run.
  if (Scene* scene = parts.scene) {
    json crowd;
    int members = 0;
    double minZ = 0, maxZ = 0, sumX = 0;
    if (GameObject* root = scene->findWithTag("Player"))
      for (GameObject* m : root->children()) {
        if (!m->activeInHierarchy()) continue;
        const Vec3 p = m->position();
        if (members == 0) minZ = maxZ = p.z;
        minZ = std::min<double>(minZ, p.z);
        maxZ = std::max<double>(maxZ, p.z);
        sumX += p.x;
        ++members;
      }
    crowd["members"] = members;
    if (members > 0) {
      crowd["front"] = std::round(maxZ * 1000) / 1000;
      crowd["back"] = std::round(minZ * 1000) / 1000;
      crowd["x"] = std::round(sumX / members * 1000) / 1000;
    }
    report["crowd"] = std::move(crowd);
  }
  if (parts.trace) report["trace"] = parts.trace->samples();

  // Every text above is valid UTF-8; should one slip through, it is replaced, never a stop.
  return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool writeReport(const std::string& path, const std::string& text, std::ostream& out, std::ostream& err) {
  if (path == "-") {
    out << text;
    out.flush();
    if (!out) {
      err << "crowdrun sim: cannot write the report to standard output\n";
      return false;
    }
  } else {
    // The write and the close are both checked: a full disk shows only at the close.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
      ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
      err << "crowdrun sim: cannot write the report to '" << path << "' (" << std::strerror(errno) << ")\n";
      return false;
    }
  }
  return true;
}

}  // namespace crowdrun
