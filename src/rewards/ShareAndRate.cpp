// share and rate
#include "rewards/ShareAndRate.h"

namespace crowdrun {

// Offers the game's text for sharing and opens its two links, recording an event for each outcome.
// Sharing runs as a routine that builds an Android send intent through the bridge, or hands the
// text to the system's sharing when the Intent class cannot be found. The shared body and both
// links are bound as fields, while the subject is fixed in the class.
void ShareAndRate::bindFields(FieldBinder& f) {
  f.field("body", body);
  f.field("developerpage", developerpage);
  f.field("ratelink", ratelink);
}

void ShareAndRate::bindOperations(OperationTable& ops) {
  ops.add("OnAndroidTextSharingClick", [this] { OnAndroidTextSharingClick(); });
  ops.add("OniOSTextSharingClick", [this] { OniOSTextSharingClick(); });
  ops.add("onpenlink", [this] { onpenlink(); });
  ops.add("RateUs", [this] { RateUs(); });
}

void ShareAndRate::OnAndroidTextSharingClick() { startRoutine("ShareAndroidText", ShareAndroidText()); }

// The routine reads members after it has been suspended, so this object must outlive the wait.
Routine ShareAndRate::ShareAndroidText() {
  co_await waitEndOfFrame();
  ShareBridge& bridge = ctx().share();
  const JavaRef intentClass = bridge.findClass("android.content.Intent");
  if (!intentClass) {
    // Off a phone there are no Android classes; the system's own way of sharing takes the text.
    bridge.share(subject, body, "Share Via");
    ctx().events().record("share", {{"via", "system"}, {"text", body}});
    // The steps below all need the Intent class, so the routine ends here.
    co_return;
  }
  const JavaRef intent = bridge.newObject(intentClass);
  bridge.call(intent, "setAction", {bridge.staticField(intentClass, "ACTION_SEND")});
  bridge.call(intent, "setType", {JavaValue::of(std::string("text/plain"))});
  bridge.call(intent, "putExtra", {bridge.staticField(intentClass, "EXTRA_SUBJECT"), JavaValue::of(subject)});
  bridge.call(intent, "putExtra", {bridge.staticField(intentClass, "EXTRA_TEXT"), JavaValue::of(body)});
  const JavaRef activity = bridge.currentActivity();
  // The send intent is wrapped in a chooser, which lets the player pick the receiving app; the
  // activity starts the chooser, not the intent itself.
  const JavaValue chooser =
      bridge.callStatic(intentClass, "createChooser", {JavaValue::of(intent), JavaValue::of(std::string("Share Via"))});
  bridge.call(activity, "startActivity", {chooser});
  ctx().events().record("share", {{"via", "android"}, {"text", body}});
}

void ShareAndRate::onpenlink() { openLink("developer page", developerpage); }

void ShareAndRate::RateUs() { openLink("rating", ratelink); }

// A refused link is only recorded; the caller gets no result back.
void ShareAndRate::openLink(std::string_view which, const std::string& url) {
  const bool opened = ctx().device().openLink(url);
  ctx().events().record("link opened",
                        {{"link", std::string(which)}, {"url", url}, {"result", opened ? "opened" : "refused"}});
}

}  // namespace crowdrun
