// crowd marker: notes the first crowd member that passes it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class addtocom : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "addtocom";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;

  // True until the first unshielded crowd member has passed.
  bool waiting() const { return trigger1; }

 private:
  bool trigger1 = true;
};

}  // namespace crowdrun
