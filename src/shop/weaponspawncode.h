// weapon upgrade: its level shown as one child of its object, bought for coins or a video
#pragma once

#include <string_view>

#include "shop/UpgradeLevels.h"

namespace crowdrun {

class weaponspawncode : public UpgradeLevels {
 public:
  static constexpr std::string_view kClassName = "weaponspawncode";
  weaponspawncode();
  std::string_view className() const override { return kClassName; }

  void onCreate() override;

  static SharedInstance<weaponspawncode> instance;
};

}  // namespace crowdrun
