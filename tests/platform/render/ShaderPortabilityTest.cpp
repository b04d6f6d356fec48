// The renderer's shaders compile as GLSL ES 3.00 too (a phone or browser build changes
// only the version line), checked on a real OpenGL ES 3.0 context when one can be made.
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/GlContext.h"
#include "platform/render/GlProgram.h"
#include "platform/render/ShaderSources.h"

using namespace platform;

namespace {

// Takes the video subsystem, a hidden window and a context in that order and stops at the first
// failure, keeping SDL's message. What was not reached stays false or null, so the destructor can
// release just what was obtained, in reverse.
class EsContext {
 public:
  EsContext() {
    // The driver is picked during initialisation, so the hint has to come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error_ = SDL_GetError();
      return;
    }
    video_ = true;
    SDL_GL_ResetAttributes();
    // SDL reads these attributes when it creates the window and context; set later they would have
    // no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      error_ = SDL_GetError();
      return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    gl::ContextCreated();
  }
  ~EsContext() {
    if (context_) {
      // Told while the context still exists, as the mirror of the call made once it was current.
      gl::ContextDestroyed();
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The attributes are global to SDL, so the ES request would otherwise reach contexts made by
    // later tests.
    SDL_GL_ResetAttributes();
  }
  bool Ok() const { return context_ != nullptr; }
  const std::string& Error() const { return error_; }

 private:
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

}  // namespace

TEST(ShaderPortabilityTest, EveryProgramCompilesAsGlslEs300) {
  EsContext es;
  if (!es.Ok()) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << es.Error();
  const std::string version = "#version 300 es\n";
  // Confirms the driver did not hand back a desktop context, which would prove nothing about ES.
  ASSERT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("OpenGL ES"), std::string::npos);
  struct Fixed {
    const char* name;
    const char* vertex;
    const char* fragment;
  } fixed[] = {{"shadow", shaders::kShadowVertex, shaders::kShadowFragment},
               {"sky", shaders::kSkyVertex, shaders::kSkyFragment},
               {"particle", shaders::kParticleVertex, shaders::kParticleFragment}};
  for (const Fixed& f : fixed) EXPECT_NO_THROW(GlProgram(version, f.name, f.vertex, f.fragment)) << f.name;
  // Surface variants: each shading with and without texture, cutout, shadow, spots and
  // per-vertex light (toon only).
  for (unsigned shading = 0; shading < 3; ++shading)
    for (unsigned texture = 0; texture < 2; ++texture)
      for (unsigned cutout = 0; cutout < 2; ++cutout)
        for (unsigned shadow = 0; shadow < (shading ? 2u : 1u); ++shadow)
          for (unsigned spots : {0u, 1u, 4u}) {
            // Shading 0 gets neither shadow nor spots, leaving 4 + 24 + 48 = 76 variants for the
            // three shadings.
            if (!shading && spots) continue;
            for (unsigned vertexLight = 0; vertexLight < (shading == 2 ? 2u : 1u); ++vertexLight) {
              // Spots reach 4 and so need bits 5 to 7, which puts vertexLight at bit 8. Shading 2
              // with texture, shadow, 4 spots and vertex light gives 2 + 4 + 16 + 128 + 256 = 406.
              const unsigned key = shading | texture << 2 | cutout << 3 | shadow << 4 | spots << 5 | vertexLight << 8;
              try {
                GlProgram p(version, "surface-" + std::to_string(key), shaders::SurfaceVertex(key),
                            shaders::SurfaceFragment(key));
              } catch (const std::exception& e) {
                // Records the message and carries on, so one run lists every variant that fails.
                ADD_FAILURE() << e.what();
              }
            }
          }
}
