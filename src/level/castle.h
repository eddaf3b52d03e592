// finish castle: counts the runners that reach it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class castle : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "castle";
  std::string_view className() const override { return kClassName; }

  void onFrame() override;
  void onTriggerEnter(GameObject& other) override;

 private:
  int count = 0;    // runners that entered; only logged
  int logged = -1;  // the count last logged
};

}  // namespace crowdrun
