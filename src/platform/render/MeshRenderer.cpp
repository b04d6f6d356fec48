/*
 * Takes a renderer's bounds from its mesh and keeps the renderer in its scene's list from creation
 * until destruction.
 */
#include "platform/render/MeshRenderer.h"


#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

Bounds MeshRenderer::WorldBounds() const {
  // Without a mesh the box has zero size at the object's position.
  if (!mesh) return Bounds::FromCenterSize(Object().Position(), Vec3(0.0f));
  return mesh->LocalBounds().Transformed(Object().LocalToWorld());
}

bool MeshRenderer::LocalMeshBounds(Bounds& out) const {
  if (!mesh || mesh->Vertices().empty()) return false;
  out = mesh->LocalBounds();
  return true;
}

void MeshRenderer::OnCreate() { listed_.Join(GetScene(), this); }

void MeshRenderer::OnDestroyed() { listed_.Leave(); }

}  // namespace platform
