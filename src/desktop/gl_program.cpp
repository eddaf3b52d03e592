// shader programs: a vertex and a fragment shader compiled and linked, with the driver's log when that fails
#include "desktop/gl_program.h"

namespace crowdrun {
namespace {

// Builds an OpenGL program from two sources: each shader is compiled first, then both are linked,
// and a failure at either stage deletes what was made so far, puts the driver's log in `error` and
// yields 0. A GL context must be current, and the caller owns the returned program.
GLuint compile(GLenum type, const char* source, const char* what, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(what) + " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint linkProgram(const char* vertex, const char* fragment, const char* what, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, what, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, what, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them once the program is deleted,
  // so no handles need keeping.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string(what) + " shaders do not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace crowdrun
