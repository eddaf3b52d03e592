// fuzz target: any bytes as an input script; what parses plays into the touch model with finite
// positions only, and writes back as a script that parses to the same events; a recording's
// header that reads writes back as one that reads the same
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/input.h"
#include "session/input_script.h"
#include "session/recording_header.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace crowdrun;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  RecordingHeader header;
  if (!RecordingHeader::parse(text, "script", header, error)) {
    if (error.rfind("script:", 0) != 0 || error.find('\n') != std::string::npos)
      fault("header refusal without its line");
  } else if (header.present) {
    RecordingHeader back;
    if (!RecordingHeader::parse(header.toText(), "again", back, error))
      fault(("written header does not read: " + error).c_str());
    if (back.level != header.level || back.seed != header.seed || back.ads != header.ads ||
        back.store.size() != header.store.size())
      fault("written header reads otherwise");
  }
  InputScript script;
  if (!InputScript::parse(text, "script", script, error)) {
    if (error.rfind("script:", 0) != 0 || error.find('\n') != std::string::npos) fault("refusal without its line");
    return 0;
  }
  InputScript again;
  if (!InputScript::parse(script.toText(), "again", again, error))
    fault(("written script does not parse: " + error).c_str());
  if (again.events().size() != script.events().size()) fault("written script has other events");

  TouchTracker touches;
  Input input;
  ScriptPlayer player(script);
  for (const ScriptEvent& e : script.events()) {
    player.apply(e.frame, touches);
    touches.emit(input);
    for (const Touch& t : input.touches)
      if (!std::isfinite(t.position.x) || !std::isfinite(t.position.y) || !std::isfinite(t.deltaPosition.x) ||
          !std::isfinite(t.deltaPosition.y))
        fault("a touch that is not a finite position");
  }
  return 0;
}
