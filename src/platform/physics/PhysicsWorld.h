// The scene's physics on Bullet: box colliders (static ones grouped per parent into
// compound objects so a spinning block is a few broadphase entries), rigid bodies
// stepped at a fixed rate, and the ray, sphere-overlap and sphere-sweep queries.
// Colliders on inactive objects, and disabled ones, are in no query and no contact.
// A rigid body's object takes the body's world pose after each step, even while its
// parent turns; moving the object yourself moves the body.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Scene;
class SceneObject;
class BoxCollider;
class Rigidbody;

// Bit per layer; the ray and sweep default skips layer 2 (ignore-ray).
using LayerMask = std::uint32_t;
constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask kDefaultRayMask = ~(1u << 2);

struct RaycastHit {
  SceneObject* object = nullptr;    // the rigid body's object, else the collider's
  BoxCollider* collider = nullptr;  // the collider hit
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Advances rigid bodies by whole fixed steps (the remainder carries over) and copies
  // their poses into their objects.
  void Step(float dt);
  // Step in its two halves, for the frame profile: the simulation, then the copy of the
  // bodies' poses into their objects.
  void Simulate(float dt);
  void WriteBackPoses();
  float fixedStep = 1.0f / 60.0f;
  int maxSubSteps = 4;
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  // Contact solver passes per step. Six (other engines' usual default, Bullet's is ten)
  // keeps a few thousand cubes thrown off at once a quarter cheaper; stacks stay stable.
  // Four cost a sixth less again but let a landing cube skid and a body slip on a
  // turning block.
  int solverIterations = 6;
  void SetGravity(const Vec3& g);
  // Debris bodies whose smallest edge is at least this long (world units) still pile up
  // on one another; smaller debris passes through all other debris. 0: debris piles like
  // any body; infinity (the default): debris never touches debris.
  float debrisPileEdge = std::numeric_limits<float>::infinity();

  // Brings collider placements up to date with the scene; queries call it themselves.
  void SyncTransforms();

  // From now on, while `parent` lives, debris passes through the colliders of its
  // children (a block coming apart: what is thrown off first no longer lands on what is
  // left of it, nor counts it as something it could meet in flight). Debris lying on them
  // wakes and falls. Queries still see them. The cost is the block's compounds', not its
  // colliders'.
  void LetDebrisThrough(SceneObject& parent);
  // Room for this many more rigid bodies, so that thousands added over a few frames (a
  // clear) do not move every record the frame their store grows.
  void ReserveBodies(std::size_t more);

  // Nearest hit; never the collider the ray starts inside; triggers included.
  // maxDistance < 0: unlimited. The ray's direction need not be unit length.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = -1.0f,
                                    LayerMask mask = kDefaultRayMask);
  // Raycast's hit object alone (null: no hit), for the many short rays that need nothing
  // else: no hit point, normal or record is made.
  SceneObject* RaycastObject(const Ray& ray, float maxDistance = -1.0f, LayerMask mask = kDefaultRayMask);
  // Every collider the sphere overlaps (touching is not enough), triggers
  // included, in the order the colliders were created.
  std::vector<BoxCollider*> OverlapSphere(const Vec3& center, float radius,
                                          LayerMask mask = kAllLayers);
  // All hits of a sphere moved along the ray, nearest first; maxDistance < 0: unlimited.
  // Colliders the sphere already overlaps at the start come first, at distance 0.
  std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance = -1.0f,
                                        LayerMask mask = kDefaultRayMask);

  // Counts for tests and benchmarks: broadphase entries, and rigid bodies taking part
  // in the simulation (registered on active objects with a collider).
  std::size_t CollisionObjectCount() const;
  std::size_t RigidbodyCount() const;
  // Bodies in the simulation that are not asleep.
  std::size_t AwakeBodyCount() const;

  struct Impl;

 private:
  // Registration and change notes come only from the colliders and bodies themselves,
  // and the scene drops everything as it goes away.
  friend class BoxCollider;
  friend class Rigidbody;
  friend class Scene;
  void Register(BoxCollider* c);
  void Unregister(BoxCollider* c);
  void MarkDirty(BoxCollider* c);
  void Register(Rigidbody* b);
  void Unregister(Rigidbody* b);
  void MarkDirty(Rigidbody* b);
  // Drops every Bullet object before the colliders.
  void ReleaseAll();
  // The Bullet side, for the physics components and benchmarks: defined in the internals
  // header, PhysicsWorldImpl.h.
  friend Impl& ImplOf(PhysicsWorld& world);

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
