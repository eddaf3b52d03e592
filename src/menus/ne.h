// self-hiding notice: hides itself 2 seconds after it is shown and started
#pragma once

#include <string_view>

#include "menus/SelfHidingNotice.h"

namespace crowdrun {

class ne : public SelfHidingNotice {
 public:
  static constexpr std::string_view kClassName = "ne";
  ne() : SelfHidingNotice(2.0) {}
  std::string_view className() const override { return kClassName; }

  void onCreate() override;

  static SharedInstance<ne> instance;
};

}  // namespace crowdrun
