// self-hiding notice: the common step of the notice family — hide its own object a fixed time after it starts
#pragma once

#include "platform/scene.h"

namespace crowdrun {

class SelfHidingNotice : public Behaviour {
 public:
  explicit SelfHidingNotice(double seconds) : seconds_(seconds) {}
  void bindOperations(OperationTable& ops) override;

  void onStart() override;

  // Hides this object `seconds` of game time after it starts. Callers show the object first;
  // hiding it ends every routine still running on it.
  Routine hide();

  // Starts the hide routine again.
  void asd();

 private:
  double seconds_;
};

}  // namespace crowdrun
