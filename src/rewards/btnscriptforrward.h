// chest button of the key chest screen: the opening effect and open picture, and the picture of
// the prize drawn, on the chest tapped
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class btnscriptforrward : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "btnscriptforrward";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;

  // The opening effect at this chest, and the open-chest picture on it. Called after the
  // screen's draw (as the chest buttons do), neither does anything when that draw was refused.
  void btnclicked();
  // The picture of the last draw, moved onto this chest and shown.
  void here();

  static SharedInstance<btnscriptforrward> instance;

  std::string asd;  // the open-chest picture
};

}  // namespace crowdrun
