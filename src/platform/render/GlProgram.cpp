/*
 * Builds a GL program from two shader bodies and sets its uniforms by name. The constructor
 * compiles both stages, links them and either leaves a usable program or frees what it made and
 * throws. After that, call Use before any Set, since the setters write to whichever program is
 * current. The generation stored at construction tells the destructor whether the program still
 * exists.
 */
#include "platform/render/GlProgram.h"

#include <stdexcept>
#include <vector>

#include "platform/render/GlContext.h"

namespace platform {

namespace {

// Precision lines are required by GLSL ES and accepted (ignored) by desktop GLSL.
const char* kPrelude =
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";

unsigned Compile(const std::string& version, const std::string& name, GLenum kind, const std::string& body) {
  // The version goes first because GLSL allows nothing but comments and white space before
  // #version.
  const std::string src = version + kPrelude + body;
  const unsigned sh = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte is kept, so an empty log still reads as a valid empty string.
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(sh, len, nullptr, log.data());
    glDeleteShader(sh);
    throw std::runtime_error("shader '" + name + "' (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             ") does not compile: " + std::string(log.data()));
  }
  return sh;
}

}  // namespace

const char* GlProgram::VersionLine() {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
  return "#version 300 es\n";
#else
  return "#version 330 core\n";
#endif
}

GlProgram::GlProgram(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody)
    : GlProgram(VersionLine(), name, vertexBody, fragmentBody) {}

GlProgram::GlProgram(const std::string& version, const std::string& name, const std::string& vertexBody,
                     const std::string& fragmentBody)
    : name_(name), glGeneration_(gl::Generation()) {
  const unsigned vs = Compile(version, name, GL_VERTEX_SHADER, vertexBody);
  unsigned fs = 0;
  try {
    fs = Compile(version, name, GL_FRAGMENT_SHADER, fragmentBody);
  } catch (...) {
    // The vertex shader already exists when the fragment stage fails, and nothing else would free
    // it.
    glDeleteShader(vs);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // GL only flags an attached shader for deletion, so both live on until the program itself is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(program_, len, nullptr, log.data());
    // The destructor does not run when a constructor throws, so the program has to be deleted
    // here.
    glDeleteProgram(program_);
    program_ = 0;
    throw std::runtime_error("shader '" + name + "' does not link: " + std::string(log.data()));
  }
}

GlProgram::~GlProgram() {
  // A program of a context that is gone went with it (and its name may be another's now).
  if (program_ && gl::Available() && glGeneration_ == gl::Generation()) glDeleteProgram(program_);
}

void GlProgram::Use() const { glUseProgram(program_); }

int GlProgram::Location(const char* uniform) {
  for (const Named& n : locations_)
    if (n.name == uniform) return n.location;
  const int loc = glGetUniformLocation(program_, uniform);
  // A name GL does not know is cached too, as -1, which the glUniform calls silently ignore. The
  // cache never goes stale because the program is linked just once.
  locations_.push_back(Named{uniform, loc});
  return loc;
}

void GlProgram::Set(const char* u, int v) { glUniform1i(Location(u), v); }
void GlProgram::Set(const char* u, float v) { glUniform1f(Location(u), v); }
void GlProgram::Set(const char* u, const Vec2& v) { glUniform2fv(Location(u), 1, glm::value_ptr(v)); }
void GlProgram::Set(const char* u, const Vec3& v) { glUniform3fv(Location(u), 1, glm::value_ptr(v)); }
void GlProgram::Set(const char* u, const Vec4& v) { glUniform4fv(Location(u), 1, glm::value_ptr(v)); }
void GlProgram::Set(const char* u, const Mat4& m) {
  // GL_FALSE means no transpose: glm already stores matrices by column, as GL expects.
  glUniformMatrix4fv(Location(u), 1, GL_FALSE, glm::value_ptr(m));
}
void GlProgram::SetArray(const char* u, const Vec3* v, int n) {
  glUniform3fv(Location(u), n, glm::value_ptr(v[0]));
}
void GlProgram::SetArray(const char* u, const Vec4* v, int n) {
  glUniform4fv(Location(u), n, glm::value_ptr(v[0]));
}

}  // namespace platform
