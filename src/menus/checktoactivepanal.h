// start menu: holds the crowd's steering off until the intro camera move has ended
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class checktoactivepanal : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "checktoactivepanal";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // Leaves the start menu: game camera on, menu camera off, banner and menu hidden.
  void btnpressed();

  static SharedInstance<checktoactivepanal> instance;

  ObjectRef ui;       // the menu panel
  ObjectRef asd;      // carries the steering held off
  bool check = true;  // while set the steering stays off; the opening camera move clears it

 private:
  void steering(bool on);
};

}  // namespace crowdrun
