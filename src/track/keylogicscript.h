// key icons of the level screen: one lit per key held, up to three
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class keylogicscript : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "keylogicscript";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onFrame() override;

  std::vector<ObjectRef> keys;  // the three icons, lit in this order
};

}  // namespace crowdrun
