#include "platform/SceneObject.h"

#include <algorithm>
#include <cassert>

#include "platform/Scene.h"

namespace platform {

Component::~Component() = default;
Scene& Component::GetScene() const { return object_->GetScene(); }
SequenceRef Component::StartSequence(Sequence seq) {
  return GetScene().GetScheduler().Start(*this, std::move(seq));
}

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  anchor_->target = this;
}

SceneObject::~SceneObject() = default;

// Only the object itself is marked: its descendants see the change by their parent's
// version when they are next read, so turning a block of thousands of cubes costs one
// write, not a visit to every cube.
void SceneObject::MarkWorldDirty() { worldDirty_ = true; }

void SceneObject::UpdateWorld() const {
  Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.0f), localScale_);
  if (parent_) {
    world_ = parent_->world_ * local;
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    lossyScale_ = parent_->lossyScale_ * localScale_;
    parentVersion_ = parent_->worldVersion_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  worldDirty_ = false;
  ++worldVersion_;
}

const Mat4& SceneObject::LocalToWorld() const {
  // Parents first: a parent recomputed since this object's matrix was made has a new version.
  if (parent_) {
    parent_->LocalToWorld();
    if (parent_->worldVersion_ != parentVersion_) worldDirty_ = true;
  }
  if (worldDirty_) UpdateWorld();
  return world_;
}

Vec3 SceneObject::Position() const { return Vec3(LocalToWorld()[3]); }
Quat SceneObject::Rotation() const {
  LocalToWorld();
  return worldRotation_;
}
Vec3 SceneObject::LossyScale() const {
  LocalToWorld();
  return lossyScale_;
}

void SceneObject::NotifyOwnTransform() {
  MarkWorldDirty();
  for (Component* c : transformListeners_)
    if (!c->IsDestroyed()) c->OnOwnTransformChanged();
}

void SceneObject::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  NotifyOwnTransform();
}
void SceneObject::SetLocalRotation(const Quat& q) {
  localRotation_ = q;
  NotifyOwnTransform();
}
void SceneObject::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  NotifyOwnTransform();
}
void SceneObject::SetLocalPose(const Vec3& p, const Quat& q, const Vec3& s) {
  localPosition_ = p;
  localRotation_ = q;
  localScale_ = s;
  NotifyOwnTransform();
}

void SceneObject::SetLocalPlacementFromBody(const Vec3& p, const Quat& q) {
  localPosition_ = p;
  localRotation_ = q;
  MarkWorldDirty();
}

void SceneObject::SetPosition(const Vec3& world) {
  if (parent_) {
    localPosition_ = Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(world, 1.0f));
  } else {
    localPosition_ = world;
  }
  NotifyOwnTransform();
}

void SceneObject::SetRotation(const Quat& world) {
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : world;
  NotifyOwnTransform();
}

void SceneObject::SetPositionAndRotation(const Vec3& world, const Quat& rot) {
  if (parent_) {
    localPosition_ = Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(world, 1.0f));
    localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * rot);
  } else {
    localPosition_ = world;
    localRotation_ = rot;
  }
  NotifyOwnTransform();
}

void SceneObject::RotateLocal(const Vec3& eulerDegrees) {
  SetLocalRotation(glm::normalize(localRotation_ * math::Euler(eulerDegrees)));
}

// siblingIndex_ is where the object was put, or was last found: children only leave or
// are appended, so its place now is at most that, less one per earlier sibling that left.
// Looking back from there costs nothing for the last child (the clear and the trash box
// take children from the back) and little for a dug cube; the followers of a child that
// leaves are not renumbered (that visited each of thousands of cubes at every dig).
std::size_t SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& v = parent_->children_;
  std::size_t i = std::min(siblingIndex_, v.size() - 1);
  while (v[i] != this) {
    assert(i > 0);
    --i;
  }
  siblingIndex_ = i;
  return i;
}

void SceneObject::DetachFromParent() {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(SiblingIndex()));
  parent_ = nullptr;
}

bool SceneObject::IsAncestorOf(const SceneObject* o) const {
  for (const SceneObject* p = o ? o->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || parent == this || (parent && IsAncestorOf(parent))) return;
  if (parent && parent->IsDestroyed()) return;
  const Vec3 wp = Position();
  const Quat wr = Rotation();
  const Vec3 ws = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) {
    siblingIndex_ = parent_->children_.size();
    parent_->children_.push_back(this);
  }
  if (keepWorld) {
    if (parent_) {
      localPosition_ = Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(wp, 1.0f));
      localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * wr);
      const Vec3 ps = parent_->LossyScale();
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                         ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  MarkWorldDirty();  // its children follow by its version
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
  for (auto& c : components_)
    if (!c->IsDestroyed()) {
      c->OnHierarchyChanged();
      if (keepWorld) c->OnOwnTransformChanged();
    }
}

SceneObject* SceneObject::Find(const std::string& path) const {
  const auto slash = path.find('/');
  if (slash != std::string::npos) {
    const std::string head = path.substr(0, slash);
    for (auto* c : children_)
      if (!c->destroyed_ && c->name_ == head)
        if (auto* r = c->Find(path.substr(slash + 1))) return r;
    return nullptr;
  }
  for (auto* c : children_) {
    if (!c->destroyed_ && c->name_ == path) return c;
    if (auto* r = c->Find(path)) return r;
  }
  return nullptr;
}

void SceneObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) {
    // Children may still differ (a re-parent), so only stop when nothing can change.
    bool anyDiffers = false;
    for (auto* c : children_)
      if (c->activeInHierarchy_ != (now && c->activeSelf_)) anyDiffers = true;
    if (!anyDiffers) return;
  }
  const bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed)
    for (auto& c : components_)
      if (!c->IsDestroyed()) c->OnActiveChanged(now);
  for (auto* c : children_) c->RefreshActiveInHierarchy(now);
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, bool tick, bool late, bool first,
                                  bool ownTransform) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->anchor_->target = raw;
  components_.push_back(std::move(c));
  if (ownTransform) transformListeners_.push_back(raw);
  scene_->RegisterComponent(raw, tick, late, first);
}

}  // namespace platform
