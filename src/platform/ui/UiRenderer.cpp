/*
 * Draws UI in three steps: Collect flattens canvases into items in draw order, Emit lays out their
 * text and turns them into triangles, and Submit uploads the triangles and issues the draw calls.
 * The Build methods stop after Emit. EnsureGl makes the GL objects at the first pass that has
 * something to draw, and again when the context generation changes. World and screen passes share
 * list_, so each clears it before building.
 */
#include "platform/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/GlContext.h"
#include "platform/render/GlProgram.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/UiGlyphAtlas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiTextLayout.h"

namespace platform {

namespace {


// Both programs use this vertex stage, so one vertex layout serves them; the image program ignores
// the outline and parameter outputs.
const char* kVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aParams;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
flat out vec2 vParams;
void main() {
  vUv = aUv;
  vColor = aColor;
  vOutline = aOutline;
  vParams = aParams;
  gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

// Two programs: images (texture times colour) and distance-field text. A software
// rasteriser runs both sides of a branch, so one program with both would shade every
// image pixel as text too.
const char* kImageFragmentBody = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// The fill switches at a distance of 0.502 and the outer shape at vParams.y, so samples between
// the two take the outline colour. With vParams.y at 0.3 and aa at 0.01, a sample of 0.4 gives
// fill 0 and outer 1: pure outline. The floor of 0.002 keeps the two smoothstep edges apart where
// the field is flat, since equal edges are undefined in GLSL.
const char* kTextFragmentBody = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
flat in vec2 vParams;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  // Distance-field text: fill inside the glyph edge, outline out to vParams.y.
  float d = t.a;
  float aa = max(fwidth(d) * 0.75, 0.002);
  float fill = smoothstep(0.502 - aa, 0.502 + aa, d);
  float outer = smoothstep(vParams.y - aa, vParams.y + aa, d);
  vec4 c = mix(vOutline, vColor, fill);
  fragColor = vec4(c.rgb, c.a * outer);
}
)";

Rgba8 Multiply(Rgba8 a, Rgba8 b) {
  // Adding 127 rounds to the nearest step instead of down, and 255 leaves the other factor
  // unchanged: 255 * 200 gives 51127 / 255 = 200. The product is computed as int, so it cannot
  // overflow a byte.
  auto m = [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x * y + 127) / 255); };
  return Rgba8{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Pixels per canvas unit of an element drawn with this map (screen passes).
float PixelsPerUnit(const Mat4& toOutput) {
  // The determinant is the factor by which area grows, so its root is the average scale along a
  // side: 2 by 8 gives 16, then 4. A mirrored element has a negative determinant, hence the fabs
  // below.
  const float det = toOutput[0][0] * toOutput[1][1] - toOutput[0][1] * toOutput[1][0];
  return std::sqrt(std::fabs(det));
}

}  // namespace

struct UiRenderer::Gl {
  // Stays false when the programs fail to build, which stops EnsureGl from trying again, and
  // logging again, in the same context.
  bool ok = false;
  std::uint64_t generation = 0;  // the context these objects belong to
  std::unique_ptr<GlProgram> image, text;
  GLuint vao = 0, vbo = 0;
  std::size_t capacity = 0;
};

// One white pixel lets an image without a sprite use the textured path, where it shows just its
// colour.
UiRenderer::UiRenderer() : white_(Texture::FromRgba8(1, 1, {255, 255, 255, 255}, false, "ui-white")) {}

UiRenderer::~UiRenderer() {
  // Object names mean something only in the context that made them; in a newer one the same
  // numbers could belong to other objects.
  if (gl_ && gl_->ok && gl_->generation == gl::Generation() && gl::Available()) {
    glDeleteBuffers(1, &gl_->vbo);
    glDeleteVertexArrays(1, &gl_->vao);
  }
}

void UiRenderer::Collect(const Canvas& canvas, std::vector<Item>& items) const {
  const Mat4 canvasToOutput = canvas.CanvasToOutput();
  const bool screen = canvas.IsScreenSpace();
  UiLayout::Walk(canvas, true, [&](const SceneObject& o, const UiPlacement& p) {
    Item it;
    it.image = o.GetComponent<UiImage>();
    it.text = o.GetComponent<UiText>();
    if (it.image && it.image->color.a == 0) it.image = nullptr;
    // Fully transparent text is dropped together with its outline and shadow, whatever their own
    // alpha.
    if (it.text && (it.text->text.empty() || it.text->color.a == 0)) it.text = nullptr;
    // Leaves only this element out; the walk still goes on to its children.
    if (!it.image && !it.text) return;
    it.button = o.GetComponent<UiButton>();
    it.placement = p;
    it.toOutput = canvasToOutput * UiLayout::ToMat4(p.toCanvas);
    it.screen = screen;
    items.push_back(it);
  });
}

void UiRenderer::Emit(const std::vector<Item>& items, UiDrawList& out) {
  // Every text is laid out before anything is emitted, so the glyphs new this frame
  // all join their pages first and each page goes out as one texture.
  std::vector<UiTextLayoutResult> layouts(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Items without text, or whose font is not found, keep an empty layout, so layouts and items
    // share the same index.
    if (!it.text) continue;
    UiFont* font = fonts_.Get(it.text->font);
    if (!font) {
      // The insert succeeds once per font name, so a missing font is logged once and not every
      // frame. BuildCanvas leaves buildingFor_ null, and the name is then not marked as warned
      // either.
      if (buildingFor_ && warned_.insert(it.text->font).second)
        buildingFor_->App().Log(LogLevel::Warning, "UI text: " + fonts_.Error(it.text->font));
      continue;
    }
    // Output units are pixels only on screen. A world canvas maps to world units, so its text
    // resolution follows the element's scale within the canvas instead.
    const float ppu = it.screen ? PixelsPerUnit(it.toOutput) : PixelsPerUnit(UiLayout::ToMat4(it.placement.toCanvas));
    layouts[i] = UiTextLayout::Build(*it.text, *font, it.placement.rectMin, it.placement.rectMax, ppu);
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (const UiImage* image = it.image) {
      UiImage::Shape shape = image->FilledShape(it.placement.rectMin, it.placement.rectMax);
      // Image before text within an item, so a label on the same object as its background is drawn
      // over it.
      std::shared_ptr<Texture> tex = image->sprite && image->sprite->texture ? image->sprite->texture : white_;
      if (tex == white_ && !out.Commands().empty() && out.Commands().back().texture &&
          UiGlyphAtlas::IsPage(*out.Commands().back().texture)) {
        // A plain rect right after text: drawn from the page's solid corner, so a
        // button and its label stay one draw call.
        tex = out.Commands().back().texture;
        // Every corner samples the same solid spot, so the shape keeps a flat colour.
        for (Vec2& uv : shape.uvs) uv = UiGlyphAtlas::SolidUv(*tex);
      }
      Rgba8 color = image->color;
      // The tint reaches only the image on the button's own object; children of a pressed button
      // are scaled by the walk but not tinted.
      if (it.button && it.button->IsPressed()) color = Multiply(color, it.button->pressedTint);
      if (shape.triangles)
        out.AddTriangles(tex, it.toOutput, shape.points, shape.uvs, color);
      else
        out.AddFan(tex, it.toOutput, shape.points, shape.uvs, color);
    }
    const UiTextLayoutResult& layout = layouts[i];
    if (!it.text || !layout.atlas) continue;
    const UiText& text = *it.text;
    // Without an outline both colours are equal, so the shader's mix between fill and outline does
    // not show.
    const Rgba8 outline = text.outlineWidth > 0.0f ? text.outlineColor : text.color;
    if (text.HasShadow()) {
      // The shadow is the outlined shape in one colour, behind the text.
      const Vec2 d = text.shadowOffset;
      // All shadow quads go out before the first text quad; interleaving them would let a glyph's
      // shadow fall over its left neighbour.
      for (const UiGlyphQuad& q : layout.quads)
        out.AddGlyph(layout.atlas->PageTexture(q.page), it.toOutput, q.min + d, q.max + d, q.uvMin, q.uvMax,
                     text.shadowColor, text.shadowColor, layout.outlineEdge);
    }
    for (const UiGlyphQuad& q : layout.quads)
      out.AddGlyph(layout.atlas->PageTexture(q.page), it.toOutput, q.min, q.max, q.uvMin, q.uvMax, text.color,
                   outline, layout.outlineEdge);
  }
}

void UiRenderer::BuildCanvas(const Canvas& canvas, UiDrawList& out) {
  std::vector<Item> items;
  Collect(canvas, items);
  Emit(items, out);
}

void UiRenderer::BuildScreen(Scene& scene, UiDrawList& out) {
  // Set only during the build, to give Emit an app to log to.
  buildingFor_ = &scene;
  std::vector<Item> items;
  // Every canvas is collected before the one Emit call, so texts of different canvases are all
  // laid out before any triangle is added.
  if (const UiRegistry* reg = UiRegistry::Find(scene))
    for (const Canvas* c : reg->CanvasesInDrawOrder(true)) Collect(*c, items);
  Emit(items, out);
  buildingFor_ = nullptr;
}

void UiRenderer::BuildWorld(Scene& scene, UiDrawList& out) {
  buildingFor_ = &scene;
  std::vector<Item> items;
  if (const UiRegistry* reg = UiRegistry::Find(scene))
    for (const Canvas* c : reg->CanvasesInDrawOrder(false)) Collect(*c, items);
  Emit(items, out);
  buildingFor_ = nullptr;
}

bool UiRenderer::EnsureGl(Scene& scene) {
  // Objects of a context that has gone are not deleted, only forgotten.
  if (gl_ && gl_->generation == gl::Generation()) return gl_->ok;
  gl_ = std::make_unique<Gl>();
  gl_->generation = gl::Generation();
  try {
    // If either program throws, ok is still false and the buffers are not created.
    gl_->image = std::make_unique<GlProgram>("ui-image", kVertexBody, kImageFragmentBody);
    gl_->text = std::make_unique<GlProgram>("ui-text", kVertexBody, kTextFragmentBody);
  } catch (const std::exception& e) {
    scene.App().Log(LogLevel::Error, std::string("the UI is not drawn: ") + e.what());
    return false;
  }

  glGenVertexArrays(1, &gl_->vao);
  glGenBuffers(1, &gl_->vbo);
  // The vertex array records the attribute setup and the buffer bound at each
  // glVertexAttribPointer call, so both must be bound before the pointers are set.
  glBindVertexArray(gl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  // Normalised: bytes from 0 to 255 arrive in the shader as 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(UiVertex, outline)));
  glEnableVertexAttribArray(4);
  // Reads two floats starting at mode; the text shader takes the second as its outline edge.
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, mode)));
  glBindVertexArray(0);
  gl_->ok = true;
  return true;
}

void UiRenderer::Submit(const UiDrawList& list, const Mat4& projection, bool depthTested) {
  // The image program comes last so that it is the one in use when the loop ends, which is what
  // inUse assumes below. Swapping the two would draw leading image runs with the text program.
  for (GlProgram* p : {gl_->text.get(), gl_->image.get()}) {
    p->Use();
    p->Set("uProjection", projection);
    p->Set("uTexture", 0);
  }
  const GlProgram* inUse = gl_->image.get();
  glBindVertexArray(gl_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
  const std::size_t bytes = list.Vertices().size() * sizeof(UiVertex);
  // A fresh store each pass: the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), list.Vertices().data(), GL_STREAM_DRAW);

  glEnable(GL_BLEND);
  // Alpha has its own source factor so that drawing over an opaque target keeps it opaque: 0.5
  // over 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // A negative scale flips the winding, and a world canvas can be seen from behind.
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  if (depthTested) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Elements of one canvas lie in the same plane, so their order comes from drawing order and not
  // from depth.
  glDepthMask(GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  const std::vector<UiVertex>& vertices = list.Vertices();
  for (const UiDrawCommand& c : list.Commands()) {
    if (!c.count || !c.texture) continue;
    glBindTexture(GL_TEXTURE_2D, c.texture->GlHandle());
    // A command may hold images and text (a button drawn from a glyph page before its
    // label): each run of triangles of one kind goes to its own program.
    std::uint32_t first = c.first;
    const std::uint32_t end = c.first + c.count;
    while (first < end) {
      // Only a triangle's first vertex is checked, so all three must carry the same mode.
      const bool text = vertices[first].mode >= 0.5f;
      // A command with first 6 and count 18, holding six image vertices and then twelve text ones,
      // becomes two draws: 6 to 12 and 12 to 24.
      std::uint32_t last = first + 3;
      while (last < end && (vertices[last].mode >= 0.5f) == text) last += 3;
      const GlProgram* want = text ? gl_->text.get() : gl_->image.get();
      if (want != inUse) {
        want->Use();
        inUse = want;
      }
      // The min keeps the draw inside the command if its count is not a multiple of three.
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(std::min(last, end) - first));
      first = last;
    }
  }
}

void UiRenderer::DrawWorld(Scene& scene, const Mat4& viewProj) {
  list_.Clear();
  BuildWorld(scene, list_);
  // The list is tested first, so a scene without visible UI never creates GL objects.
  if (list_.Empty() || !EnsureGl(scene)) return;
  Submit(list_, viewProj, true);
}

void UiRenderer::DrawScreen(Scene& scene, Vec2i drawableSize) {
  list_.Clear();
  BuildScreen(scene, list_);
  if (list_.Empty() || !EnsureGl(scene) || drawableSize.x <= 0 || drawableSize.y <= 0) return;
  glViewport(0, 0, drawableSize.x, drawableSize.y);
  // Layout is in the app's screen pixels; the drawable may be denser (high-DPI).
  auto& app = scene.App();
  const float w = app.ScreenWidth() > 0 ? static_cast<float>(app.ScreenWidth()) : static_cast<float>(drawableSize.x);
  const float h = app.ScreenHeight() > 0 ? static_cast<float>(app.ScreenHeight()) : static_cast<float>(drawableSize.y);
  // For an 800 by 600 screen on a 1600 by 1200 drawable, the projection spans 800 by 600 units
  // over the full viewport, so one unit covers two drawable pixels each way. Bottom is 0 and top
  // is h, keeping y up as in the layout.
  Submit(list_, glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f), false);
}

void DrawFrameWithUi(Renderer& renderer, UiRenderer& ui, Scene& scene, Vec2i drawableSize) {
  // The world UI is drawn from inside Render, through the callback, because it needs the view
  // projection and the scene's depth.
  renderer.Render(scene, drawableSize, [&](const Mat4& viewProj) { ui.DrawWorld(scene, viewProj); });
  if (gl::Available()) ui.DrawScreen(scene, drawableSize);
}

}  // namespace platform
