// level colour and skin: draws one bright colour per load, keeps its renderer on the chosen skin,
// and tints it with the level colour on the colour button
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class materialcolor : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "materialcolor";
  std::string_view className() const override { return kClassName; }
  // The level colour is drawn before any applier that reads it starts.
  int startOrder() const override { return -50; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // Switches its renderer to the tinted look until a skin is chosen again.
  void colorchange();

  // The shop's skin material k (1 to 10), or null for any other value or a missing shop.
  static const MaterialRef* skin(int k);
  // A colour by the level-colour rule: any hue, full saturation, at least half brightness.
  static Colour draw(Random& random);

  // Read by every wearer's tick: first, beside what the engine reads of each behaviour.
  bool change = false;

 private:
  const MaterialRef* worn_ = nullptr;  // the skin its renderer was last dressed in

 public:
  MaterialRef mat;
  static SharedInstance<materialcolor> instance;
  Colour color{1.0f};

 private:
  void wearSkin();
  void wearSkin(int k);
  int chosenSkin();

  // The store's skin as the first wearer of a frame read it (kept on the shared instance).
  std::uint64_t skinReadFrame_ = 0;
  std::uint64_t skinReadAt_ = 0;  // the store's revision at that read (0: none yet)
  int skinRead_ = 0;
};

}  // namespace crowdrun
