#include "platform/render/MeshRenderer.h"

#include <unordered_map>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {
std::unordered_map<const Scene*, std::vector<MeshRenderer*>>& Lists() {
  static std::unordered_map<const Scene*, std::vector<MeshRenderer*>> lists;
  return lists;
}
}  // namespace

Bounds MeshRenderer::WorldBounds() const {
  if (!mesh) return Bounds::FromCenterSize(Object().Position(), Vec3(0.0f));
  return mesh->LocalBounds().Transformed(Object().LocalToWorld());
}

bool MeshRenderer::LocalMeshBounds(Bounds& out) const {
  if (!mesh || mesh->Vertices().empty()) return false;
  out = mesh->LocalBounds();
  return true;
}

void MeshRenderer::OnCreate() {
  if (listedIn_) return;
  listedIn_ = &GetScene();
  auto& list = Lists()[listedIn_];
  listIndex_ = list.size();
  list.push_back(this);
}

void MeshRenderer::OnDestroyed() {
  if (!listedIn_) return;
  auto it = Lists().find(listedIn_);
  if (it != Lists().end()) {
    auto& list = it->second;
    // Swap the last one into the gap so removal stays cheap when a stage is torn down.
    MeshRenderer* last = list.back();
    list[listIndex_] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
    if (list.empty()) Lists().erase(it);
  }
  listedIn_ = nullptr;
}

const std::vector<MeshRenderer*>& MeshRenderer::AllIn(const Scene& scene) {
  static const std::vector<MeshRenderer*> none;
  auto it = Lists().find(&scene);
  return it == Lists().end() ? none : it->second;
}

}  // namespace platform
