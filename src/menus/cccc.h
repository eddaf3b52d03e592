// self-hiding notice: hides itself 3.5 seconds after its first start or a restart by its control
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class cccc : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "cccc";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void onStart() override;

  // Starts the hide routine again.
  void ccc();

 private:
  Routine hide();
};

}  // namespace crowdrun
