// dancer: a random one of nine dances, drawn once before the first frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class whichanim : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "whichanim";
  std::string_view className() const override { return kClassName; }

  void onStart() override;

 private:
  int i = 0;  // the number drawn, 0 to 9; 0 keeps the controller's own dance
};

}  // namespace crowdrun
