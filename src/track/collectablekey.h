// key pick-up: one key into the stored count when a crowd member runs into it
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class collectablekey : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "collectablekey";
  std::string_view className() const override { return kClassName; }

  void onTriggerEnter(GameObject& other) override;

 private:
  bool taken_ = false;  // one key per pick-up, however many members enter at once
};

}  // namespace crowdrun
