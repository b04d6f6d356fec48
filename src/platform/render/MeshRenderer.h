// Draws a mesh with a material at its object's placement; cubes that share mesh and
// material are drawn instanced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/SceneList.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace platform {

class Scene;
class FieldReader;

class MeshRenderer : public Component, public LocalBoundsSource {
 public:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  bool enabled = true;
  bool castShadows = true;
  // Covered on every side by opaque neighbours (an inner cube of a block), so it cannot be
  // seen: every pass skips it, the shadow map included. Whoever knows the neighbours keeps it.
  bool enclosed = false;
  // Faces of a box-shaped mesh (the cube), in its own axes, that touch an opaque
  // neighbour: bit 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z. Their triangles are dropped when
  // the frame is drawn (the shadow map keeps them); the faces are told by their normals.
  // Kept by whoever knows the neighbours, like `enclosed`.
  std::uint8_t coveredFaces = 0;
  // Per-object colour multiplier on top of the material's; does not split batches.
  Vec4 tint{1.0f};

  const std::shared_ptr<Material>& GetMaterial() const { return material; }
  void SetMaterial(std::shared_ptr<Material> m) { material = std::move(m); }
  bool Enabled() const { return enabled; }
  void SetEnabled(bool e) { enabled = e; }
  // World-space box around the drawn mesh.
  Bounds WorldBounds() const;
  bool LocalMeshBounds(Bounds& out) const override;

  // Content fields: mesh, material, enabled, castShadows, tint.
  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;
  // Every created, not yet destroyed renderer of a scene (what the renderer walks).
  static const std::vector<MeshRenderer*>& AllIn(const Scene& scene) { return SceneList<MeshRenderer>::In(scene); }

 private:
  SceneList<MeshRenderer> listed_;
};

}  // namespace platform
