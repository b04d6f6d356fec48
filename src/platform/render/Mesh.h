// Triangle meshes: CPU data plus a lazily made GL vertex array.
//
// Winding: the world is left-handed (x right, y up, z forward), so a triangle (a, b, c)
// faces the viewer when it runs clockwise seen from outside the mesh, that is when
// glm::cross(b - a, c - a) points into the mesh. Back faces are culled unless the
// material is double-sided.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace platform {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;  // v from the top of the picture
  Rgba8 color;  // vertex colour (voxel models); white when unused
  float occlusion = 1.0f;  // baked ambient occlusion, 1 = open
};

class Mesh {
 public:
  // Throws std::invalid_argument when an index is out of range or the count is not a
  // multiple of three.
  Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  // A unit cube centred on the origin (size 1), and a unit quad in the xy plane facing -z.
  // Each is one shared mesh, so everything drawn with it can be batched.
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Quad();

  const std::string& Name() const { return name_; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const Bounds& LocalBounds() const { return bounds_; }
  // The least alpha of its vertex colours (1 without vertices).
  float MinVertexAlpha() const { return minVertexAlpha_; }
  // GL vertex array, made on first use; needs a current GL context. Attributes:
  // 0 position, 1 normal, 2 uv, 3 colour (normalised bytes), 4 occlusion.
  unsigned GlVertexArray();
  // The index buffer's element count, for drawing.
  int IndexCount() const { return static_cast<int>(indices_.size()); }

 private:
  void ReleaseGl();

  std::string name_;
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  Bounds bounds_;
  float minVertexAlpha_ = 1.0f;
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::uint64_t glGeneration_ = 0;
};

}  // namespace platform
