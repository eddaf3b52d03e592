// text from outside (scripts, options, stores) made safe to show: one line of printable ASCII
// for messages, valid UTF-8 for the report
#pragma once

#include <string>
#include <string_view>

namespace crowdrun {

// Bytes outside printable ASCII (controls, a newline, anything not ASCII) as \xNN; a backslash
// as \\ so the escape reads back.
std::string printable(std::string_view text);

// Valid UTF-8 as it is; each byte that is not part of a valid UTF-8 sequence as \xNN.
std::string validUtf8(std::string_view text);

// Whether every byte is printable ASCII other than space ('!' to '~').
bool isPrintableAsciiWord(std::string_view text);

}  // namespace crowdrun
