/*
 * Collects UI triangles as a flat vertex list plus commands that each cover a run of it with one
 * texture. The Add methods call Begin to choose the command, then Push their vertices, already
 * mapped to output space. There is no index list, so shared corners are repeated.
 */
#include "platform/ui/UiDrawList.h"

namespace platform {

void UiDrawList::Clear() {
  vertices_.clear();
  commands_.clear();
}

void UiDrawList::Begin(const std::shared_ptr<Texture>& texture) {
  // Just the last command is compared, which keeps the drawing order: textures A, A, B, A give
  // three commands, not two. The empty test must come first, as back() needs an element.
  if (commands_.empty() || commands_.back().texture != texture) {
    UiDrawCommand c;
    c.texture = texture;
    c.first = static_cast<std::uint32_t>(vertices_.size());
    commands_.push_back(std::move(c));
  }
}

void UiDrawList::Push(const UiVertex& v) {
  vertices_.push_back(v);
  // Needs a command to count into, so Begin has to run before it.
  ++commands_.back().count;
}

void UiDrawList::AddFan(const std::shared_ptr<Texture>& texture, const Mat4& toOutput,
                        const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, Rgba8 color) {
  if (points.size() < 3 || uvs.size() != points.size()) return;
  Begin(texture);
  auto vertex = [&](std::size_t i) {
    UiVertex v;
    v.position = Vec3(toOutput * Vec4(points[i], 0.0f, 1.0f));
    v.uv = uvs[i];
    v.color = color;
    v.outline = color;
    v.mode = 0.0f;
    v.outlineEdge = 0.0f;
    return v;
  };
  const UiVertex centre = vertex(0);
  UiVertex prev = vertex(1);
  // Each further point closes a triangle with the centre and the previous point: 5 points give 3
  // triangles, or 9 vertices.
  for (std::size_t i = 2; i < points.size(); ++i) {
    const UiVertex next = vertex(i);
    Push(centre);
    Push(prev);
    Push(next);
    prev = next;
  }
}

void UiDrawList::AddTriangles(const std::shared_ptr<Texture>& texture, const Mat4& toOutput,
                              const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, Rgba8 color) {
  if (points.size() < 3 || uvs.size() != points.size()) return;
  Begin(texture);
  // Points left over after the last full three are ignored, so 7 points draw 2 triangles.
  for (std::size_t i = 0; i + 2 < points.size(); i += 3)
    for (std::size_t k = i; k < i + 3; ++k) {
      UiVertex v;
      v.position = Vec3(toOutput * Vec4(points[k], 0.0f, 1.0f));
      v.uv = uvs[k];
      v.color = color;
      v.outline = color;
      v.mode = 0.0f;
      v.outlineEdge = 0.0f;
      Push(v);
    }
}

void UiDrawList::AddGlyph(const std::shared_ptr<Texture>& page, const Mat4& toOutput, const Vec2& min,
                          const Vec2& max, const Vec2& uvMin, const Vec2& uvMax, Rgba8 color, Rgba8 outline,
                          float outlineEdge) {
  Begin(page);
  auto vertex = [&](const Vec2& p, const Vec2& uv) {
    UiVertex v;
    v.position = Vec3(toOutput * Vec4(p, 0.0f, 1.0f));
    v.uv = uv;
    v.color = color;
    v.outline = outline;
    v.mode = 1.0f;
    v.outlineEdge = outlineEdge;
    return v;
  };
  // uvMin is the glyph's top left; the quad's top is max.y.
  const UiVertex bl = vertex(min, Vec2(uvMin.x, uvMax.y));
  // Canvas y grows upwards but v grows downwards, so the lower corners take uvMax.y and the upper
  // ones uvMin.y.
  const UiVertex br = vertex(Vec2(max.x, min.y), uvMax);
  const UiVertex tr = vertex(max, Vec2(uvMax.x, uvMin.y));
  const UiVertex tl = vertex(Vec2(min.x, max.y), uvMin);
  // Two triangles share the diagonal from bottom left to top right.
  for (const UiVertex* v : {&bl, &br, &tr, &bl, &tr, &tl}) Push(*v);
}

}  // namespace platform
