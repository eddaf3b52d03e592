// interface text in the level colour: colours its text once, before its first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class colormacthtext : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "colormacthtext";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
