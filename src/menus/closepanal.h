// close control: hides the panel it sits on
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class closepanal : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "closepanal";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void close();
};

}  // namespace crowdrun
