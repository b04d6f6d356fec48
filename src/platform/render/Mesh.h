// Triangle meshes: CPU data plus a lazily made GL vertex array.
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
  Vec2 uv;
  Rgba8 color;  // vertex colour (voxel models); white when unused
  float occlusion = 1.0f;  // baked ambient occlusion, 1 = open
};

class Mesh {
 public:
  Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices);
  ~Mesh();
  // A unit cube centred on the origin (size 1), and a unit quad in the xy plane facing -z.
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Quad();

  const std::string& Name() const { return name_; }
  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const Bounds& LocalBounds() const { return bounds_; }
  // GL vertex array, made on first use; needs a current GL context.
  unsigned GlVertexArray();

 private:
  std::string name_;
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  Bounds bounds_;
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
};

}  // namespace platform
