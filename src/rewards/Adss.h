// reward ledger: one entry point per kind of rewarded video; pays what was asked for once the
// video has been watched to the end, the pending grants through the store on its frame tick
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class Adss : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "Adss";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onFrame() override;

  // Pays the rewards that a completed video pays at once (upgrades, 400 coins); nothing
  // unless `asd`.
  void checkreward(bool asd);

  // Entry points, one per button: each asks for its reward, then for a video.
  void rewarding();
  void rewardingadmob();
  void rewardingadmobhealth();
  void rewardwincoin();
  void rewardingweaponvidnet();
  void rewardingsheildvidnet();
  void rewardingcoinvidnet();
  void hidebanner();

  static SharedInstance<Adss> Instance;

  bool checkklll = false;
  bool weapvidnet = false;
  bool shieldvidnet = false;
  bool coinvidnet = false;
  bool coinswin = false;
  bool assd = false;
  bool assdhealth = false;

 private:
  void askForVideo(std::string_view reward);

  int asddxz = 0;
  // The store revision at the end of the last frame: no reward was waiting then, so while the
  // store stays at it none is waiting now (0: not looked yet).
  std::uint64_t quietAt = 0;
};

}  // namespace crowdrun
