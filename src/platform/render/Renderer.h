// Forward renderer: draws a scene's frame from its main camera into the bound
// framebuffer. Order: shadow map of the directional light, background (clear colour or
// gradient), opaque mesh renderers (batched: every renderer sharing mesh, material and
// shadow casting is one instanced draw, drawn again into the shadow map), world-space UI
// canvases (with the scene's depth), transparent renderers back to front, particles,
// screen-space UI. Renderers outside the camera's view are skipped (and cast no shadow);
// transparent renderers cast none either.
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

  // The whole frame: 3D, particles, UI. Needs the display's GL context current and
  // its frame target bound (Display::BeginFrame).
  void Render(Scene& scene, Vec2i drawableSize);

  struct Stats {
    int drawCalls = 0;   // every draw call the renderer issued this frame (UI aside)
    int instances = 0;   // mesh renderers drawn
    int culled = 0;      // mesh renderers outside the camera's view
    int batches = 0;     // instanced draws of the main pass
    int shadowCasters = 0;
    int particles = 0;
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
