// not-enough-coins notice: hides itself 2 seconds after it is shown and started
#pragma once

#include <string_view>

#include "menus/SelfHidingNotice.h"

namespace crowdrun {

class gffhg : public SelfHidingNotice {
 public:
  static constexpr std::string_view kClassName = "gffhg";
  gffhg() : SelfHidingNotice(2.0) {}
  std::string_view className() const override { return kClassName; }

  void onCreate() override;

  static SharedInstance<gffhg> instance;
};

}  // namespace crowdrun
