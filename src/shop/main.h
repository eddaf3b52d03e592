// colour button: puts the level colour on the skin of the level-colour object
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class main : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "main";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void colorbtn();
};

}  // namespace crowdrun
