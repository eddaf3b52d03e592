// shopper: the built-in player's visit to the shop at the start menu — upgrades first, then a skin
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace crowdrun {

class Scene;
struct Context;

// Like the autopilot it only looks and presses: it reads the buttons on screen (what they call,
// the price they carry) and the coin balance, prices and levels the shop shows, and answers with
// button presses. Upgrades come first, as long as the cheapest skin still fits in what is left;
// then the cheapest skin it can afford, which it puts on; then more upgrades while coins last.
class Shopper {
 public:
  // At the start menu: true while it is still shopping (it may have added one press to
  // `presses`), false once it is done with this scene's shop or there is none.
  bool shop(Scene& scene, const Context& ctx, std::vector<std::string>& presses);
  // A new scene is on screen (the autopilot tells, since a reloaded scene may take the old one's
  // place in memory): its shop is visited afresh.
  void sceneChanged();

 private:
  enum class Step { Open, Buying, Wear, Close, Done };
  bool buy(Scene& scene, const Context& ctx, std::vector<std::string>& presses);

  Step step_ = Step::Open;
  std::string panel_;         // the shop's panel, to close it again
  std::string boughtButton_;  // the price button of the skin just bought
  bool skinDone_ = false;
  std::string upgrading_;  // the upgrade just pressed, and its level before
  int levelBefore_ = 0;
  std::map<std::string, bool> topped_;  // upgrades that no longer rise
};

}  // namespace crowdrun
