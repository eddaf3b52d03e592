// flag in the level colour: tints its renderer once, before its first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class flagcolor : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "flagcolor";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
