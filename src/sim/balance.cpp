// balance: the race's arithmetic, a typical player's upgrades, and the built-in player's runs of
// every level in child processes, one per core, put together as a table, CSV or a chart
#include "sim/balance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/levels.h"
#include "level/platorm.h"
#include "platform/scene.h"
#include "scenes/game_data.h"
#include "session/run_start.h"
#include "shop/sheildspawncode.h"
#include "shop/weaponspawncode.h"
#include "sim/layout_view.h"
#include "sim/png_canvas.h"
#include "sim/sim_run.h"
#include "track/collectablecoin.h"

namespace crowdrun {

namespace {

// One frame at 60 a second, about 0.0167 s. battleRace treats two moments within half of it, about
// 0.0083 s, as the same moment and marks the result as a tie.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kUpgradeStep = 0.02f;
constexpr int kUpgradePriceStep = 100;
constexpr int kWaveRunners = 10, kRunnerPays = 20;
constexpr double kRunSeconds = 150.0;  // one level, its end panel and the button

}  // namespace

// Walks through the enemy steps one by one, with t as the moment each knock-out lands, and
// compares the last one with the fall of the last crowd member. Crowd 3 at 1.0 s against 2 enemies
// at 0.5 s: t goes 0.5, 1.0, which is before 3.0, so the crowd wins with one member lost. A crowd
// of zero or less returns the default, a loss at 0 seconds.
RaceOutcome battleRace(int crowd, float playerpower, int enemies, float opponetpower) {
  RaceOutcome r;
  if (crowd <= 0) return r;
  const double p = playerpower, o = opponetpower;
  const double last = crowd * p;             // the last member falls
  const double downToOne = (crowd - 1) * p;  // from here on the enemy side waits 9999 seconds
  double t = 0.0;
  for (int j = 1; j <= enemies; ++j) {
    // The step reads its wait when it starts. At the battle's first frame the end checks come
    // before it; later steps start as routines resume, a frame before the checks see a loss.
    bool keeps = t < downToOne - kFrame * 0.5;
    // A step starting within half a frame of the crowd's drop to one could go either way. It is
    // given the short wait, and the tie flag records that the result hangs on it. The first step
    // is excluded, so a crowd of one, whose drop is at 0, gets the long wait straight away.
    if (j > 1 && std::fabs(t - downToOne) <= kFrame * 0.5) keeps = true, r.tie = true;
    t += keeps ? o : 9999.0;
    // The last member has already fallen, so later steps cannot change the loss.
    if (t > last + kFrame * 0.5) break;
  }
  if (enemies <= 0) t = 0.0;
  // Finishing within half a frame of the last member's fall still counts as won, but the check
  // below also sets tie, so callers that want certainty must read both flags.
  const bool enemiesDown = t <= last + kFrame * 0.5;
  r.won = enemiesDown;
  if (enemiesDown && std::fabs(t - last) <= kFrame * 0.5) r.tie = true;
  r.seconds = r.won ? t : last;
  // The small addend keeps a quotient such as 2.9999999999 from being floored to 2 when it stands
  // for 3. A win leaves at least one member standing, hence the cap at crowd - 1.
  r.crowdLost = r.won ? std::min(crowd - 1, static_cast<int>(std::floor(t / p + 1e-9))) : crowd;
  return r;
}

// Tries crowds upwards from 1 and skips wins that are ties. With both intervals at 1 s and 3
// enemies, crowds 1 and 2 lose, 3 finishes level with its last member at 3 s, and 4 is returned.
int smallestWinningCrowd(float playerpower, int enemies, float opponetpower) {
  // Written as a negation so that NaN is turned away along with zero and negative intervals.
  if (!(playerpower > 0.0f)) return -1;
  for (int n = 1; n <= 100000; ++n) {
    const RaceOutcome r = battleRace(n, playerpower, enemies, opponetpower);
    if (r.won && !r.tie) return n;
  }
  return -1;
}

namespace {

// One simulated run. The seed and the casual flag tell apart the runs of one level.
struct Job {
  int level;
  std::uint64_t seed;
  bool casual;
};
// The defaults stand for a run that gave no usable report. The outcome has to stay a single word,
// because runJobs sends the three values through a pipe separated by spaces.
struct JobResult {
  std::string outcome = "unfinished";
  int crowd = -1, lost = 0;
};

// Plays one level with the built-in player and takes the result from the JSON report that runSim
// writes to a string stream. A nonzero return, unparsable text or an empty campaign list gives the
// default JobResult instead of an error.
JobResult runJob(const Job& job, const BalanceOptions& o) {
  SimOptions s;
  s.level = job.level;
  s.campaign = true;
  s.levelsPlayed = 1;
  s.autopilot = true;
  s.skill = job.casual ? "casual" : "careful";
  s.seed = job.seed;
  s.seconds = kRunSeconds;
  s.store = ":memory:";
  s.dataDir = o.dataDir;
  s.levelsDir = o.levelsDir;
  std::ostringstream out, err;
  JobResult r;
  if (runSim(s, out, err) != 0) return r;
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  const auto report = nlohmann::json::parse(out.str(), nullptr, false);
  if (report.is_discarded() || !report.contains("campaign") || report["campaign"].empty()) return r;
  const auto& l = report["campaign"][0];
  r.outcome = l.value("outcome", "unfinished");
  // Anything but a number here means no crowd count, kept as -1 so that it differs from a crowd of
  // 0.
  r.crowd = l["crowdAtArena"].is_number() ? l["crowdAtArena"].get<int>() : -1;
  r.lost = l.value("membersLost", 0);
  return r;
}

// Each job in a child process of its own, `workers` at a time; a child answers on a pipe.
std::vector<JobResult> runJobs(const std::vector<Job>& jobs, const BalanceOptions& o, std::ostream* progress) {
  std::vector<JobResult> results(jobs.size());
  // sysconf returns -1 when the core count is unknown, so the count is held to at least 1; with 0
  // workers the loop below would never start a job.
  int workers = o.workers > 0 ? o.workers : static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
  struct Child {
    std::size_t job;
    int fd;
    std::string text;
  };
  std::map<pid_t, Child> running;
  std::map<int, int> leftOf;  // runs still to come per level
  for (const Job& j : jobs) ++leftOf[j.level];
  std::size_t next = 0, done = 0;
  // Text still buffered at the fork would be copied into each child and could come out twice, so
  // both streams are emptied first.
  std::cout.flush();
  if (progress) progress->flush();
  while (next < jobs.size() || !running.empty()) {
    // Tops the pool up to the worker limit; the code after it then waits for one child to end,
    // which frees a slot.
    while (next < jobs.size() && static_cast<int>(running.size()) < workers) {
      int fds[2];
      if (::pipe(fds) != 0) break;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        const JobResult r = runJob(jobs[next], o);
        // The reply must stay short enough to fit in the pipe's buffer. The parent reads only
        // after waitpid, so a child blocked on a full pipe would never exit and both would wait
        // for ever.
        const std::string line = r.outcome + " " + std::to_string(r.crowd) + " " + std::to_string(r.lost) + "\n";
        [[maybe_unused]] const auto wrote = ::write(fds[1], line.data(), line.size());
        ::_exit(0);
      }
      ::close(fds[1]);
      // On a failed fork no child will use the pipe, so the read end is closed here too, after the
      // write end above.
      if (pid < 0) {
        ::close(fds[0]);
        results[next] = runJob(jobs[next], o);  // no fork to be had: in this process
        ++next;
        continue;
      }
      running[pid] = {next++, fds[0], {}};
    }
    // Nothing is left to wait for, for example when the remaining jobs ran in this process.
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    auto it = running.find(pid);
    if (it == running.end()) continue;
    char buf[256];
    // Reads up to end of file. That comes only once the write ends are closed: the child's by its
    // exit, the parent's right after the fork.
    for (ssize_t n; (n = ::read(it->second.fd, buf, sizeof buf)) > 0;)
      it->second.text.append(buf, static_cast<std::size_t>(n));
    ::close(it->second.fd);
    // Children end in no fixed order, so the stored job index puts each result in its job's place.
    // balanceTable relies on results[i] belonging to jobs[i].
    JobResult& r = results[it->second.job];
    std::istringstream in(it->second.text);
    in >> r.outcome >> r.crowd >> r.lost;
    if (r.outcome.empty()) r.outcome = "failed";
    const Job& j = jobs[it->second.job];
    ++done;
    if (--leftOf[j.level] == 0 && progress)
      *progress << "crowdrun balance: level " << j.level << " played, " << done << " of " << jobs.size()
                << " runs done\n"
                << std::flush;
    running.erase(it);
  }
  return results;
}

// Three significant digits, not three decimals: 0.5 stays 0.5 and 12.345 becomes 12.3. The writers
// also use it for win rates and mean losses.
std::string seconds(float s) {
  std::ostringstream o;
  o << std::setprecision(3) << s;
  return o.str();
}

}  // namespace

// Works in two passes: first the arithmetic and track counts for each level in order, carrying the
// typical player's purse along, then the simulated runs, whose results are added to the same rows.
// When the game data fails to load or build, it returns before touching out.
bool balanceTable(const BalanceOptions& o, std::vector<LevelBalance>& out, std::string& error, std::ostream* progress) {
  const std::string dataDir = o.dataDir.empty() ? GameData::defaultDataDir() : o.dataDir;
  const std::string levelsDir = o.levelsDir.empty() ? dataDir + "/levels" : o.levelsDir;
  auto data = GameData::load(dataDir, levelsDir, error);
  BuiltGame game;
  if (!data || !game.build(*data, error)) return false;
  // How high each upgrade goes: one level per child of its display object.
  int weaponTop = 0, shieldTop = 0;
  for (const auto& obj : game.scene().objects()) {
    // The first child is the state before any purchase, so 4 children allow 3 upgrades. An object
    // without children gives 0, not -1.
    if (obj->behaviour<weaponspawncode>()) weaponTop = std::max(0, static_cast<int>(obj->childCount()) - 1);
    if (obj->behaviour<sheildspawncode>()) shieldTop = std::max(0, static_cast<int>(obj->childCount()) - 1);
  }
  const platorm* arena = game.arena() ? game.arena()->behaviour<platorm>() : nullptr;

  out.clear();
  // These live outside the loop because purse, upgrades and prices carry over from level to level.
  // Both prices start at 0, so the first upgrade of each sort costs nothing.
  int coins = 0, weapon = 0, shield = 0, weaponPrice = 0, shieldPrice = 0, bought = 0;
  float bonus = 0.0f;
  for (int level = 1; level <= kLevelCount; ++level) {
    LevelBalance b;
    b.level = level;
    const LevelKind kind = levelKind(level);
    b.kind = levelKindName(kind);
    // The typical player shops before the level with what the levels before paid.
    for (;;) {
      const bool w = weapon < weaponTop, s = shield < shieldTop;
      // Equal prices go to the weapon, and a finished track leaves the other as the only choice.
      // If each has two levels or more, level 1 starts with 0 coins, takes a free weapon and a
      // free shield upgrade, then stops at 100 each: 2 bought, bonus 0.04.
      const bool takeWeapon = w && (!s || weaponPrice <= shieldPrice);
      if (!w && !s) break;
      int& price = takeWeapon ? weaponPrice : shieldPrice;
      // The chosen upgrade is the cheaper of those still on offer, so when it is out of reach the
      // other is too.
      if (price > coins) break;
      coins -= price;
      price += kUpgradePriceStep;
      ++(takeWeapon ? weapon : shield);
      ++bought;
      bonus += kUpgradeStep;
    }
    b.upgrades = {bought, bonus, coins};
    const auto row = levelRow(level);
    if (kind == LevelKind::Normal || kind == LevelKind::Boss) {
      // A value in the level's row comes before the arena's own, and 0 is used when neither
      // exists. A playerpower of 0 then gives a smallest crowd of -1.
      b.enemies = row->noofenemy.value_or(arena ? arena->noofenemy : 0);
      b.opponetpower = row->opponetpower.value_or(arena ? arena->opponetpower : 0.0f);
      b.playerpower = row->crowdBase.value_or(arena ? arena->playerpower : 0.0f);
      b.minCrowd = smallestWinningCrowd(b.playerpower, b.enemies, b.opponetpower);
      // The bonus lengthens the time between two crowd losses, so the upgraded crowd lasts longer
      // against the same enemies.
      b.playerpowerUpgraded = b.playerpower + bonus;
      b.minCrowdUpgraded = smallestWinningCrowd(b.playerpowerUpgraded, b.enemies, b.opponetpower);
    } else if (kind == LevelKind::Cannon) {
      // There is no race to work out here, so minCrowd stays -1, which the writers take as no
      // battle.
      b.enemies = kWaveRunners;
    }
    // A map keeps the hazard names sorted, so the joined text has the same order on every run.
    std::map<std::string, int> hazards;
    // Only the direct children of the layout root are counted. A level without a layout keeps its
    // counts at zero.
    if (GameObject* root = game.layout(level))
      for (GameObject* t : root->children()) {
        const Thing th = thingOf(*t);
        if (th == Thing::Idle) ++b.recruits;
        if (th == Thing::Coin) ++b.coinsOnTrack;
        // Volumes beside and below the track take only members steered off it.
        if (isHazard(th) && (t->get<Renderer>() || t->childCount() > 0)) ++hazards[thingName(th)], ++b.hazardCount;
      }
    for (const auto& [name, n] : hazards) b.hazards += (b.hazards.empty() ? "" : ", ") + name + " " + std::to_string(n);
    if (b.hazards.empty()) b.hazards = "-";
    // What the level pays a player who wins it, for the next levels' shopping.
    if (kind == LevelKind::Normal || kind == LevelKind::Boss) coins += row->wincoin.value_or(0);
    if (kind == LevelKind::Cannon) coins += kWaveRunners * kRunnerPays;
    coins += b.coinsOnTrack * collectablecoin::kWorth;
    out.push_back(std::move(b));
  }

  std::vector<Job> jobs;
  for (int level = 1; level <= kLevelCount; ++level) {
    // One careful run per level, always with seed 1, then the casual ones. With runs at 5 that
    // makes 6 jobs a level.
    jobs.push_back({level, 1, false});
    for (int s = 1; s <= o.runs; ++s) jobs.push_back({level, static_cast<std::uint64_t>(s), true});
  }
  const std::vector<JobResult> results = runJobs(jobs, o, progress);
  std::map<int, std::vector<int>> crowds;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Rows were added from level 1 upwards without gaps, so level n sits at index n - 1.
    LevelBalance& b = out[static_cast<std::size_t>(jobs[i].level - 1)];
    const JobResult& r = results[i];
    if (!jobs[i].casual) {
      b.outcome = r.outcome;
      b.crowd = r.crowd;
      b.lost = r.lost;
      continue;
    }
    ++b.runs;
    b.wins += r.outcome == "won";
    b.lostCasual += r.lost;
    // A run that never reached the arena has no crowd to rank. It still counts in runs, wins and
    // losses, so the crowd figures may rest on fewer runs than the win rate.
    if (r.crowd >= 0) crowds[b.level].push_back(r.crowd);
  }
  for (auto& [level, list] : crowds) {
    std::sort(list.begin(), list.end());
    LevelBalance& b = out[static_cast<std::size_t>(level - 1)];
    b.crowdMin = list.front();
    b.crowdMax = list.back();
    // For an even count this is the upper of the two middle values: with 4 runs, the third
    // smallest. A list exists only once a crowd was added, so it is not empty.
    b.crowdMedian = list[list.size() / 2];
  }
  return true;
}

namespace {

std::string cell(int v) { return v < 0 ? "-" : std::to_string(v); }

// The header and the rows must keep the same column order, and the casual columns appear in both
// or in neither.
void writeCsv(const std::vector<LevelBalance>& t, bool runs, std::ostream& out) {
  out << "level,kind,enemies,opponetpower,playerpower,min_crowd,upgrades,playerpower_upgraded,min_crowd_upgraded,"
         "recruits,coins_on_track,hazards,autopilot_outcome,autopilot_crowd,autopilot_lost";
  if (runs)
    out << ",casual_runs,casual_win_rate,casual_crowd_min,casual_crowd_median,casual_crowd_max,casual_lost_mean";
  out << "\n";
  for (const LevelBalance& b : t) {
    // Also false for a fight that no tried crowd wins for certain, so those rows leave the race
    // columns blank as well.
    const bool battle = b.minCrowd >= 0;
    out << b.level << "," << b.kind << "," << b.enemies << "," << (battle ? seconds(b.opponetpower) : "") << ","
        << (battle ? seconds(b.playerpower) : "") << "," << (battle ? cell(b.minCrowd) : "") << "," << b.upgrades.bought
        << "," << (battle ? seconds(b.playerpowerUpgraded) : "") << "," << (battle ? cell(b.minCrowdUpgraded) : "")
        << "," << b.recruits << "," << b.coinsOnTrack << ",\"" << b.hazards << "\"," << b.outcome << ","
        << (b.crowd >= 0 ? std::to_string(b.crowd) : "") << "," << b.lost;
    if (runs)
      out << "," << b.runs << "," << (b.runs ? seconds(static_cast<float>(b.wins) / static_cast<float>(b.runs)) : "")
          << "," << (b.crowdMin >= 0 ? std::to_string(b.crowdMin) : "") << ","
          << (b.crowdMedian >= 0 ? std::to_string(b.crowdMedian) : "") << ","
          << (b.crowdMax >= 0 ? std::to_string(b.crowdMax) : "") << ","
          << (b.runs ? seconds(static_cast<float>(b.lostCasual) / static_cast<float>(b.runs)) : "");
    out << "\n";
  }
}

void writeTable(const std::vector<LevelBalance>& t, bool runs, std::ostream& out) {
  // setw holds for one output only, so it is set again for each cell. It pads but never cuts, so a
  // longer text pushes the rest of its row to the right.
  auto col = [&](const std::string& s, int w) { out << std::setw(w) << s; };
  out << std::right;
  col("level", 5), col("kind", 7), col("enemies", 8), col("enemy KO", 9), col("crowd KO", 9), col("min crowd", 10),
      col("upgrades", 9), col("KO+upgr", 8), col("min+upgr", 9), col("recruits", 9), col("autopilot", 10),
      col("lost", 5);
  if (runs) col("casual wins", 12), col("casual crowd", 13), col("c.lost", 7);
  out << "   hazards\n";
  for (const LevelBalance& b : t) {
    const bool battle = b.minCrowd >= 0;
    // A cannon level shows its wave of runners here though its race columns hold dashes.
    col(std::to_string(b.level), 5), col(b.kind, 7), col(b.kind == "bonus" ? "-" : std::to_string(b.enemies), 8);
    col(battle ? seconds(b.opponetpower) + " s" : "-", 9), col(battle ? seconds(b.playerpower) + " s" : "-", 9);
    col(battle ? cell(b.minCrowd) : "-", 10), col(std::to_string(b.upgrades.bought), 9);
    col(battle ? seconds(b.playerpowerUpgraded) + " s" : "-", 8), col(battle ? cell(b.minCrowdUpgraded) : "-", 9);
    col(std::to_string(b.recruits), 9);
    col((b.crowd >= 0 ? std::to_string(b.crowd) + " " : std::string()) + b.outcome, 10), col(std::to_string(b.lost), 5);
    if (runs) {
      // Whole-number division rounds down, so 2 wins of 3 runs show as 66%.
      col(b.runs ? std::to_string(b.wins * 100 / b.runs) + "% of " + std::to_string(b.runs) : "-", 12);
      col(b.crowdMin >= 0 ? cell(b.crowdMin) + "/" + cell(b.crowdMedian) + "/" + cell(b.crowdMax) : "-", 13);
      col(b.runs ? seconds(static_cast<float>(b.lostCasual) / static_cast<float>(b.runs)) : "-", 7);
    }
    out << "   " << b.hazards << "\n";
  }
  out << "\nenemy KO, crowd KO: seconds between two knock-outs of each side (a boss lasts its enemy KO); min crowd: "
         "the\n"
         "smallest crowd at the arena that wins the race for sure; upgrades, KO+upgr, min+upgr: the same with the\n"
         "upgrades a typical player has bought by then (every coin of the levels before spent on upgrades, cheaper\n"
         "first); recruits: idle characters on the track; autopilot: the careful built-in player's crowd at the\n"
         "arena and outcome, lost: members it lost on the track";
  if (runs)
    out << "; casual: the casual built-in player, seeds 1 to N, crowd at the arena min/median/max, c.lost: members\n"
           "it lost on the track, on average";
  out << ".\n";
}

constexpr Rgb kPaper{250, 248, 242}, kInk{40, 40, 48}, kGrid{225, 222, 214};
Rgb kindColour(const std::string& kind) {
  if (kind == "boss") return {205, 70, 70};
  if (kind == "bonus") return {170, 170, 170};
  if (kind == "cannon") return {235, 150, 40};
  return {80, 130, 210};
}

// Each level gets a slot 30 wide, so the picture grows with the table while its height stays
// fixed. Later shapes cover earlier ones, so the grid is drawn first and the markers after the
// bars.
bool writeChart(const std::vector<LevelBalance>& t, bool runs, const std::string& path, std::string& error) {
  const float left = 70, right = 90, top = 90, bottom = 60, slot = 30;
  const int w = static_cast<int>(left + right + slot * static_cast<float>(t.size()));
  const int h = 560;
  PngCanvas pic(w, h, kPaper);
  int top_ = 10;
  for (const LevelBalance& b : t) top_ = std::max({top_, b.minCrowd, b.crowd, b.crowdMax});
  // The next multiple of ten strictly above the highest value, which leaves headroom: 37 gives 40,
  // and 40 gives 50.
  const int yMax = (top_ / 10 + 1) * 10;
  const float plotH = static_cast<float>(h) - top - bottom;
  // Picture rows count downwards, so the value is flipped: 0 lands at 500, the foot of the plot,
  // and yMax at 90, its top.
  auto y = [&](float v) { return top + plotH * (1.0f - v / static_cast<float>(yMax)); };
  auto x = [&](std::size_t i) { return left + slot * (static_cast<float>(i) + 0.5f); };
  for (int v = 0; v <= yMax; v += 10) {
    pic.line(left, y(static_cast<float>(v)), static_cast<float>(w) - right, y(static_cast<float>(v)), kGrid, 1.0f);
    const std::string label = std::to_string(v);
    pic.text(left - 8 - PngCanvas::textWidth(label), y(static_cast<float>(v)) - 3, label, kInk);
  }
  pic.text(8, top - 18, "crowd members", kInk);
  if (runs) {
    // Percentages share the crowd's scale by stretching 100% to yMax. With yMax at 40, the 50%
    // label sits level with a crowd of 20.
    for (int p = 0; p <= 100; p += 25) {
      const std::string label = std::to_string(p) + "%";
      pic.text(static_cast<float>(w) - right + 8, y(static_cast<float>(yMax) * static_cast<float>(p) / 100.0f) - 3,
               label, {30, 150, 60});
    }
    pic.text(static_cast<float>(w) - right - 10, top - 18, "casual wins", {30, 150, 60});
  }
  // A negative lastX means no win-rate point yet; real points start at 85, so the two cannot be
  // confused.
  float lastX = -1, lastY = -1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const LevelBalance& b = t[i];
    const float cx = x(i);
    // The bar rises to the smallest winning crowd; the line for the upgraded crowd is slightly
    // wider, so it shows at both sides.
    if (b.minCrowd >= 0) {
      pic.fillRect(cx - 10, y(static_cast<float>(b.minCrowd)), cx + 10, y(0), kindColour(b.kind));
      if (b.minCrowdUpgraded >= 0)
        pic.line(cx - 12, y(static_cast<float>(b.minCrowdUpgraded)), cx + 12, y(static_cast<float>(b.minCrowdUpgraded)),
                 kInk, 2.5f);
    } else {
      // Without a smallest winning crowd a stub 6 high still shows the level's kind.
      pic.fillRect(cx - 10, y(0) - 6, cx + 10, y(0), kindColour(b.kind));
    }
    // The casual range stands 4 to the right of centre and the careful disc 3 to the left, which
    // keeps both readable at similar crowds.
    if (runs && b.crowdMin >= 0) {
      pic.line(cx + 4, y(static_cast<float>(b.crowdMin)), cx + 4, y(static_cast<float>(b.crowdMax)), {110, 110, 110},
               1.5f);
      pic.ring(cx + 4, y(static_cast<float>(b.crowdMedian)), 3.5f, {110, 110, 110}, 1.5f);
    }
    if (b.crowd >= 0)
      pic.disc(cx - 3, y(static_cast<float>(b.crowd)), 4.0f, b.outcome == "won" ? Rgb{0, 0, 0} : Rgb{220, 0, 0});
    if (runs && b.runs > 0) {
      // 3 wins of 4 with yMax at 40 plot at 30, level with the 75% label.
      const float wy = y(static_cast<float>(yMax) * static_cast<float>(b.wins) / static_cast<float>(b.runs));
      if (lastX >= 0) pic.line(lastX, lastY, cx, wy, {30, 150, 60}, 2.0f);
      pic.disc(cx, wy, 3.0f, {30, 150, 60});
      lastX = cx, lastY = wy;
    }
    const std::string label = std::to_string(b.level);
    pic.text(cx - PngCanvas::textWidth(label) * 0.5f, y(0) + 8, label, kInk);
  }
  pic.text(left, y(0) + 24, "level", kInk);
  pic.text(left, 12, "difficulty across the levels", kInk, 2.2f);
  // Legend.
  float lx = left, ly = 44;
  // Draws one legend entry and moves lx past it, so the order of the calls is the order on the
  // picture. Shape 0 is a box, 1 a disc and 2 a line.
  auto key = [&](Rgb c, const std::string& text, int shape) {
    if (shape == 0) pic.fillRect(lx, ly, lx + 12, ly + 9, c);
    if (shape == 1) pic.disc(lx + 6, ly + 4.5f, 4.0f, c);
    if (shape == 2) pic.line(lx, ly + 4.5f, lx + 12, ly + 4.5f, c, 2.5f);
    pic.text(lx + 16, ly + 1, text, kInk);
    lx += 16 + PngCanvas::textWidth(text) + 18;
  };
  key(kindColour("normal"), "normal", 0), key(kindColour("boss"), "boss", 0), key(kindColour("bonus"), "bonus", 0),
      key(kindColour("cannon"), "cannon", 0);
  pic.text(lx, ly + 1, "bar: smallest winning crowd", kInk);
  lx = left, ly += 16;
  key(kInk, "same with a typical player's upgrades", 2);
  key({0, 0, 0}, "careful autopilot's crowd (red: lost)", 1);
  if (runs) key({110, 110, 110}, "casual crowd min-median-max", 2), key({30, 150, 60}, "casual win rate", 2);
  return pic.writePng(path, error);
}

}  // namespace

// Failures are reported on err, and progress goes there too, so out carries just the table or CSV
// and can be piped on.
int runBalance(const BalanceOptions& o, std::ostream& out, std::ostream& err) {
  std::string error;
  if (o.runs < 0) {
    err << "crowdrun balance: --runs must be 0 or more\n";
    return 2;
  }
  // Checked before the levels are played, so an unusable path fails at once and not after all the
  // runs.
  if (!o.png.empty() && !checkOutputPath("--png", o.png, error)) {
    err << "crowdrun balance: " << error << "\n";
    return 2;
  }
  std::vector<LevelBalance> table;
  if (!balanceTable(o, table, error, &err)) {
    err << "crowdrun balance: " << error << "\n";
    return 2;
  }
  if (o.csv)
    writeCsv(table, o.runs > 0, out);
  else
    writeTable(table, o.runs > 0, out);
  // The table is already out by now, so a chart that fails to write costs the exit code but not
  // the figures.
  if (!o.png.empty() && !writeChart(table, o.runs > 0, o.png, error)) {
    err << "crowdrun balance: " << error << "\n";
    return 2;
  }
  return 0;
}

}  // namespace crowdrun
