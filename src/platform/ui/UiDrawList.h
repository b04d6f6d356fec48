// The triangles of one UI pass, batched by texture, built on the CPU each frame. The
// renderer uploads and draws them; tests read them without GL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Texture;

struct UiVertex {
  Vec3 position;  // output space: screen pixels or world
  Vec2 uv;        // v from the top of the texture
  Rgba8 color;
  Rgba8 outline;       // text: outline colour
  float mode;          // 0: texture times colour; 1: distance-field text
  float outlineEdge;   // text: distance value where the outline ends
};

struct UiDrawCommand {
  std::shared_ptr<Texture> texture;
  std::uint32_t first = 0, count = 0;  // vertices
};

class UiDrawList {
 public:
  void Clear();
  // A triangle fan around points[0], each point mapped by `toOutput` (element space to
  // output space).
  void AddFan(const std::shared_ptr<Texture>& texture, const Mat4& toOutput, const std::vector<Vec2>& points,
              const std::vector<Vec2>& uvs, Rgba8 color);
  // Triangles, three points each, mapped the same way.
  void AddTriangles(const std::shared_ptr<Texture>& texture, const Mat4& toOutput, const std::vector<Vec2>& points,
                    const std::vector<Vec2>& uvs, Rgba8 color);
  // A text glyph quad.
  void AddGlyph(const std::shared_ptr<Texture>& page, const Mat4& toOutput, const Vec2& min, const Vec2& max,
                const Vec2& uvMin, const Vec2& uvMax, Rgba8 color, Rgba8 outline, float outlineEdge);

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<UiDrawCommand>& Commands() const { return commands_; }
  bool Empty() const { return vertices_.empty(); }

 private:
  void Begin(const std::shared_ptr<Texture>& texture);
  void Push(const UiVertex& v);

  std::vector<UiVertex> vertices_;
  std::vector<UiDrawCommand> commands_;
};

}  // namespace platform
