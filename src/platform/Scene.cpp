/*
 * Keeps a scene's objects in creation order and drives them, the physics world and the scheduled
 * sequences through one fixed order of phases per frame. Components that want a hook sit in plain
 * pointer lists, which the phases walk by index because a hook may add entries. Destruction takes
 * effect at once for references, sequences and hooks, but the memory and the list entries stay
 * until the Free phase of RunFrame. The loops over those lists therefore test the destroyed flag
 * before they call a hook.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <chrono>

#include "platform/render/Camera.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/SceneObject.h"

namespace platform {

Scene::Scene(AppServices* app)
    : scheduler_(std::make_unique<Scheduler>(*this)), app_(app ? app : &ownApp_) {
  physics_ = std::make_unique<PhysicsWorld>(*this);
  // The newest scene becomes current even while an older one lives; the check in the destructor
  // keeps the older one's end from clearing it.
  current_ = this;
}

// The counter is shared by all scenes and never restarts, so a slot number is not handed out again
// when a new scene is made.
std::size_t Scene::NextStateSlot() {
  static std::size_t next = 0;
  return next++;
}

Scene::~Scene() {
  if (current_ == this) current_ = nullptr;
  // Sequences first: their frames may hold references into the scene.
  scheduler_->DestroyAll();
  // Anchors are cleared in a later pass, so these hooks can still follow references to other live
  // objects of the scene.
  for (auto& o : objects_)
    if (!o->destroyed_) {
      for (auto& c : o->components_) {
        if (!c->destroyed_) {
          c->destroyed_ = true;
          c->OnDestroyed();
        }
      }
    }
  // References may outlive the scene (a manager's cached instance, a test's handle):
  // they must read as absent, never point into freed memory.
  for (auto& o : objects_) {
    o->anchor_->target = nullptr;
    for (auto& c : o->components_) c->anchor_->target = nullptr;
  }
  // The world itself is freed after the objects, so it still exists while their destructors run.
  physics_->ReleaseAll();
  objects_.clear();
  physics_.reset();
}

SceneObject* Scene::CreateObject(const std::string& name, SceneObject* parent) {
  auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, name));
  SceneObject* raw = obj.get();
  // Must equal the object's position in objects_; FreeDestroyed renumbers it when it closes gaps.
  raw->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  if (parent && !parent->IsDestroyed()) raw->SetParent(parent, false);
  return raw;
}

void Scene::RegisterComponent(Component* c, bool tick, bool late, bool first) {
  if (tick) tickers_.push_back(c);
  if (late) lateTickers_.push_back(c);
  if (first) {
    firstFrame_.push_back(c);
  } else {
    // With no first-frame hook to wait for, the component may tick as soon as a tick phase reaches
    // it.
    c->firstFrameDone_ = true;
  }
  if (createBatchDepth_ > 0) {
    pendingCreate_.push_back(c);
  } else {
    c->createdHookRun_ = true;
    c->OnCreate();
  }
}

// Batches nest: at depth 2 the first call only lowers the depth to 1, and the second runs the
// held-back hooks.
void Scene::EndCreateBatch() {
  if (--createBatchDepth_ == 0) RunPendingCreateHooks();
}

void Scene::RunPendingCreateHooks() {
  // Hooks may add components (which join the end of the list) or destroy others.
  for (std::size_t i = 0; i < pendingCreate_.size(); ++i) {
    Component* c = pendingCreate_[i];
    if (c->destroyed_ || c->createdHookRun_) continue;
    // Set before the call, because a hook that opens and closes a batch re-enters this function.
    // The inner run then skips this component, and its clear() also ends the outer loop.
    c->createdHookRun_ = true;
    c->OnCreate();
  }
  pendingCreate_.clear();
}

std::vector<SceneObject*> Scene::Roots() const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->parent_) out.push_back(o.get());
  return out;
}

SceneObject* Scene::FindByName(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name_ == name) return o.get();
  return nullptr;
}

// For "A/B/C" the roots named "A" are searched for "B/C". When one lacks it, the next root of that
// name is tried.
SceneObject* Scene::FindByPath(const std::string& path) const {
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (auto& o : objects_) {
    if (o->destroyed_ || o->parent_ || o->name_ != head) continue;
    if (slash == std::string::npos) return o.get();
    if (auto* r = o->Find(path.substr(slash + 1))) return r;
  }
  return nullptr;
}

Camera* Scene::MainCamera() const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->ActiveInHierarchy())
      if (auto* c = o->GetComponent<Camera>(); c && c->IsMain()) return c;
  return nullptr;
}

void Scene::Destroy(SceneObject* obj) {
  if (!obj || obj->destroyed_) return;
  // Only the top object is detached; its descendants stay linked because the recursion walks those
  // links.
  obj->DetachFromParent();
  DestroyRecursive(obj);
  listsDirty_ = true;
}

void Scene::DestroyRecursive(SceneObject* o) {
  o->destroyed_ = true;
  o->anchor_->target = nullptr;
  for (auto* c : o->children_) DestroyRecursive(c);
  for (auto& c : o->components_) DestroyComponentNow(c.get());
  pendingFree_.push_back(o);
}

void Scene::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  DestroyComponentNow(c);
  pendingComponentFree_.push_back(c);
  listsDirty_ = true;
}

void Scene::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  c->destroyed_ = true;
  c->anchor_->target = nullptr;
  // Sequences are cancelled before the hook runs, and the flag set above makes a repeated Destroy
  // from within the hook return early.
  scheduler_->CancelOwnedBy(c);
  c->OnDestroyed();
}

void Scene::CompactLists() {
  auto gone = [](Component* c) { return c->destroyed_; };
  for (auto* list : {&tickers_, &lateTickers_, &firstFrame_, &pendingCreate_})
    list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
}

void Scene::FreeDestroyed() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  // Must precede the freeing below, since it reads the flag through the raw pointers.
  CompactLists();
  for (Component* c : pendingComponentFree_) {
    if (c->object_->destroyed_) continue;  // freed with its object below
    auto& l = c->object_->transformListeners_;
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
    auto& v = c->object_->components_;
    v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
  }
  pendingComponentFree_.clear();
  if (pendingFree_.empty()) return;
  for (SceneObject* o : pendingFree_) o->children_.clear();
  pendingFree_.clear();
  // Keep creation order: stable compaction of the owner list.
  std::size_t w = 0;
  // With A, destroyed X and B, A stays at 0, X is freed, B moves to 1 and the list shrinks to 2.
  for (std::size_t r = 0; r < objects_.size(); ++r) {
    if (objects_[r]->destroyed_) {
      objects_[r].reset();
    } else {
      if (w != r) objects_[w] = std::move(objects_[r]);
      objects_[w]->sceneIndex_ = w;
      ++w;
    }
  }
  objects_.resize(w);
}

void Scene::RunFrame(float dt, const FrameHooks& hooks) {
  ++frame_;
  deltaTime_ = dt;
  time_ += dt;
  // The clock is read only while measuring: a frame that is not profiled pays nothing.
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark;
  if (measurePhases_) mark = Clock::now();
  // Each lap runs from the previous one, so first-frame hooks count towards ticks, and freeing
  // towards endOfFrame.
  const auto lap = [&](double& into) {
    if (!measurePhases_) return;
    const Clock::time_point now = Clock::now();
    into = std::chrono::duration<double>(now - mark).count();
    mark = now;
  };

  phase_ = FramePhase::Input;
  if (hooks.pollInput) hooks.pollInput();
  lap(phaseTimes_.input);

  phase_ = FramePhase::Physics;
  physics_->Simulate(dt);
  lap(phaseTimes_.physics);
  physics_->WriteBackPoses();
  lap(phaseTimes_.poses);

  phase_ = FramePhase::FirstFrame;
  // Components whose object is inactive wait until it becomes active.
  for (std::size_t i = 0; i < firstFrame_.size(); ++i) {
    Component* c = firstFrame_[i];
    if (c->destroyed_ || c->firstFrameDone_ || !c->object_->activeInHierarchy_) continue;
    c->firstFrameDone_ = true;
    c->OnFirstFrame();
  }
  firstFrame_.erase(std::remove_if(firstFrame_.begin(), firstFrame_.end(),
                                   [](Component* c) { return c->firstFrameDone_ || c->destroyed_; }),
                    firstFrame_.end());

  phase_ = FramePhase::Tick;
  // Components added during this phase tick from the next frame on.
  const std::size_t tickCount = tickers_.size();
  for (std::size_t i = 0; i < tickCount; ++i) {
    Component* c = tickers_[i];
    if (c->destroyed_ || !c->object_->activeInHierarchy_) continue;
    if (!c->firstFrameDone_) continue;  // waits for its first-frame hook
    c->Tick();
  }
  lap(phaseTimes_.ticks);

  phase_ = FramePhase::Sequences;
  scheduler_->ResumeDue(FramePhase::Sequences);
  lap(phaseTimes_.sequences);

  phase_ = FramePhase::LateTick;
  // Counted after the tick and sequence phases, so a component added there without a first-frame
  // hook gets its late tick this frame.
  const std::size_t lateCount = lateTickers_.size();
  for (std::size_t i = 0; i < lateCount; ++i) {
    Component* c = lateTickers_[i];
    if (c->destroyed_ || !c->object_->activeInHierarchy_) continue;
    if (!c->firstFrameDone_) continue;  // added or woken this frame: not before its first-frame hook
    c->LateTick();
  }
  lap(phaseTimes_.lateTicks);

  phase_ = FramePhase::Draw;
  if (hooks.draw) hooks.draw();
  lap(phaseTimes_.draw);

  phase_ = FramePhase::EndOfFrame;
  scheduler_->ResumeDue(FramePhase::EndOfFrame);

  phase_ = FramePhase::Free;
  FreeDestroyed();
  lap(phaseTimes_.endOfFrame);
  phase_ = FramePhase::Idle;
}

}  // namespace platform
