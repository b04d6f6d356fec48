// A linked GLSL program with cached uniform locations. Sources are written in the
// common subset of GLSL 3.30 core and GLSL ES 3.00; only the version line differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace platform {

class GlProgram {
 public:
  // The version line every shader starts with on this build.
  static const char* VersionLine();
  // Compiles and links; throws std::runtime_error with the compiler's log and the
  // program's name when it fails.
  GlProgram(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody);
  // Same with another version line ("#version 300 es\n": checks the ES build's shaders here).
  GlProgram(const std::string& versionLine, const std::string& name, const std::string& vertexBody,
            const std::string& fragmentBody);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  void Use() const;
  unsigned Id() const { return program_; }
  // A uniform's location, asked of GL once; later calls compare the name with the few
  // known ones (no string is built or hashed per call).
  int Location(const char* uniform);
  void Set(const char* u, int v);
  void Set(const char* u, float v);
  void Set(const char* u, const Vec2& v);
  void Set(const char* u, const Vec3& v);
  void Set(const char* u, const Vec4& v);
  void Set(const char* u, const Mat4& m);
  void SetArray(const char* u, const Vec3* v, int n);
  void SetArray(const char* u, const Vec4* v, int n);

 private:
  std::string name_;
  unsigned program_ = 0;
  std::uint64_t glGeneration_ = 0;  // the context it was made in (GlContext.h)
  struct Named {
    std::string name;
    int location;
  };
  std::vector<Named> locations_;
};

}  // namespace platform
