// crowd member's reactions: runs at once when it joins a running crowd, fight pose on enemy contact
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class comaaaa : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "comaaaa";
  std::string_view className() const override { return kClassName; }

  void onStart() override;
  void onTriggerEnter(GameObject& other) override;

 private:
  ObjectRef playerr;  // the crowd's parent object
};

}  // namespace crowdrun
