// Owns every SceneObject, runs the frame (hooks, sequences, deferred frees) and holds
// the per-scene services: scheduler, physics world, random numbers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"

namespace platform {

class SceneObject;
class Component;
class PhysicsWorld;
class Camera;

// One frame's phases, in order. Sequences and hooks may ask which one is running.
enum class FramePhase { Idle, Input, Physics, FirstFrame, Tick, Sequences, LateTick, Draw, EndOfFrame, Free };

class Scene {
 public:
  // The app services are the driver's (window or headless); a scene without them keeps
  // its own, which is what unit tests use.
  explicit Scene(AppServices* app = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
  // Reads as destroyed at once (with its subtree and components); freed at frame end.
  void Destroy(SceneObject* obj);
  void Destroy(Component* c);
  // Every live object in creation order (roots and children alike).
  const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
  std::vector<SceneObject*> Roots() const;
  SceneObject* FindByName(const std::string& name) const;  // first in creation order
  // Object path "root/child/grandchild" from a top-level object.
  SceneObject* FindByPath(const std::string& path) const;

  template <class T>
  T* FindFirstActive() const;
  template <class T>
  T* FindFirst() const;  // active or not
  // The first active camera marked main.
  Camera* MainCamera() const;

  // --- time ---
  float DeltaTime() const { return deltaTime_; }
  double Time() const { return time_; }
  std::uint64_t FrameCount() const { return frame_; }
  FramePhase Phase() const { return phase_; }
  // 0 means unlimited; the driver's limiter reads it.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }

  // --- frame ---
  // Runs one frame with frame time dt. The hooks are what the driver plugs in for the
  // phases the core does not own (input polling, drawing).
  struct FrameHooks {
    std::function<void()> pollInput;
    std::function<void()> draw;
  };
  void RunFrame(float dt, const FrameHooks& hooks = {});
  // Wall seconds of each phase of the last frame, while measuring is on (the frame
  // profile); first-frame hooks count with the ticks, the deferred frees with the end.
  struct PhaseTimes {
    double input = 0, physics = 0, poses = 0, ticks = 0, sequences = 0, lateTicks = 0, draw = 0, endOfFrame = 0;
  };
  void SetMeasurePhases(bool on) { measurePhases_ = on; }
  const PhaseTimes& LastPhaseTimes() const { return phaseTimes_; }
  // Runs the creation hooks of components added since the last call, in the order
  // they were added (templates and scene loading call it once their tree is built).
  void RunPendingCreateHooks();
  // While a batch is open, AddComponent defers OnCreate until RunPendingCreateHooks.
  void BeginCreateBatch() { ++createBatchDepth_; }
  void EndCreateBatch();

  // The scene the game runs in: the newest one alive (managers' Instance accessors
  // search it). A scene makes itself current when created.
  static Scene* Current() { return current_; }
  static void SetCurrent(Scene* s) { current_ = s; }

  Scheduler& GetScheduler() { return *scheduler_; }
  PhysicsWorld& Physics() { return *physics_; }
  Random& Rng() { return rng_; }
  AppServices& App() { return *app_; }
  Input& GetInput() { return input_; }
  void Seed(std::uint64_t seed) {
    seed_ = seed;
    rng_.Seed(seed);
  }
  // The last seed given, so other generators (sound's) can derive theirs from the run's.
  std::uint64_t SeedValue() const { return seed_; }

  // State of one kind kept per scene for parts the scene does not know of (a component
  // kind's list, the UI's canvases, a manager's cached instance): made on first use and
  // destroyed with the scene, after its objects. FindState does not make it.
  template <class T>
  T& State();
  template <class T>
  T* FindState() const;

 private:
  friend class SceneObject;
  void RegisterComponent(Component* c, bool tick, bool late, bool first);
  void DestroyRecursive(SceneObject* o);
  void DestroyComponentNow(Component* c);
  void FreeDestroyed();
  void CompactLists();

  struct StateHolder {
    virtual ~StateHolder() = default;
  };
  template <class T>
  struct StateOf final : StateHolder {
    T value{};
  };
  // Each kind's index into states_, handed out on its first use in any scene.
  static std::size_t NextStateSlot();
  template <class T>
  static std::size_t StateSlot() {
    static const std::size_t slot = NextStateSlot();
    return slot;
  }
  // Declared before the objects so it outlives them: their destructors leave its lists.
  std::vector<std::unique_ptr<StateHolder>> states_;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> pendingFree_;
  std::vector<Component*> pendingComponentFree_;
  std::vector<Component*> tickers_, lateTickers_, firstFrame_, pendingCreate_;
  bool listsDirty_ = false;
  int createBatchDepth_ = 0;

  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<PhysicsWorld> physics_;
  Random rng_;
  std::uint64_t seed_ = 0x5eedULL;
  Input input_;
  AppServices ownApp_;
  AppServices* app_;
  float deltaTime_ = 0.0f;
  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  FramePhase phase_ = FramePhase::Idle;
  int targetFrameRate_ = 0;
  bool measurePhases_ = false;
  PhaseTimes phaseTimes_;
  static inline Scene* current_ = nullptr;
};

}  // namespace platform

#include "platform/SceneObject.h"

namespace platform {

template <class T>
T* Scene::FindFirstActive() const {
  for (auto& o : objects_)
    if (!o->IsDestroyed() && o->ActiveInHierarchy())
      if (auto* c = o->template GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T& Scene::State() {
  const std::size_t slot = StateSlot<T>();
  if (slot >= states_.size()) states_.resize(slot + 1);
  if (!states_[slot]) states_[slot] = std::make_unique<StateOf<T>>();
  return static_cast<StateOf<T>*>(states_[slot].get())->value;
}

template <class T>
T* Scene::FindState() const {
  const std::size_t slot = StateSlot<T>();
  if (slot >= states_.size() || !states_[slot]) return nullptr;
  return &static_cast<StateOf<T>*>(states_[slot].get())->value;
}

template <class T>
T* Scene::FindFirst() const {
  for (auto& o : objects_)
    if (!o->IsDestroyed())
      if (auto* c = o->template GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace platform
