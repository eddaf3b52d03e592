// skin in the level colour: wears the chosen skin, tinted with the level colour, every frame
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class colormix : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "colormix";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;

  void onStart() override;
  void onFrame() override;

  MaterialRef mat;
};

}  // namespace crowdrun
