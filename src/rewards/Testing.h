// advertising glue: banners, interstitials, rewarded videos and the remove-ads switch over the
// advertising service; the completed video's callback hands the rewards to the ledger
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class Testing : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "Testing";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;

  // A rewarded video when one can be had; else "AdmobReward" = 2 and nothing more.
  void showrewarded();
  // The rewarded video's closing callback: pays what the ledger was asked for, when watched.
  void CompleteMethod(bool completed, const std::string& advertiser);
  void showInter();
  void InterstitialClosed(const std::string& advertiser);
  void showbannerbelow();
  void showbannertop();
  void hidebanner();
  void switchaa();
  void RemoveaddTrue();
  void RemoveaddFalse();
  // Pays as a completed video does, without any video.
  void asssssdddd();

  static SharedInstance<Testing> instance;

  bool isreadyyy = false;

 private:
  void banner(BannerPosition position);
  // The paying steps of a completed video.
  void payCompleted();

  int asddxz = 0;
  bool bottom = true;
};

}  // namespace crowdrun
