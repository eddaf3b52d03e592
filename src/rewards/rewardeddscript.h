// key chest screen: each chest opened spends a key and pays a random coin prize; at no keys left
// the closing panel, then the key-for-video button, then the last button
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace crowdrun {

class rewardeddscript : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "rewardeddscript";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  // Coins paid for each draw, 0 to 12 (1000 comes twice).
  static constexpr std::array<int, 13> kPrizes = {1000, 1000, 500, 750, 650, 350, 2000, 900, 100, 250, 300, 450, 400};

  void onCreate() override;
  void onFrame() override;

  // A chest: draw, pay, spend a key. Refused with no key left.
  void btnforreward();
  // Closes the screen.
  void waittt();

  static SharedInstance<rewardeddscript> instance;

  TemplateRef oparto;
  ObjectRef btnn;
  ObjectRef closure;
  std::vector<ObjectRef> img;
  int a = 0;
  // The last press found no key: the chest it came from stays as it is.
  bool refused = false;

 private:
  Routine wiiii();
  Routine closepanals();

  // Coins and keys as read at store revision `storeReadAt` (0: never read).
  std::uint64_t storeReadAt = 0;
  int storedCash = 0;
  int storedKeys = 0;
};

}  // namespace crowdrun
