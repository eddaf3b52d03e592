// upgrade levels: the steps the weapon and shield upgrades share — a level shown as one child of
// its object, a price that rises with each upgrade and a power value that rises with each one bought
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class StoreManager;

class UpgradeLevels : public Behaviour {
 public:
  // What tells one upgrade from the other: its keys, its control in the shop and its video step.
  struct Kind {
    std::string_view name;      // "weapon", "shield" (in the report)
    std::string_view levelKey;  // the level, also the index of the child shown
    std::string_view priceKey;  // the coin price of the next upgrade
    std::string_view powerKey;  // float: the bonus added to the crowd's knock-out interval
    int videoPriceStep;         // what a video upgrade adds to the price
    ObjectRef StoreManager::*levelButton;
  };
  explicit UpgradeLevels(const Kind& kind) : kind_(kind) {}
  void bindOperations(OperationTable& ops) override;

  void onStart() override;
  void onFrame() override;

  // The coin upgrade: takes the current price from "cash", raises level, price and power.
  void addshield();
  // The video upgrade: raises level and price; no coins, no power.
  void addshield2();
  // Shows the child of the current level and hides the others; the argument is not used.
  void assignthing(int i);

  int level() const { return weapon; }

 protected:
  // The highest level is one less than the number of children.
  bool atTop() const;
  void raiseLevel();
  void record(std::string_view path, int paid);

  int weapon = 0;  // the level as last read from the store

 private:
  const Kind& kind_;
};

}  // namespace crowdrun
