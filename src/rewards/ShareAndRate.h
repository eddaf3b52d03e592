// share and rate: shares the game through the Android share sheet (or the system's own way of
// sharing off a phone), opens the developer page and the rating page
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace crowdrun {

class ShareAndRate : public Behaviour {
 public:
  static constexpr std::string_view kClassName = "ShareAndRate";
  std::string_view className() const override { return kClassName; }
  void bindFields(FieldBinder& f) override;
  void bindOperations(OperationTable& ops) override;

  void OnAndroidTextSharingClick();
  void OniOSTextSharingClick() {}
  void onpenlink();
  void RateUs();

  // The links, set by the scene.
  std::string developerpage;
  std::string ratelink;

 private:
  Routine ShareAndroidText();
  void openLink(std::string_view which, const std::string& url);

  std::string subject = "Trundalo - Free Running Games";
  std::string body;  // the game's own page in the application store
};

}  // namespace crowdrun
