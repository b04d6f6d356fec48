// Forward renderer: draws a scene's 3D frame from its main camera into the bound
// framebuffer, in passes: lights, batches (every opaque renderer sharing mesh, material
// and shadow casting is one instanced draw, drawn again into the shadow map), shadow map
// of the directional light, clear, opaque (nearest batches first), the camera's gradient
// where nothing opaque lies, the caller's world overlay (the UI's world canvases, with
// the scene's depth), transparent renderers
// back to front, particles. Renderers outside the camera's view are skipped (and cast no
// shadow); transparent renderers cast none either. The screen UI is the caller's, drawn
// over the frame afterwards (DrawFrameWithUi in platform/ui/UiRenderer.h).
//
// GL used, all within OpenGL ES 3.0 / WebGL 2: vertex array objects, instanced draws
// with attribute divisors (no base instance: attribute offsets per batch), 32-bit
// indices, buffer orphaning with glBufferData + glBufferSubData, framebuffer objects,
// a DEPTH_COMPONENT24 shadow texture sampled through sampler2DShadow with compare mode
// and linear filtering, blending, face culling, polygon offset, glDrawBuffers(NONE),
// gl_VertexID. Shaders are GLSL 3.30 core / GLSL ES 3.00 with one version line
// (GlProgram); surface shaders come in variants chosen by #define (ShaderSources.h),
// and a test compiles every one on an ES 3.0 context.
#pragma once

#include <functional>
#include <memory>

#include "platform/Math.h"

namespace platform {

class Scene;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Drawn after the opaque pass with the camera's view-projection, depth-tested
  // against what is drawn so far; it may leave any GL state behind, the renderer sets
  // what its later passes need again.
  using WorldOverlay = std::function<void(const Mat4& viewProj)>;

  // The 3D frame and its particles, into the framebuffer the display named for this
  // frame (gl::FrameFramebuffer; Display::BeginFrame binds and names it). Needs the
  // display's GL context current. No GL state is read back.
  void Render(Scene& scene, Vec2i drawableSize, const WorldOverlay& afterOpaque = {});

  struct Stats {
    int drawCalls = 0;   // every draw call the renderer issued this frame (UI aside)
    int instances = 0;   // mesh renderers drawn
    int culled = 0;      // mesh renderers outside the camera's view
    int enclosed = 0;    // mesh renderers skipped as covered on every side
    int batches = 0;     // instanced draws of the main pass
    int shadowCasters = 0;
    int particles = 0;
    // Debug and test builds check for GL errors after each pass: the first error of
    // the frame (0: none) and the pass it followed.
    unsigned glError = 0;
    const char* glErrorPass = "";
  };
  const Stats& LastStats() const;

  // Shadow map of the directional light (on by default; lights can turn theirs off).
  void SetShadowsEnabled(bool on);
  void SetShadowMapSize(int texels);  // 256..4096, default 1024

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
