// chosen prop: shows the stored prop among its seven at the start of each load
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class animapropss : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "animapropss";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;

  std::vector<ObjectRef> propsss;

 private:
  int b = 0;
};

}  // namespace crowdrun
