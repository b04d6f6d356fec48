// Draws UI canvases: world canvases after the opaque 3D scene (depth-tested against
// it, not writing depth), screen canvases last, over everything. Quads and glyphs of a
// pass are batched by texture into a few draw calls, each run of images or of text
// drawn with a small shader of its own.
//
// GL used, all within OpenGL ES 3.0 / WebGL 2: one vertex array object and one vertex
// buffer refilled per pass (glBufferData, GL_STREAM_DRAW), glDrawArrays of triangles,
// RGBA8 textures, separate blend factors, depth test without depth writes. GLSL 3.30
// core / GLSL ES 3.00 chosen by the version line only: flat varyings and fwidth.
// It sets the state it draws with and reads none back (a query of GL state waits for the
// driver, in a browser for the GPU process): it leaves its program, vertex array and
// buffer bound, texture unit 0 active, blending on, culling, scissor and depth writes off.
// The 3D renderer sets its own state again after a world pass.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiFontLibrary.h"
#include "platform/ui/UiLayout.h"

namespace platform {

class Scene;
class Canvas;
class Renderer;
class Texture;
class UiButton;
class UiImage;
class UiText;

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();  // needs the GL context it drew with to be current, if it drew
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  void DrawWorld(Scene& scene, const Mat4& viewProj);
  void DrawScreen(Scene& scene, Vec2i drawableSize);

  // The triangles those passes draw, without GL: screen ones in screen pixels from the
  // bottom left, world ones in world space.
  void BuildScreen(Scene& scene, UiDrawList& out);
  void BuildWorld(Scene& scene, UiDrawList& out);
  void BuildCanvas(const Canvas& canvas, UiDrawList& out);

  UiFontLibrary& Fonts() { return fonts_; }

 private:
  struct Gl;
  // One drawn element of a pass, in draw order.
  struct Item {
    const UiImage* image = nullptr;
    const UiText* text = nullptr;
    const UiButton* button = nullptr;
    UiPlacement placement;
    Mat4 toOutput{1.0f};
    bool screen = true;
  };
  void Collect(const Canvas& canvas, std::vector<Item>& items) const;
  void Emit(const std::vector<Item>& items, UiDrawList& out);
  bool EnsureGl(Scene& scene);
  void Submit(const UiDrawList& list, const Mat4& projection, bool depthTested);

  UiFontLibrary fonts_;
  std::shared_ptr<Texture> white_;
  std::unique_ptr<Gl> gl_;
  std::set<std::string> warned_;
  Scene* buildingFor_ = nullptr;
  UiDrawList list_;
};

// A frame with its UI: the renderer's passes with the world canvases drawn after the
// opaque one, then the screen canvases over everything. What a frame loop's draw does.
void DrawFrameWithUi(Renderer& renderer, UiRenderer& ui, Scene& scene, Vec2i drawableSize);

}  // namespace platform
