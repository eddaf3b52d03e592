// advertising glue: banners, interstitials and the remove-ads switch over the advertising service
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

  void showInter();
  void InterstitialClosed(const std::string& advertiser);
  void showbannerbelow();
  void showbannertop();
  void hidebanner();
  void switchaa();
  void RemoveaddTrue();
  void RemoveaddFalse();

  static SharedInstance<Testing> instance;

  bool isreadyyy = false;

 private:
  int asddxz = 0;
  bool bottom = true;
};

}  // namespace crowdrun
