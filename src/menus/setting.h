// settings panel: the sound and vibration switches and the level label
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class setting : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "setting";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;

  void settingss();  // the sound switch
  void vibra();      // the vibration switch

  // A buzz of the device when the vibration switch is on, with its report event naming `cause`.
  void buzz(std::string_view cause);

  static SharedInstance<setting> instance;

  ObjectRef sound;                                                 // image of the sound switch
  ObjectRef vib;                                                   // image of the vibration switch
  std::string settingsoff, settingson, vibrationon, vibrationoff;  // pictures
  bool settings = true;                                            // sound is on
  bool vibration = true;                                           // vibration is on; read before every vibration
  ObjectRef level;                                                 // label with the level number
};

}  // namespace crowdrun
