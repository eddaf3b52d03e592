// self-hiding notice: hides itself 2 seconds after it is shown and started
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class ne : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "ne";
  std::string_view className() const override { return kClassName; }
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;

  // Hides this object 2 seconds of game time after it starts. Callers show the object first;
  // hiding it ends every routine still running on it.
  Routine hide();

  // Starts the hide routine again.
  void asd();

  static SharedInstance<ne> instance;
};

}  // namespace crowdrun
