// interface image in the level colour: colours its image once, before its first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class colormacth : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "colormacth";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
};

}  // namespace crowdrun
