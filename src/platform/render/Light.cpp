#include "platform/render/Light.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {
std::unordered_map<const Scene*, std::vector<Light*>>& Lists() {
  static std::unordered_map<const Scene*, std::vector<Light*>> lists;
  return lists;
}
}  // namespace

Vec3 Light::Direction() const { return Object().Forward(); }

Vec3 Light::Radiance() const { return Vec3(color.ToVec4()) * intensity; }

void Light::OnCreate() {
  if (listedIn_) return;
  listedIn_ = &GetScene();
  Lists()[listedIn_].push_back(this);
}

void Light::OnDestroyed() {
  if (!listedIn_) return;
  auto it = Lists().find(listedIn_);
  if (it != Lists().end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (v.empty()) Lists().erase(it);
  }
  listedIn_ = nullptr;
}

const std::vector<Light*>& Light::AllIn(const Scene& scene) {
  static const std::vector<Light*> none;
  auto it = Lists().find(&scene);
  return it == Lists().end() ? none : it->second;
}

}  // namespace platform
