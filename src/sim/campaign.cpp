// campaign: cuts a run into levels by its events (scene loads, outcomes, arena entry, losses)
#include "sim/campaign.h"

#include <ostream>
#include <string_view>

#include "core/keys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace crowdrun {

namespace {

// A whole-number field of an event, or `otherwise` when it has none.
int number(const Event& e, std::string_view name, int otherwise) {
  // The type is checked first, so a missing or non-integer field gives the fallback instead of a
  // misread value.
  const EventValue& v = e.value(name);
  return v.type() == EventValue::Type::Integer ? static_cast<int>(v.integer()) : otherwise;
}

}  // namespace

CampaignTracker::CampaignTracker(int levelsPlayed, std::ostream* progress)
    : levelsPlayed_(levelsPlayed), progress_(progress) {}

std::string CampaignTracker::progressLine(const CampaignLevel& l) {
  std::string s = "level " + std::to_string(l.level) + " (" + l.kind + "): " + l.outcome;
  s += ", crowd at the arena " + (l.crowdAtArena >= 0 ? std::to_string(l.crowdAtArena) : std::string("-"));
  // A negative difference brings its own minus sign, so only zero and gains get a plus: 100 to 140
  // prints +40.
  const int earned = l.cashAfter - l.cashBefore;
  s += ", coins " + std::string(earned >= 0 ? "+" : "") + std::to_string(earned) + " (cash " +
       std::to_string(l.cashAfter) + ")";
  return s;
}

void CampaignTracker::close(const PreferenceStore& store, std::uint64_t frame) {
  // Makes a second close harmless, as when the game scene was already left before finish is
  // called.
  if (!open_) return;
  open_ = false;
  CampaignLevel& l = levels_.back();
  l.cashAfter = store.getInt(keys::Cash);
  l.lastFrame = frame;
  // A level left undecided does not count towards levelsPlayed.
  if (l.outcome != "unfinished") ++decided_;
  if (progress_) *progress_ << "crowdrun sim: " << progressLine(l) << "\n" << std::flush;
}

// Reads on from seen_, so each event is handled once however many a frame adds.
bool CampaignTracker::afterFrame(const EventLog& events, const PreferenceStore& store, std::uint64_t frame) {
  if (done_) return true;
  const auto& all = events.events();
  if (all.size() < seen_) seen_ = 0;  // the log was cleared
  for (; seen_ < all.size(); ++seen_) {
    const Event& e = all[seen_];
    if (e.kind == "scene loaded") {
      // Must come before the limit check, because close is what raises decided_.
      close(store, e.frame);
      if (levelsPlayed_ > 0 && decided_ >= levelsPlayed_) {
        done_ = true;
        return true;
      }
      if (e.field("scene") != "game") continue;
      CampaignLevel l;
      l.level = number(e, "level", 0);
      l.kind = e.field("kind");
      // Read from the same store just after close, so a level loaded straight after another starts
      // with the cash that one ended on.
      l.cashBefore = store.getInt(keys::Cash);
      l.firstFrame = e.frame;
      levels_.push_back(std::move(l));
      open_ = true;
      continue;
    }
    if (!open_) continue;
    CampaignLevel& l = levels_.back();
    // The first outcome stands; later ones in the same level are ignored.
    if ((e.kind == "level won" || e.kind == "level lost") && l.outcome == "unfinished")
      l.outcome = e.kind == "level won" ? "won" : "lost";
    else if (e.kind == "arena entered" && l.crowdAtArena < 0)
      l.crowdAtArena = number(e, "crowd", -1);
    else if (e.kind == "member lost")
      ++l.membersLost;
  }
  (void)frame;
  return false;
}

void CampaignTracker::finish(const PreferenceStore& store, std::uint64_t frame) {
  if (!done_) close(store, frame);
}

}  // namespace crowdrun
