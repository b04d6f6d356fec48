/*
 * Checks and stores triangle data on the CPU, then uploads it to GL when GlVertexArray is first
 * called in a context. The CPU copy stays, so the buffers can be built again after a context
 * change. Cube and Quad assemble their shared meshes from faces made by AddFace.
 */
#include <algorithm>
#include "platform/render/Mesh.h"

#include <cstddef>
#include <stdexcept>

#include "platform/render/GlContext.h"

namespace platform {

Mesh::Mesh(std::string name, std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices)
    : name_(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
  if (indices_.size() % 3 != 0)
    throw std::invalid_argument("mesh '" + name_ + "': index count " + std::to_string(indices_.size()) +
                                " is not a multiple of three");
  // Each index is checked here, so drawing never makes GL read past the vertex buffer.
  for (std::uint32_t i : indices_)
    if (i >= vertices_.size())
      throw std::invalid_argument("mesh '" + name_ + "': index " + std::to_string(i) + " is past its " +
                                  std::to_string(vertices_.size()) + " vertices");
  // The smallest alpha is scaled from bytes to 0..1: a lowest value of 51 gives 0.2.
  for (const auto& v : vertices_) minVertexAlpha_ = std::min(minVertexAlpha_, static_cast<float>(v.color.a) / 255.0f);
  if (!vertices_.empty()) {
    // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
    bounds_.min = bounds_.max = vertices_[0].position;
    for (const auto& v : vertices_) {
      bounds_.min = glm::min(bounds_.min, v.position);
      bounds_.max = glm::max(bounds_.max, v.position);
    }
  }
}

Mesh::~Mesh() { ReleaseGl(); }

void Mesh::ReleaseGl() {
  // Objects of a context that is gone went with it.
  if (glGeneration_ == gl::Generation() && gl::Available()) {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
  }
  vao_ = vbo_ = ibo_ = 0;
  // Generations start at 1 and rise, so 0 matches no context.
  glGeneration_ = 0;
}

unsigned Mesh::GlVertexArray() {
  if (vao_ && glGeneration_ == gl::Generation()) return vao_;
  ReleaseGl();
  glGeneration_ = gl::Generation();
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(MeshVertex)),
               vertices_.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ibo_);
  // The vertex array records this binding, so it must be made while vao_ is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
               indices_.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  auto at = [](std::size_t off) { return reinterpret_cast<const void*>(off); };
  glEnableVertexAttribArray(0);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, which is why
  // vbo_ is bound first.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, occlusion)));
  // Unbinding protects the array from later index buffer bindings; the caller binds the returned
  // name before drawing.
  glBindVertexArray(0);
  return vao_;
}

namespace {

// Four corners of a face with outward normal n; u x v = n, wound to face outward
// viewers in the left-handed world (see Mesh.h).
void AddFace(std::vector<MeshVertex>& v, std::vector<std::uint32_t>& idx, Vec3 n, Vec3 u, Vec3 vv,
             float depth) {
  // Taken before the corners are added, so the second face of a cube starts at 4 and its indices
  // become 4, 6, 5, 4, 7, 6.
  const auto base = static_cast<std::uint32_t>(v.size());
  const Vec2 st[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const Vec2& c : st) {
    MeshVertex mv;
    // For the cube's -z face the first corner (-1, -1) lands at (-0.5, 0.5, -0.5) with uv (0, 0),
    // the top left of the picture.
    mv.position = n * depth + u * (0.5f * c.x) + vv * (0.5f * c.y);
    mv.normal = n;
    // The picture's top lies toward -v (v points down on the side faces).
    mv.uv = Vec2((c.x + 1.0f) * 0.5f, (1.0f + c.y) * 0.5f);
    v.push_back(mv);
  }
  // For triangle 0, 2, 1 the edges are u + vv and u, whose cross product is -n. It points into the
  // mesh, as the winding rule asks.
  const std::uint32_t tri[6] = {0, 2, 1, 0, 3, 2};
  for (std::uint32_t t : tri) idx.push_back(base + t);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
  // Built once on the first call and kept until the program ends, so it can outlive several GL
  // contexts.
  static const std::shared_ptr<Mesh> cube = [] {
    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    // u x v = n for each face; -v is the face's up on the sides.
    AddFace(v, idx, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 0.5f);
    AddFace(v, idx, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, 0.5f);
    AddFace(v, idx, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 0.5f);
    AddFace(v, idx, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, 0.5f);
    AddFace(v, idx, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0.5f);
    AddFace(v, idx, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f);
    return std::make_shared<Mesh>("builtin:cube", std::move(v), std::move(idx));
  }();
  return cube;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  static const std::shared_ptr<Mesh> quad = [] {
    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    // Depth 0 puts the face in the plane through the origin instead of half a unit in front of it.
    AddFace(v, idx, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 0.0f);
    return std::make_shared<Mesh>("builtin:quad", std::move(v), std::move(idx));
  }();
  return quad;
}

}  // namespace platform
