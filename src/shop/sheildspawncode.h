// shield upgrade: its level shown as one child of its object, bought for coins or a video
#pragma once

#include <string_view>

#include "shop/UpgradeLevels.h"

namespace crowdrun {

class sheildspawncode : public UpgradeLevels {
 public:
  static constexpr std::string_view kClassName = "sheildspawncode";
  sheildspawncode();
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;

  // Raises the shield level by one, with no price or power change.
  void addweapon();

  static SharedInstance<sheildspawncode> instance;
};

}  // namespace crowdrun
