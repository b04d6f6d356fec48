// Draws a mesh with a material at its object's placement; cubes that share mesh and
// material are drawn instanced.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace platform {

class MeshRenderer : public Component, public LocalBoundsSource {
 public:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  bool enabled = true;
  bool castShadows = true;

  const std::shared_ptr<Material>& GetMaterial() const { return material; }
  void SetMaterial(std::shared_ptr<Material> m) { material = std::move(m); }
  bool Enabled() const { return enabled; }
  void SetEnabled(bool e) { enabled = e; }
  // World-space box around the drawn mesh.
  Bounds WorldBounds() const;
  bool LocalMeshBounds(Bounds& out) const override;
};

}  // namespace platform
