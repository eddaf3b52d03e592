// shader programs: a vertex and a fragment shader compiled and linked, with the driver's log when that fails
#pragma once

#include <string>

#include <epoxy/gl.h>

namespace crowdrun {

// The linked program, or 0 with `error` saying what failed and the driver's log ("scene shader
// does not compile: ..."); `what` names the programs' owner in that message.
GLuint linkProgram(const char* vertex, const char* fragment, const char* what, std::string& error);

}  // namespace crowdrun
