#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include <LinearMath/btTransformUtil.h>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BoxCompoundAlgorithm.h"
#include "platform/physics/DebrisContact.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

namespace {

using Impl = PhysicsWorld::Impl;

// Below this a box degenerates in Bullet's convex tests; shrinking cubes get here.
constexpr float kMinHalfExtent = 1e-4f;
constexpr float kStaticFriction = 0.5f;
constexpr float kStaticRestitution = 0.5f;
constexpr float kBodyFriction = 0.5f;
constexpr float kBodyRestitution = 0.3f;
constexpr float kMinMass = 1e-3f;
constexpr float kMinInertiaHalf = 0.01f;
// Below this half-size a body is swept only when it moves more than this per step
// (3 m/s at 60 Hz): a shrinking cube would otherwise be swept on every slow drift, and
// nothing in a stage is thin enough for it to pass through at that speed.
constexpr float kMinCcdHalf = 0.05f;
// A compound moving further than this between steps is teleported, not swept.
constexpr float kTeleportDistance = 1.0f;
constexpr float kTeleportAngle = 0.5f;  // radians
// Broadphase group of debris large enough to pile up (a bit Bullet leaves free).
constexpr int kPilingDebris = 1 << 6;
// Flying debris (see FlyDebris). Bounce and friction as Bullet combines a body's with
// the ground's (product of the two); slower landings than this do not bounce.
constexpr btScalar kFlightRestitution = kBodyRestitution * kStaticRestitution;
constexpr btScalar kFlightFriction = kBodyFriction * kStaticFriction;
constexpr btScalar kFlightBounceSpeed = 0.5f;
// Spin kept per landing, and the share of the way to lying flat turned per step on the floor.
constexpr btScalar kFlightLandingSpin = 0.7f;
constexpr btScalar kFlightFlatten = 0.2f;
// Seconds lying still before it sleeps (Bullet waits two).
constexpr btScalar kFlightSleep = 0.5f;
// Room kept between flying debris and anything it could meet.
constexpr btScalar kFlightClearance = 0.25f;
// A floor is a static box at least this many times wider, both ways, than it is high.
constexpr btScalar kFloorFlatness = 10.0f;
// Queries longer than this are cut to the world's bounds.
constexpr float kLongQuery = 1000.0f;

Vec3 Abs(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Statics pair with bodies only; triggers pair with nothing (they only answer queries).
void FilterFor(bool trigger, int& group, int& mask) {
  if (trigger) {
    group = btBroadphaseProxy::SensorTrigger;
    mask = 0;
  } else {
    group = btBroadphaseProxy::StaticFilter;
    mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  }
}

void SetTriggerFlag(btCollisionObject& o, bool trigger) {
  int f = o.getCollisionFlags();
  if (trigger)
    f |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  else
    f &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(f);
}

// Layer masks replace Bullet's group filter for pairs too, except that a body never
// touches the compound of its own object's children.
struct PairFilter : btOverlapFilterCallback {
  explicit PairFilter(const Impl& i) : impl(i) {}
  const Impl& impl;

  bool OwnChildren(const btCollisionObject* body, const btCollisionObject* chunk) const {
    if (body->getUserIndex2() != Impl::kBodyTag || chunk->getUserIndex2() != Impl::kChunkTag)
      return false;
    const int slot = body->getUserIndex();
    if (slot < 0 || !impl.colliders[slot].collider) return false;
    const auto* c = static_cast<const Impl::Chunk*>(chunk->getUserPointer());
    return c->group->Parent() == &impl.colliders[slot].collider->Object();
  }

  static bool DebrisThrough(const btBroadphaseProxy* body, const btBroadphaseProxy* other) {
    return (body->m_collisionFilterGroup & (btBroadphaseProxy::DebrisFilter | kPilingDebris)) &&
           Impl::LetsDebrisThrough(static_cast<const btCollisionObject*>(other->m_clientObject));
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    if (DebrisThrough(p0, p1) || DebrisThrough(p1, p0)) return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return !OwnChildren(a, b) && !OwnChildren(b, a);
  }
};

// A ray o + d * f in some frame, with the inverse of its direction for the bounds tests
// of a tree walk (0 on an axis it does not move along).
struct RaySeg {
  RaySeg(const btVector3& origin, const btVector3& direction) : o(origin), d(direction) {
    for (int i = 0; i < 3; ++i) inv[i] = d[i] != 0 ? 1 / d[i] : 0;
  }
  btVector3 o, d, inv{0, 0, 0};
};

// Where a ray (f in [0, maxFraction]) enters an axis-aligned box grown by `pad` on every
// side: false if it misses it. A ray inside the box enters at 0.
SIMD_FORCE_INLINE bool RayEntersAabb(const RaySeg& r, const btVector3& mn, const btVector3& mx, btScalar pad,
                                     btScalar maxFraction, btScalar& enter) {
  btScalar lo = 0, hi = maxFraction;
  for (int i = 0; i < 3; ++i) {
    const btScalar a = mn[i] - pad, b = mx[i] + pad;
    if (r.d[i] == 0) {
      if (r.o[i] < a || r.o[i] > b) return false;
      continue;
    }
    btScalar t0 = (a - r.o[i]) * r.inv[i], t1 = (b - r.o[i]) * r.inv[i];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  enter = lo;
  return true;
}

// A ray against a box of half extents `h` in the box's own frame (the slab test): the
// fraction where it comes in and the face it comes through (axis; the normal points
// against the ray). Faces belong to the box, so a ray along the seam of two boxes meets
// both, and one starting on a face and heading in meets it at 0. A ray starting inside
// the box, or on its face heading out, never meets it.
bool RayEntersBox(const btVector3& o, const btVector3& d, const btVector3& h, btScalar maxFraction, btScalar& enter,
                  int& axis) {
  btScalar lo = -BT_LARGE_FLOAT, hi = BT_LARGE_FLOAT;
  axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const btScalar inv = 1 / d[i];
    btScalar t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > lo) {
      lo = t0;
      axis = i;
    }
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  if (axis < 0 || lo < 0 || lo > maxFraction) return false;
  enter = lo;
  return true;
}

// Compound children's bounds are exact; the ray's and the child's frames round apart by
// an ulp or so, and the walk must not drop a box its own test would meet at an edge.
constexpr btScalar kChildBoundsPad = 1e-4f;

// The nearest box a ray meets, walking Bullet's trees (the broadphase's, each compound's
// own) nearest first and skipping what lies beyond the best hit so far. Equal hits go to
// the collider created first, whatever the trees' shapes.
struct RayWalk {
  RayWalk(const Impl& i, std::vector<Impl::RayEntry>& s, LayerMask m, const btVector3& f, const btVector3& t)
      : impl(i), mask(m), from(f), delta(t - f), stack(s) {}
  const Impl& impl;
  LayerMask mask;
  btVector3 from, delta;
  btScalar best = 1;
  int slot = -1;
  std::uint64_t serial = 0;
  btVector3 normal{0, 0, 0};
  using Entry = Impl::RayEntry;
  std::vector<Entry>& stack;

  // Offers a box to the walk: its pose `t` in the frame of the ray `o + d * f`, and that
  // frame's world axes.
  void Box(int s, const btTransform& t, const btVector3& o, const btVector3& d, const btMatrix3x3& frame) {
    const Impl::ColliderRec& r = impl.colliders[s];
    btScalar enter;
    int axis;
    const btVector3 lo = t.invXform(o), ld = d * t.getBasis();
    if (!RayEntersBox(lo, ld, r.half, best, enter, axis)) return;
    if (enter == best && slot >= 0 && r.serial > serial) return;
    if (!impl.LayerAllowed(s, mask)) return;
    best = enter;
    slot = s;
    serial = r.serial;
    btVector3 n(0, 0, 0);
    n[axis] = ld[axis] > 0 ? -1 : 1;
    normal = frame * (t.getBasis() * n);
  }

  // Walks one tree with a ray in the tree's frame, leaves to `leaf`.
  template <class Leaf>
  void Walk(const btDbvtNode* root, const RaySeg& ray, btScalar pad, Leaf&& leaf) {
    if (!root) return;
    const std::size_t base = stack.size();
    btScalar enter;
    if (!RayEntersAabb(ray, root->volume.Mins(), root->volume.Maxs(), pad, best, enter)) return;
    stack.push_back({root, enter});
    while (stack.size() > base) {
      const Entry e = stack.back();
      stack.pop_back();
      if (e.enter > best) continue;
      if (e.node->isleaf()) {
        leaf(e.node);
        continue;
      }
      Entry kids[2];
      int n = 0;
      for (const btDbvtNode* c : e.node->childs)
        if (RayEntersAabb(ray, c->volume.Mins(), c->volume.Maxs(), pad, best, enter)) kids[n++] = {c, enter};
      if (n == 2 && kids[0].enter < kids[1].enter) std::swap(kids[0], kids[1]);
      for (int k = 0; k < n; ++k) stack.push_back(kids[k]);  // the nearer comes off first
    }
  }

  void Object(const btCollisionObject* o) {
    if (!impl.ObjectAllowed(o, mask)) return;
    const btTransform& t = o->getWorldTransform();
    switch (o->getUserIndex2()) {
      case Impl::kSingleTag:
      case Impl::kBodyTag: Box(o->getUserIndex(), t, from, delta, btMatrix3x3::getIdentity()); break;
      case Impl::kChunkTag: {
        const auto* c = static_cast<const Impl::Chunk*>(o->getUserPointer());
        const btCompoundShape& shape = c->shape;
        const btVector3 lo = t.invXform(from), ld = delta * t.getBasis();
        auto child = [&](int i) {
          const int s = shape.getChildShape(i)->getUserIndex();
          if (s >= 0) Box(s, shape.getChildTransform(i), lo, ld, t.getBasis());
        };
        if (const btDbvt* tree = shape.getDynamicAabbTree()) {
          Walk(tree->m_root, RaySeg(lo, ld), kChildBoundsPad, [&](const btDbvtNode* leaf) { child(leaf->dataAsInt); });
        } else {
          for (int i = 0; i < shape.getNumChildShapes(); ++i) child(i);
        }
        break;
      }
      default: break;
    }
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  struct Hit {
    int slot;
    float fraction;
    btVector3 point;
    btVector3 normal;
  };
  SweepCallback(Impl& i, LayerMask m) : impl(i), mask(m) {}
  Impl& impl;
  LayerMask mask;
  std::vector<Hit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl.ObjectAllowed(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
  }

  // Records every hit and leaves m_closestHitFraction alone, so the sweep goes on.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const int s = impl.SlotOfObject(r.m_hitCollisionObject, child);
    if (s < 0 || !impl.LayerAllowed(s, mask)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    auto& rec = impl.colliders[s];
    if (rec.seen != impl.queryStamp) {
      rec.seen = impl.queryStamp;
      hits.push_back({s, static_cast<float>(r.m_hitFraction), r.m_hitPointLocal, n});
    } else {
      for (auto& h : hits)
        if (h.slot == s && r.m_hitFraction < h.fraction) h = {s, static_cast<float>(r.m_hitFraction), r.m_hitPointLocal, n};
    }
    return m_closestHitFraction;
  }
};

bool UnitDirection(const Vec3& d, btVector3& out) {
  if (!math::IsFinite(d)) return false;
  const float len = glm::length(d);
  if (!(len > 1e-12f)) return false;
  out = ToBt(d / len);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Impl: construction and registration

Impl::Impl(PhysicsWorld& o) : owner(o) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  // Cubes on a block's compounds cost what they touch (see BoxCompoundAlgorithm.h).
  UseBoxCompoundAlgorithm(*dispatcher);
  broadphase = std::make_unique<btDbvtBroadphase>();
  // A moved compound would otherwise look for new pairs at once, against every other
  // compound of its block; the step finds them anyway.
  broadphase->m_deferedcollide = true;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                    config.get());
  world->setGravity(ToBt(owner.gravity));
  // Statics sleep and we refresh what moved ourselves; otherwise every step touches all.
  world->setForceUpdateAllAabbs(false);
  world->getSolverInfo().m_numIterations = owner.solverIterations;
  pairFilter = std::make_unique<PairFilter>(*this);
  world->getPairCache()->setOverlapFilterCallback(pairFilter.get());
}

Impl::~Impl() { Release(); }

void Impl::Release() {
  if (released) return;
  released = true;
  for (auto& b : bodies) {
    if (b.inWorld && !b.flying) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    b.flying = false;
    if (b.rb) b.rb->slot = -1;
  }
  for (auto& r : colliders) {
    if (r.single) world->removeCollisionObject(r.single.get());
    if (r.collider) r.collider->slot = -1;
  }
  for (auto& g : groups)
    for (auto& c : g->chunks)
      if (c->inWorld) world->removeRigidBody(&c->object);
  bodies.clear();
  groups.clear();
  groupByKey.clear();
  debrisThrough.clear();
  dirtyChunks.clear();
  staleContacts.clear();
  colliders.clear();
  dirty.clear();
  dirtyBodies.clear();
  flying.clear();
  bodiesInWorld = 0;
}

void Impl::Register(BoxCollider* c) {
  if (released || c->slot >= 0) return;
  int slot;
  if (!freeColliders.empty()) {
    slot = freeColliders.back();
    freeColliders.pop_back();
  } else {
    slot = static_cast<int>(colliders.size());
    colliders.emplace_back();
  }
  ColliderRec& r = colliders[slot];
  r = ColliderRec{};
  r.collider = c;
  r.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
  r.shape->setUserIndex(slot);
  r.serial = nextSerial++;
  c->slot = slot;
  if (auto* rb = c->Object().GetComponent<Rigidbody>(); rb && rb->slot >= 0) {
    if (bodies[rb->slot].collider < 0)
      Link(slot, rb->slot);
    else
      bodies[rb->slot].quietWrite = false;  // this one follows the object
  }
  MarkDirty(c);
}

void Impl::Link(int slot, int body) {
  colliders[slot].body = body;
  bodies[body].collider = slot;
  MarkDirty(colliders[slot].collider);
  MarkDirty(bodies[body].rb);
}

void Impl::Unregister(BoxCollider* c) {
  if (released || c->slot < 0) return;
  const int slot = c->slot;
  Leave(slot);
  ColliderRec& r = colliders[slot];
  const int body = r.body;
  if (body >= 0) {
    bodies[body].collider = -1;
    r.body = -1;
  }
  r.shape.reset();
  r.single.reset();
  r.collider = nullptr;
  r.dirty = false;
  c->slot = -1;
  freeColliders.push_back(slot);
  // Another collider on the object can take over as the body's shape.
  if (body >= 0 && bodies[body].rb)
    for (auto& comp : bodies[body].rb->Object().Components())
      if (auto* other = dynamic_cast<BoxCollider*>(comp.get());
          other && other != c && !other->IsDestroyed() && other->slot >= 0 && colliders[other->slot].body < 0) {
        Link(other->slot, body);
        break;
      }
}

void Impl::MarkDirty(BoxCollider* c) {
  if (released || !c || c->slot < 0) return;
  ColliderRec& r = colliders[c->slot];
  // Our own pose writes into a body's object change nothing here.
  if (r.place == Place::Body && r.body >= 0 && bodies[r.body].rb && bodies[r.body].rb->writingPose) return;
  if (!r.dirty) {
    r.dirty = true;
    dirty.push_back(c->slot);
  }
}

void Impl::Register(Rigidbody* b) {
  if (released || b->slot >= 0) return;
  int slot;
  if (!freeBodies.empty()) {
    slot = freeBodies.back();
    freeBodies.pop_back();
  } else {
    slot = static_cast<int>(bodies.size());
    bodies.emplace_back();
  }
  BodyRec& rec = bodies[slot];
  rec = BodyRec{};
  rec.rb = b;
  rec.mass = std::max(b->mass, kMinMass);
  btRigidBody::btRigidBodyConstructionInfo info(rec.mass, nullptr, nullptr);
  info.m_friction = kBodyFriction;
  info.m_restitution = kBodyRestitution;
  rec.body = std::make_unique<btRigidBody>(info);
  rec.body->setUserIndex(-1);
  rec.body->setUserIndex2(kBodyTag);
  b->slot = slot;
  for (auto& comp : b->Object().Components())
    if (auto* c = dynamic_cast<BoxCollider*>(comp.get());
        c && !c->IsDestroyed() && c->slot >= 0 && colliders[c->slot].body < 0) {
      Link(c->slot, slot);
      break;
    }
  MarkDirty(b);
}

void Impl::Unregister(Rigidbody* b) {
  if (released || b->slot < 0) return;
  const int slot = b->slot;
  const int c = bodies[slot].collider;
  if (c >= 0) {
    Leave(c);
    colliders[c].body = -1;
    bodies[slot].collider = -1;
    MarkDirty(colliders[c].collider);  // back among the statics
  }
  BodyRec& rec = bodies[slot];
  if (rec.inWorld) {
    RemoveBody(rec);
    --bodiesInWorld;
  }
  rec.body.reset();
  rec.rb = nullptr;
  rec.dirty = false;
  b->slot = -1;
  freeBodies.push_back(slot);
}

void Impl::MarkDirty(Rigidbody* b) {
  if (released || !b || b->slot < 0 || b->writingPose) return;
  BodyRec& rec = bodies[b->slot];
  if (!rec.dirty) {
    rec.dirty = true;
    dirtyBodies.push_back(b->slot);
  }
}

void Impl::HierarchyChanged(Rigidbody* b) {
  if (released || !b || b->slot < 0) return;
  bodies[b->slot].reparented = true;  // even during our own write: its hooks may re-parent
  MarkDirty(b);
}

btRigidBody* Impl::BodyOf(const Rigidbody* b) const {
  if (released || !b || b->slot < 0) return nullptr;
  return bodies[b->slot].body.get();
}

// ---------------------------------------------------------------------------------------
// Placement of colliders

Impl::Place Impl::Desired(const ColliderRec& r, SceneObject** parent) const {
  const BoxCollider* c = r.collider;
  const SceneObject& o = c->Object();
  if (c->IsDestroyed() || o.IsDestroyed() || !c->Enabled() || !o.ActiveInHierarchy()) return Place::None;
  // A broken placement would poison Bullet's trees; the collider waits for a sound one.
  if (!math::IsFinite(o.Position()) || !math::IsFinite(o.Rotation()) || !math::IsFinite(o.LossyScale()) ||
      !math::IsFinite(c->Size()) || !math::IsFinite(c->Center()))
    return Place::None;
  if (r.body >= 0) return Place::Body;
  *parent = o.Parent();
  return *parent ? Place::Chunk : Place::Single;
}

void Impl::Apply(int slot) {
  SceneObject* parent = nullptr;
  ColliderRec& r = colliders[slot];
  const Place want = Desired(r, &parent);
  const bool trigger = r.collider->IsTrigger();
  bool same = want == r.place;
  if (same && want == Place::Chunk) same = r.chunk->group->Parent() == parent && r.chunk->trigger == trigger;
  if (same && want == Place::Single) same = r.trigger == trigger;
  if (same) {
    UpdateInPlace(slot);
    return;
  }
  Leave(slot);
  switch (want) {
    case Place::None: break;
    case Place::Single: EnterSingle(slot); break;
    case Place::Chunk: EnterChunk(slot, parent); break;
    case Place::Body: EnterBody(slot); break;
  }
}

void Impl::Leave(int slot) {
  ColliderRec& r = colliders[slot];
  switch (r.place) {
    case Place::None: break;
    case Place::Single:
      world->removeCollisionObject(r.single.get());
      r.single.reset();
      break;
    case Place::Chunk: {
      Chunk* c = r.chunk;
      const int i = r.child;
      const int last = c->shape.getNumChildShapes() - 1;
      // Bullet moves the last child into the gap: keep its record in step.
      c->shape.removeChildShapeByIndex(i);
      if (i != last) colliders[c->shape.getChildShape(i)->getUserIndex()].child = i;
      c->shrunk = true;
      ++c->changes;
      // What rested on the cube must fall, even when asleep on a still block.
      c->movedStep = stepCount;
      chunksMoved = true;
      QueueChunk(c);
      r.chunk = nullptr;
      r.child = -1;
      break;
    }
    case Place::Body: {
      BodyRec& b = bodies[r.body];
      if (b.inWorld) {
        RemoveBody(b);
        --bodiesInWorld;
      }
      b.body->setLinearVelocity(btVector3(0, 0, 0));
      b.body->setAngularVelocity(btVector3(0, 0, 0));
      b.body->setCollisionShape(nullptr);
      b.body->setUserIndex(-1);
      break;
    }
  }
  r.place = Place::None;
}

bool Impl::ResizeShape(ColliderRec& r, const Vec3& lossyScale) {
  const Vec3 size = Abs(r.collider->Size() * lossyScale) * 0.5f;
  const btVector3 half(std::max(size.x, kMinHalfExtent), std::max(size.y, kMinHalfExtent),
                       std::max(size.z, kMinHalfExtent));
  if (half == r.half) return false;
  // Bullet's own rule for small boxes: the margin never exceeds a tenth of the extent.
  const btScalar margin = std::min<btScalar>(0.04f, 0.1f * half[half.minAxis()]);
  r.shape->setMargin(margin);
  r.shape->setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
  r.half = half;
  return true;
}

btTransform Impl::ChildTransform(const ColliderRec& r, const Vec3& parentScale) const {
  const SceneObject& o = r.collider->Object();
  const Quat& lr = o.LocalRotation();
  const Vec3 origin = parentScale * (o.LocalPosition() + lr * (o.LocalScale() * r.collider->Center()));
  return btTransform(ToBt(lr), ToBt(origin));
}

btTransform Impl::ObjectTransform(const ColliderRec& r) const {
  const SceneObject& o = r.collider->Object();
  const Quat rot = o.Rotation();
  const Vec3 origin = o.Position() + rot * (o.LossyScale() * r.collider->Center());
  return btTransform(ToBt(rot), ToBt(origin));
}

void Impl::EnterSingle(int slot) {
  ColliderRec& r = colliders[slot];
  const bool trigger = r.collider->IsTrigger();
  ResizeShape(r, r.collider->Object().LossyScale());
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(r.shape.get());
  o->setWorldTransform(ObjectTransform(r));
  o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  SetTriggerFlag(*o, trigger);
  o->setUserIndex(slot);
  o->setUserIndex2(kSingleTag);
  o->setFriction(kStaticFriction);
  o->setRestitution(kStaticRestitution);
  o->setActivationState(ISLAND_SLEEPING);
  int group, mask;
  FilterFor(trigger, group, mask);
  world->addCollisionObject(o.get(), group, mask);
  r.single = std::move(o);
  r.trigger = trigger;
  r.place = Place::Single;
  r.movedStep = stepCount;
  chunksMoved = true;
}

Impl::Group* Impl::GroupFor(SceneObject* parent) {
  const void* key = parent->Anchor().get();
  if (auto it = groupByKey.find(key); it != groupByKey.end()) return it->second;
  auto g = std::make_unique<Group>();
  g->parent = parent->Anchor();
  g->version = parent->WorldVersion();
  g->scale = parent->LossyScale();
  for (const auto& a : debrisThrough)
    if (a.get() == key) g->letsDebrisThrough = true;
  Group* raw = g.get();
  groups.push_back(std::move(g));
  groupByKey.emplace(key, raw);
  return raw;
}

Impl::Chunk* Impl::OpenChunk(Group* g, const ColliderRec& r, bool trigger) {
  const SceneObject& o = r.collider->Object();
  if (!(g->cellSize > 0.0f)) {
    const Vec3 extent = Abs(r.collider->Size() * o.LocalScale());
    const float e = std::max(extent.x, std::max(extent.y, extent.z));
    g->cellSize = std::isfinite(e) && e > 1e-3f ? e * kCellColliders : 1.0f;
  }
  std::uint64_t key = trigger ? 1u : 0u;
  for (int i = 0; i < 3; ++i) {
    const float cell = std::floor(o.LocalPosition()[i] / g->cellSize);
    const auto k = static_cast<std::int64_t>(std::clamp(cell, -1.0e6f, 1.0e6f));
    key = key * 0x100000001b3ull + static_cast<std::uint64_t>(k + 1000000);
  }
  auto& list = g->cells[key];
  for (Chunk* c : list)
    if (c->shape.getNumChildShapes() < kChunkCapacity) return c;
  auto c = std::make_unique<Chunk>();
  c->group = g;
  c->trigger = trigger;
  c->cell = key;
  list.push_back(c.get());
  c->object.setCollisionShape(&c->shape);
  c->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  SetTriggerFlag(c->object, trigger);
  c->object.setUserPointer(c.get());
  c->object.setUserIndex(-1);
  c->object.setUserIndex2(kChunkTag);
  c->object.setFriction(kStaticFriction);
  c->object.setRestitution(kStaticRestitution);
  c->object.setActivationState(ISLAND_SLEEPING);
  Chunk* raw = c.get();
  g->chunks.push_back(std::move(c));
  SetChunkPose(*raw, *g->Parent());
  // Born in place: no velocity, nothing to wake.
  raw->object.setInterpolationWorldTransform(raw->object.getWorldTransform());
  raw->object.setActivationState(ISLAND_SLEEPING);
  return raw;
}

void Impl::SetChunkPose(Chunk& c, const SceneObject& parent) {
  if (!math::IsFinite(parent.Position()) || !math::IsFinite(parent.Rotation())) return;  // keep the last sound pose
  const btTransform t(ToBt(parent.Rotation()), ToBt(parent.Position()));
  c.object.setWorldTransform(t);
  // The step turns the move since the last step into the compound's velocity, which
  // carries resting bodies along. A jump is a teleport, not a blow.
  const btTransform& last = c.object.getInterpolationWorldTransform();
  if ((t.getOrigin() - last.getOrigin()).length2() > kTeleportDistance * kTeleportDistance ||
      std::fabs(t.getRotation().angleShortestPath(last.getRotation())) > kTeleportAngle)
    c.object.setInterpolationWorldTransform(t);
  c.object.activate(true);
  c.movedStep = stepCount;
  chunksMoved = true;
  QueueChunk(&c);
}

bool Impl::LetsDebrisThrough(const btCollisionObject* o) {
  return o->getUserIndex2() == kChunkTag && static_cast<const Chunk*>(o->getUserPointer())->group->letsDebrisThrough;
}

void Impl::LetDebrisThrough(SceneObject& parent) {
  if (released) return;
  debrisThrough.erase(std::remove_if(debrisThrough.begin(), debrisThrough.end(),
                                     [](const auto& a) { return a->target == nullptr; }),
                      debrisThrough.end());
  const void* key = parent.Anchor().get();
  if (std::none_of(debrisThrough.begin(), debrisThrough.end(), [key](const auto& a) { return a.get() == key; }))
    debrisThrough.push_back(parent.Anchor());
  const auto it = groupByKey.find(key);
  if (it == groupByKey.end() || it->second->letsDebrisThrough) return;
  it->second->letsDebrisThrough = true;
  // The pairs debris already has with them go; what lay on them falls.
  btOverlappingPairCache* cache = world->getPairCache();
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> gone;
  const int n = cache->getNumOverlappingPairs();
  btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  for (int i = 0; i < n; ++i) {
    btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
    btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
    if (PairFilter::DebrisThrough(p0, p1) || PairFilter::DebrisThrough(p1, p0)) gone.emplace_back(p0, p1);
  }
  for (const auto& [p0, p1] : gone) {
    for (btBroadphaseProxy* p : {p0, p1})
      if (auto* o = static_cast<btCollisionObject*>(p->m_clientObject); o->getUserIndex2() == kBodyTag) o->activate(true);
    cache->removeOverlappingPair(p0, p1, dispatcher.get());
  }
}

void Impl::QueueChunk(Chunk* c) {
  if (c->queued) return;
  c->queued = true;
  dirtyChunks.push_back(c);
}

void Impl::EnterChunk(int slot, SceneObject* parent) {
  ColliderRec& r = colliders[slot];
  Group* g = GroupFor(parent);
  Chunk* c = OpenChunk(g, r, r.collider->IsTrigger());
  ResizeShape(r, r.collider->Object().LossyScale());
  c->shape.addChildShape(ChildTransform(r, g->scale), r.shape.get());
  r.chunk = c;
  r.child = c->shape.getNumChildShapes() - 1;
  r.trigger = c->trigger;
  r.place = Place::Chunk;
  ++c->addedSinceOptimize;
  ++c->changes;
  QueueChunk(c);
}

void Impl::EnterBody(int slot) {
  ColliderRec& r = colliders[slot];
  BodyRec& b = bodies[r.body];
  const SceneObject& o = r.collider->Object();
  ResizeShape(r, o.LossyScale());
  b.body->setCollisionShape(r.shape.get());
  b.body->setUserIndex(slot);
  ApplyMass(b, r);
  r.trigger = r.collider->IsTrigger();
  SetTriggerFlag(*b.body, r.trigger);
  b.offset = o.LossyScale() * r.collider->Center();
  const btTransform t = ObjectTransform(r);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (MayStartInFlight(b, r)) {
    // The next step's flight check decides whether it flies or enters Bullet (Land). A
    // clear throws thousands at once, and most of them fly from their first step: adding
    // each to Bullet's trees only to take it out again was most of the clear's cost.
    b.filter = BodyFilter(b, r);
    b.flying = true;
    b.flyingAsleep = false;
    b.flyingRest = 0;
    ++flyersStarted;
  } else {
    AddBody(b, r);
  }
  b.body->activate(true);
  b.inWorld = true;
  int colliderCount = 0;
  for (auto& comp : o.Components())
    if (!comp->IsDestroyed() && dynamic_cast<const BoxCollider*>(comp.get())) ++colliderCount;
  b.quietWrite = colliderCount == 1;
  ++bodiesInWorld;
  r.place = Place::Body;
  RememberWrite(b);
}

int Impl::BodyFilter(const BodyRec& b, const ColliderRec& r) const {
  if (!b.rb->debris) return btBroadphaseProxy::DefaultFilter;
  const btScalar edge = 2.0f * r.half[r.half.minAxis()];
  return edge >= owner.debrisPileEdge ? kPilingDebris : btBroadphaseProxy::DebrisFilter;
}

void Impl::AddBody(BodyRec& b, const ColliderRec& r) {
  b.filter = BodyFilter(b, r);
  int mask = btBroadphaseProxy::AllFilter;
  // Small debris meets no debris; piling debris meets piling debris only.
  if (b.filter == btBroadphaseProxy::DebrisFilter)
    mask ^= btBroadphaseProxy::DebrisFilter | kPilingDebris;
  else if (b.filter == kPilingDebris)
    mask ^= btBroadphaseProxy::DebrisFilter;
  world->addRigidBody(b.body.get(), b.filter, mask);
}

void Impl::ApplyMass(BodyRec& b, const ColliderRec& r) {
  const Rigidbody& rb = *b.rb;
  const float mass = std::max(rb.mass, kMinMass);
  // Inertia of a box no thinner than kMinInertiaHalf: a cube shrunk to nothing would
  // otherwise spin up without bound.
  btVector3 l = r.half;
  l.setMax(btVector3(kMinInertiaHalf, kMinInertiaHalf, kMinInertiaHalf));
  l *= 2.0f;
  const btVector3 inertia = mass / 12.0f * btVector3(l.y() * l.y() + l.z() * l.z(), l.x() * l.x() + l.z() * l.z(),
                                                    l.x() * l.x() + l.y() * l.y());
  b.body->setMassProps(mass, inertia);
  b.body->updateInertiaTensor();
  b.mass = rb.mass;
  int flags = b.body->getFlags();
  if (rb.useGravity) {
    b.body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(world->getGravity());
  } else {
    b.body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(btVector3(0, 0, 0));
  }
  b.gravity = rb.useGravity;
  // Small fast cubes would pass through thin things between steps. Debris is not swept:
  // thrown off at under 10 m/s it moves half its size a step, and the only thing it must
  // not pass through is the metre-thick ground; a sweep per debris cube was most of a
  // clear's contact work.
  const btScalar minHalf = r.half[r.half.minAxis()];
  if (rb.debris) {
    b.body->setCcdMotionThreshold(0);
  } else {
    b.body->setCcdMotionThreshold(std::max(minHalf, btScalar(kMinCcdHalf)));
    b.body->setCcdSweptSphereRadius(minHalf * 0.9f);
  }
}

void Impl::UpdateInPlace(int slot) {
  ColliderRec& r = colliders[slot];
  switch (r.place) {
    case Place::None: break;
    case Place::Single:
      if (!math::IsFinite(r.collider->Object().Position()) || !math::IsFinite(r.collider->Object().Rotation()) ||
          !math::IsFinite(r.collider->Object().LossyScale()))
        break;
      if (ResizeShape(r, r.collider->Object().LossyScale())) CleanPairs(r.single.get());
      r.single->setWorldTransform(ObjectTransform(r));
      world->updateSingleAabb(r.single.get());
      r.movedStep = stepCount;
      chunksMoved = true;
      break;
    case Place::Chunk: {
      Chunk* c = r.chunk;
      const SceneObject& o = r.collider->Object();
      if (!math::IsFinite(o.LocalPosition()) || !math::IsFinite(o.LocalRotation()) || !math::IsFinite(o.LocalScale()))
        break;
      if (ResizeShape(r, r.collider->Object().LossyScale()) && c->inWorld) CleanPairs(&c->object);
      c->shape.updateChildTransform(r.child, ChildTransform(r, c->group->scale), false);
      c->shrunk = true;  // the child may have moved anywhere: rebuild the local bounds
      ++c->changes;
      c->movedStep = stepCount;
      chunksMoved = true;
      QueueChunk(c);
      break;
    }
    case Place::Body:
      if (r.body >= 0) MarkDirty(bodies[r.body].rb);
      break;
  }
}

// Cached contact points keep the old shape's corners: a shrunk cube would rest on them.
// Marked here, dropped in one pass over the pairs at the end of the sync.
void Impl::CleanPairs(btCollisionObject* o) {
  if (!o->getBroadphaseHandle() || o->getUserIndex3() == kStaleContacts) return;
  o->setUserIndex3(kStaleContacts);
  staleContacts.push_back(o);
}

void Impl::DropStaleContacts() {
  if (staleContacts.empty()) return;
  btOverlappingPairCache* cache = world->getPairCache();
  btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  const int n = cache->getNumOverlappingPairs();
  for (int i = 0; i < n; ++i) {
    const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (pairs[i].m_algorithm && (a->getUserIndex3() == kStaleContacts || b->getUserIndex3() == kStaleContacts))
      cache->cleanOverlappingPair(pairs[i], dispatcher.get());
  }
  for (btCollisionObject* o : staleContacts) o->setUserIndex3(-1);
  staleContacts.clear();
}

void Impl::RememberWrite(BodyRec& b) {
  const SceneObject& o = b.rb->Object();
  b.writtenLocalPosition = o.LocalPosition();
  b.writtenLocalRotation = o.LocalRotation();
  b.writtenParent = o.Parent();
  b.parentVersion = o.Parent() ? o.Parent()->WorldVersion() : 0;
  b.reparented = false;
  b.writtenBody = b.body->getWorldTransform();
}

void Impl::Teleport(BodyRec& b, const ColliderRec& r) {
  if (b.flying) Land(static_cast<int>(&b - bodies.data()));
  const btTransform t = ObjectTransform(r);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.body->activate(true);
  UpdateBodyAabb(b);
  RememberWrite(b);
}

// A shrinking cube is resized every few frames for seconds on end; waking it each time
// would keep every shrinking cube simulated. A sleeping one stays asleep and is lowered
// along gravity by as much as its lowest point rose, so it still rests on its support
// (a support below it: the box's extent along gravity shrank by exactly that much).
void Impl::SettleResized(BodyRec& b, const btVector3& oldHalf, const ColliderRec& r) {
  btRigidBody& body = *b.body;
  if (b.flying) ++flyerChanges;  // its bounds in the queries' grid
  const btVector3& half = r.half;
  if (half.x() > oldHalf.x() || half.y() > oldHalf.y() || half.z() > oldHalf.z()) {
    body.activate(true);  // it may now sink into its support
    if (b.flying && !b.riding) {
      // The flight meets a floor only from above: keep the bottom where it was.
      const btVector3 g = body.getGravity();
      if (g.length2() > 0) {
        const btVector3 down = g.normalized();
        btTransform t = body.getWorldTransform();
        btScalar rise = 0;
        for (int i = 0; i < 3; ++i) rise += btFabs(down.dot(t.getBasis().getColumn(i))) * (half[i] - oldHalf[i]);
        t.setOrigin(t.getOrigin() - down * rise);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
      }
    }
    b.flyingAsleep = false;  // a rider goes back into Bullet at the next step
    b.flyingRest = 0;
    return;
  }
  if (b.flying ? !b.flyingAsleep : body.isActive()) return;  // the step lets it fall the gap
  const btVector3 g = body.getGravity();
  if (!(g.length2() > 0)) return;  // weightless: nothing to fall onto
  const btVector3 down = g.normalized();
  btTransform t = body.getWorldTransform();
  const btMatrix3x3& basis = t.getBasis();
  btScalar rise = 0;
  for (int i = 0; i < 3; ++i) rise += btFabs(down.dot(basis.getColumn(i))) * (oldHalf[i] - half[i]);
  if (!(rise > 0)) return;
  t.setOrigin(t.getOrigin() + down * rise);
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  if (b.riding) b.rideLocal = b.riding->object.getWorldTransform().inverseTimes(t);
  UpdateBodyAabb(b);
}

void Impl::ApplyBody(int bi) {
  BodyRec& b = bodies[bi];
  if (!b.rb || !b.inWorld || b.collider < 0) return;
  ColliderRec& r = colliders[b.collider];
  const SceneObject& o = b.rb->Object();
  // The game moved the object itself (our writes leave these as we stored them).
  bool moved = o.LocalPosition() != b.writtenLocalPosition || o.LocalRotation() != b.writtenLocalRotation ||
               o.Parent() != b.writtenParent;
  const btVector3 oldHalf = r.half;
  if (math::IsFinite(o.LossyScale()) && ResizeShape(r, o.LossyScale())) {
    ApplyMass(b, r);
    UpdateBodyAabb(b);
    CleanPairs(b.body.get());
    SettleResized(b, oldHalf, r);
  }
  const Vec3 offset = o.LossyScale() * r.collider->Center();
  if (offset != b.offset) {
    b.offset = offset;
    moved = true;
  }
  if (r.trigger != r.collider->IsTrigger()) {
    r.trigger = r.collider->IsTrigger();
    SetTriggerFlag(*b.body, r.trigger);
    b.body->activate(true);
  }
  if (b.mass != b.rb->mass || b.gravity != b.rb->useGravity) ApplyMass(b, r);
  if (moved && math::IsFinite(o.Position()) && math::IsFinite(o.Rotation())) Teleport(b, r);
}

// ---------------------------------------------------------------------------------------
// Sync and step

void Impl::SyncGroups() {
  for (auto& g : groups) {
    SceneObject* p = g->Parent();
    if (!p || g->chunks.empty()) continue;
    const std::uint64_t v = p->WorldVersion();
    if (v == g->version) continue;
    g->version = v;
    const Vec3 s = p->LossyScale();
    if (s != g->scale) {
      g->scale = s;
      for (auto& c : g->chunks)
        for (int i = 0; i < c->shape.getNumChildShapes(); ++i) {
          ColliderRec& r = colliders[c->shape.getChildShape(i)->getUserIndex()];
          if (!r.dirty) {
            r.dirty = true;
            dirty.push_back(c->shape.getChildShape(i)->getUserIndex());
          }
        }
    }
    for (auto& c : g->chunks) SetChunkPose(*c, *p);
  }
}

void Impl::SyncChunks() {
  bool emptied = false;
  for (Chunk* c : dirtyChunks) {
    c->queued = false;
    if (c->shape.getNumChildShapes() == 0) {
      if (c->inWorld) world->removeRigidBody(&c->object);
      c->inWorld = false;
      emptied = true;
      continue;
    }
    if (c->shrunk) {
      c->shape.recalculateLocalAabb();
      c->shrunk = false;
    }
    // A rebuilt child tree answers rays faster (a tenth or so for children added in a
    // scattered order). Bullet's default builds trees of up to 128 leaves bottom-up, which
    // costs the cube of the count: split top-down down to 8 instead.
    if (c->addedSinceOptimize >= 32) {
      c->shape.getDynamicAabbTree()->optimizeTopDown(8);
      c->addedSinceOptimize = 0;
    }
    if (!c->inWorld) {
      int group, mask;
      FilterFor(c->trigger, group, mask);
      world->addRigidBody(&c->object, group, mask);
      c->inWorld = true;
    } else {
      world->updateSingleAabb(&c->object);
    }
  }
  dirtyChunks.clear();
  if (!emptied) return;
  auto gone = [](const Chunk* c) {
    return c->shape.getNumChildShapes() == 0 && !c->inWorld && !c->queued && c->riders == 0;
  };
  for (auto& g : groups) {
    for (auto it = g->cells.begin(); it != g->cells.end();) {
      auto& list = it->second;
      list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
      it = list.empty() ? g->cells.erase(it) : std::next(it);
    }
    auto& v = g->chunks;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const std::unique_ptr<Chunk>& c) { return gone(c.get()); }),
            v.end());
  }
  for (std::size_t i = 0; i < groups.size();) {
    if (groups[i]->chunks.empty()) {
      groupByKey.erase(groups[i]->parent.get());
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void Impl::Sync() {
  if (released) return;
  SyncGroups();
  for (std::size_t i = 0; i < dirty.size(); ++i) {
    const int slot = dirty[i];
    ColliderRec& r = colliders[slot];
    if (!r.collider || !r.dirty) continue;
    r.dirty = false;
    Apply(slot);
  }
  dirty.clear();
  for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
    BodyRec& b = bodies[dirtyBodies[i]];
    if (!b.rb || !b.dirty) continue;
    b.dirty = false;
    ApplyBody(dirtyBodies[i]);
  }
  dirtyBodies.clear();
  DropStaleContacts();
  SyncChunks();
}

void Impl::WakeBodiesOnMovedChunks() {
  if (!chunksMoved) return;
  chunksMoved = false;
  btOverlappingPairCache* cache = world->getPairCache();
  const int n = cache->getNumOverlappingPairs();
  btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  auto movedStatic = [this](const btCollisionObject* o) {
    if (o->getUserIndex2() == kChunkTag) return static_cast<const Chunk*>(o->getUserPointer())->movedStep == stepCount;
    if (o->getUserIndex2() == kSingleTag) return colliders[o->getUserIndex()].movedStep == stepCount;
    return false;
  };
  for (int i = 0; i < n; ++i) {
    auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (b->getUserIndex2() == kBodyTag && movedStatic(a)) b->activate(true);
    if (a->getUserIndex2() == kBodyTag && movedStatic(b)) a->activate(true);
  }
}

// ---------------------------------------------------------------------------------------
// Flying debris
//
// A clear throws thousands of cubes off the block; after the first second they meet
// nothing but the ground, yet Bullet would pair, sweep and solve them every step until
// they are parked. Debris meets no other debris, so once a cube is outside the bounds of
// everything else it touches (and moving away, or unable to climb back) it can only land
// on a floor: it leaves Bullet's world and is flown here, with gravity, a bounce and
// friction as Bullet would give it against the ground, turning to lie on a face, and
// sleeping sooner. It is handed back to Bullet when anything comes near, when the game
// moves it, or when its filter changes. Queries find flying bodies in a grid of their own
// (see FlyersInQueries), unless they leave queries. (Leaving Bullet's
// world reorders its object and pair lists, so the bodies that stay solve their contacts
// in another order: a run differs from one without flights in the last bits, and from
// there on. Keeping flyers in the world with simulation off keeps that order, but their
// stale entries cost the broadphase more than the flights save.)

void Impl::UpdateBodyAabb(BodyRec& b) {
  if (!b.flying && b.body->getBroadphaseHandle()) world->updateSingleAabb(b.body.get());
}

void Impl::RemoveBody(BodyRec& b) {
  if (!b.flying) world->removeRigidBody(b.body.get());
  StopRiding(b);
  b.flying = false;
  b.inWorld = false;
}

void Impl::StopRiding(BodyRec& b) {
  if (!b.riding) return;
  for (int k = 0; k < b.rideCount; ++k) {
    Chunk* c = b.rideOn[k];
    // An emptied compound waited for its last rider to go.
    if (--c->riders == 0 && c->shape.getNumChildShapes() == 0) QueueChunk(c);
    b.rideOn[k] = nullptr;
  }
  b.rideCount = 0;
  b.riding = nullptr;
}

bool Impl::IsAsleep(const Rigidbody* rb) const {
  if (released || !rb || rb->slot < 0) return false;
  const BodyRec& b = bodies[rb->slot];
  return b.flying ? b.flyingAsleep : !b.body->isActive();
}

void Impl::Wake(const Rigidbody* rb) {
  if (released || !rb || rb->slot < 0) return;
  BodyRec& b = bodies[rb->slot];
  b.body->activate(true);
  b.flyingAsleep = false;
  b.flyingRest = 0;
}

namespace {

// The ground: a level static box much wider, both ways, than it is high.
bool IsFloor(const btCollisionObject& o, const btVector3& half) {
  const btMatrix3x3& m = o.getWorldTransform().getBasis();
  const bool level = btFabs(m[1][1]) > 0.9999f && btFabs(m[0][0]) > 0.9999f;
  return level && half.x() >= kFloorFlatness * half.y() && half.z() >= kFloorFlatness * half.y();
}

}  // namespace

void Impl::GatherFlightWorld() {
  floors.clear();
  movers.clear();
  obstacleBoxes.clear();
  anyObstacle = false;
  anySolid = false;
  solidsMoved = false;
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  btVector3 solidLo = lo, solidHi = hi;
  const btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* o = objects[i];
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    const int tag = o->getUserIndex2();
    if (tag == kBodyTag && proxy->m_collisionFilterGroup == btBroadphaseProxy::DebrisFilter) continue;
    if (tag == kSingleTag) {
      const btVector3& half = colliders[o->getUserIndex()].half;
      if (IsFloor(*o, half)) {
        const btVector3& c = o->getWorldTransform().getOrigin();
        floors.push_back({c.y() + half.y(), c.x() - half.x(), c.x() + half.x(), c.z() - half.z(), c.z() + half.z()});
        continue;
      }
    }
    const btVector3& a = proxy->m_aabbMin;
    const btVector3& b = proxy->m_aabbMax;
    if (tag == kChunkTag || tag == kSingleTag) {
      // Met by the flyer itself, step by step, where it is now (see MeetSolids).
      if (tag == kChunkTag) {
        auto* c = static_cast<Chunk*>(o->getUserPointer());
        if (c->group->letsDebrisThrough) continue;
        // Placed again where it was (its parent written with the same pose) is no move.
        c->flightMoved = c->movedStep == stepCount &&
                         (c->changes != c->flightChanges ||
                          !(c->object.getWorldTransform() == c->object.getInterpolationWorldTransform()));
        c->flightChanges = c->changes;
        solidsMoved = solidsMoved || c->flightMoved;
      } else {
        solidsMoved = solidsMoved || colliders[o->getUserIndex()].movedStep == stepCount;
      }
      solidLo.setMin(a);
      solidHi.setMax(b);
      anySolid = true;
      continue;
    }
    if (o->isActive()) {
      const btVector3 ahead = static_cast<const btRigidBody*>(o)->getLinearVelocity().absolute() * 0.5f +
                              btVector3(kFlightClearance, kFlightClearance, kFlightClearance);
      movers.emplace_back(a - ahead - btVector3(0, BT_LARGE_FLOAT, 0), b + ahead);
      continue;
    }
    const btVector3 reachable(kFlightClearance, kFlightClearance, kFlightClearance);
    obstacleBoxes.emplace_back(a - reachable, b + reachable);
    lo.setMin(a);
    hi.setMax(b);
    anyObstacle = true;
  }
  const btVector3 room(kFlightClearance, kFlightClearance, kFlightClearance);
  obstaclesMin = lo - room;
  obstaclesMax = hi + room;
  solidsMin = solidLo;
  solidsMax = solidHi;
}

bool Impl::MayStartInFlight(const BodyRec& b, const ColliderRec& r) const {
  return b.rb->startsInFlight && b.rb->debris &&
         BodyFilter(b, r) == btBroadphaseProxy::DebrisFilter && !r.trigger;
}

bool Impl::CanOnlyMeetFloors(const BodyRec& b, const ColliderRec& r) const {
  if (!b.rb->debris || b.filter != btBroadphaseProxy::DebrisFilter || r.trigger) return false;
  const btVector3 g = b.body->getGravity();
  if (g.x() != 0 || g.z() != 0 || g.y() >= 0) return false;  // floors are level: the pull must be straight down
  const btVector3& c = b.body->getWorldTransform().getOrigin();
  const btVector3 v = b.body->getLinearVelocity();
  const btScalar radius = r.half.length();
  for (const auto& [lo, hi] : movers)
    if (c.x() + radius > lo.x() && c.x() - radius < hi.x() && c.y() + radius > lo.y() && c.y() - radius < hi.y() &&
        c.z() + radius > lo.z() && c.z() - radius < hi.z())
      return false;
  if (!anyObstacle) return true;
  // Nothing but a solid pushes debris sideways in flight, and friction only slows it:
  // beside the obstacles and the solids and not heading back, it never returns.
  btVector3 near = obstaclesMin, far = obstaclesMax;
  if (anySolid) {
    near.setMin(solidsMin);
    far.setMax(solidsMax);
  }
  for (int axis : {0, 2}) {
    if (c[axis] - radius > far[axis] && v[axis] >= 0) return true;
    if (c[axis] + radius < near[axis] && v[axis] <= 0) return true;
  }
  // Below them and unable to rise to them: no bounce goes higher than the fall before it.
  const btScalar rise = v.y() > 0 && g.y() < 0 ? v.y() * v.y() / (-2 * g.y()) : (v.y() > 0 ? BT_LARGE_FLOAT : 0);
  if (c.y() + radius + rise < near.y()) return true;
  // Among them but clear of each for this frame: everywhere it can get to by the end of
  // the frame, whichever way a bounce turns it (none makes it faster).
  const btScalar t = flightHorizon;
  const btScalar reach = (v.length() + g.length() * t) * t + radius + kFlightClearance;
  const btVector3 lo = c - btVector3(reach, reach, reach), hi = c + btVector3(reach, reach, reach);
  for (const auto& [boxLo, boxHi] : obstacleBoxes)
    if (lo.x() < boxHi.x() && hi.x() > boxLo.x() && lo.y() < boxHi.y() && hi.y() > boxLo.y() && lo.z() < boxHi.z() &&
        hi.z() > boxLo.z())
      return false;
  return true;
}

void Impl::Land(int slot) {
  BodyRec& b = bodies[slot];
  if (!b.flying) return;
  b.flying = false;
  if (b.riding) {
    b.flyingAsleep = false;  // its support may have gone
    StopRiding(b);
  }
  b.body->forceActivationState(b.flyingAsleep ? ISLAND_SLEEPING : ACTIVE_TAG);
  b.body->setDeactivationTime(0);
  AddBody(b, colliders[b.collider]);
}

// Debris lying still on a turning block would keep Bullet busy for the
// rest of its shrink (the block's turn keeps it awake): after half a second at rest on
// the block it leaves Bullet and is carried with the compounds it lies on (up to four),
// asleep, until a cube of one of them is dug, moved or added, something comes near, it
// grows or it is woken.
bool Impl::MayRide(const BodyRec& b, const ColliderRec& r) const {
  if (!b.rb->debris || b.filter != btBroadphaseProxy::DebrisFilter || r.trigger) return false;
  const btVector3 g = b.body->getGravity();
  return g.x() == 0 && g.z() == 0 && g.y() < 0;
}

void Impl::FindRestingOnChunks() {
  touching.assign(bodies.size(), Touch{});
  for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
    const btPersistentManifold* mf = dispatcher->getManifoldByIndexInternal(m);
    if (mf->getNumContacts() == 0) continue;
    const btCollisionObject* first = mf->getBody0();
    const btCollisionObject* second = mf->getBody1();
    const bool bodyFirst = first->getUserIndex2() == kBodyTag;
    const btCollisionObject* body = bodyFirst ? first : second;
    const btCollisionObject* other = bodyFirst ? second : first;
    if (body->getUserIndex2() != kBodyTag || body->getUserIndex() < 0) continue;
    const int slot = colliders[body->getUserIndex()].body;
    if (slot < 0) continue;
    Touch& t = touching[static_cast<std::size_t>(slot)];
    if (other->getUserIndex2() != kChunkTag) {
      t.others = true;  // on the ground too, or against something else
      continue;
    }
    auto* chunk = static_cast<Chunk*>(other->getUserPointer());
    bool known = false;
    for (int k = 0; k < t.count; ++k) known = known || t.chunks[k] == chunk;
    if (!known) {
      if (t.count == BodyRec::kRideChunks || (t.count > 0 && t.chunks[0]->group != chunk->group)) {
        t.others = true;
        continue;
      }
      t.chunks[t.count++] = chunk;
    }
    // Held up: the contact normal (on the second object, towards the first) points up
    // from the compound into the body.
    for (int k = 0; k < mf->getNumContacts() && !t.holds; ++k) {
      const btScalar up = mf->getContactPoint(k).m_normalWorldOnB.y();
      t.holds = bodyFirst ? up > 0.7f : up < -0.7f;
    }
  }
}

// Times how long the body has lain still on one block (as slow as Bullet's sleeping
// thresholds, seen from the block) and, after half a second, takes it out of Bullet to
// ride the compounds it touches. Frames without contacts (a shrinking cube's come and go)
// neither count against it nor start the ride.
bool Impl::RestOnBlock(BodyRec& b, const Touch& t) {
  if (t.others) {
    b.restOn.reset();
    b.flyingRest = 0;
    return false;
  }
  if (t.count > 0 && b.restOn.get() != t.chunks[0]->group->parent.get()) {
    b.restOn = t.chunks[0]->group->parent;
    b.flyingRest = 0;
  }
  if (!b.restOn) return false;
  const auto g = groupByKey.find(b.restOn.get());
  if (g == groupByKey.end() || g->second->chunks.empty()) {
    b.restOn.reset();
    b.flyingRest = 0;
    return false;
  }
  const btRigidBody& ground = g->second->chunks.front()->object;
  const btVector3 arm = b.body->getWorldTransform().getOrigin() - ground.getWorldTransform().getOrigin();
  const btVector3 dv = b.body->getLinearVelocity() - ground.getVelocityInLocalPoint(arm);
  const btVector3 dw = b.body->getAngularVelocity() - ground.getAngularVelocity();
  const btScalar lin = b.body->getLinearSleepingThreshold(), ang = b.body->getAngularSleepingThreshold();
  const bool still = dv.length2() < lin * lin && dw.length2() < ang * ang;
  b.flyingRest = still ? b.flyingRest + flightHorizon : 0;
  if (b.flyingRest < kFlightSleep || t.count == 0 || !t.holds) return false;
  world->removeRigidBody(b.body.get());
  b.flying = true;
  StartRiding(b, t.chunks, t.count);
  return true;
}

void Impl::StartRiding(BodyRec& b, Chunk* const* chunks, int count) {
  b.flyingAsleep = true;
  b.restOn.reset();
  b.riding = chunks[0];
  b.rideCount = count;
  for (int k = 0; k < count; ++k) {
    b.rideOn[k] = chunks[k];
    b.rideChanges[k] = chunks[k]->changes;
    ++chunks[k]->riders;
  }
  b.rideLocal = b.riding->object.getWorldTransform().inverseTimes(b.body->getWorldTransform());
}

void Impl::StartFlights() {
  GatherFlightWorld();
  FindRestingOnChunks();
  flying.clear();
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    if (!b.rb || !b.inWorld || b.collider < 0) continue;
    const ColliderRec& r = colliders[b.collider];
    if (b.riding) {
      const btVector3& c = b.body->getWorldTransform().getOrigin();
      const btScalar radius = r.half.length();
      bool near = false;
      for (const auto& [lo, hi] : movers)
        near = near || (c.x() + radius > lo.x() && c.x() - radius < hi.x() && c.y() + radius > lo.y() &&
                         c.y() - radius < hi.y() && c.z() + radius > lo.z() && c.z() - radius < hi.z());
      bool same = true;
      for (int k = 0; k < b.rideCount; ++k)
        same = same && b.rideOn[k]->changes == b.rideChanges[k] && b.rideOn[k]->inWorld &&
               !b.rideOn[k]->group->letsDebrisThrough;
      if (b.flyingAsleep && !near && same) {
        flying.push_back(static_cast<int>(i));
        continue;
      }
      // Its support changed, it grew or it was woken: flown again, meeting the block
      // itself, unless something else is near.
      StopRiding(b);
      b.flyingAsleep = false;
      b.flyingRest = 0;
      if (CanOnlyMeetFloors(b, r))
        flying.push_back(static_cast<int>(i));
      else
        Land(static_cast<int>(i));
      continue;
    }
    if (b.flying) {
      if (CanOnlyMeetFloors(b, r)) {
        // Asleep beside a solid that moved (a turning block, a cube put back): awake to
        // meet it.
        if (b.flyingAsleep && solidsMoved && SolidMovedNear(b, r)) {
          b.flyingAsleep = false;
          b.flyingRest = 0;
        }
        flying.push_back(static_cast<int>(i));
      } else {
        Land(static_cast<int>(i));
      }
      continue;
    }
    // A sleeping one costs Bullet little: it stays where it lies.
    if (!b.body->isActive()) continue;
    if (MayRide(b, r) && RestOnBlock(b, touching[i])) {
      flying.push_back(static_cast<int>(i));
      continue;
    }
    if (!CanOnlyMeetFloors(b, r)) continue;
    world->removeRigidBody(b.body.get());
    b.flying = true;
    b.flyingAsleep = false;
    b.flyingRest = 0;
    flying.push_back(static_cast<int>(i));
  }
}

void Impl::FlyDebris(btScalar dt) {
  for (int slot : flying) {
    BodyRec& b = bodies[slot];
    btRigidBody& body = *b.body;
    if (b.riding) {
      // Carried: where the compound has taken it, at the compound's speed there.
      const btRigidBody& ground = b.riding->object;
      const btTransform t = ground.getWorldTransform() * b.rideLocal;
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
      body.setLinearVelocity(ground.getVelocityInLocalPoint(t.getOrigin() - ground.getWorldTransform().getOrigin()));
      body.setAngularVelocity(ground.getAngularVelocity());
      continue;
    }
    if (!b.flying || b.flyingAsleep) continue;
    const btVector3& half = colliders[b.collider].half;
    const btTransform t = body.getWorldTransform();
    btVector3 v = body.getLinearVelocity() + body.getGravity() * dt;
    btVector3 w = body.getAngularVelocity();
    btTransform next;
    btTransformUtil::integrateTransform(t, v, w, dt, next);
    auto reach = [&half](const btMatrix3x3& m) {
      return btFabs(m[1][0]) * half.x() + btFabs(m[1][1]) * half.y() + btFabs(m[1][2]) * half.z();
    };
    const btScalar wasBottom = t.getOrigin().y() - reach(t.getBasis());
    const btVector3 p = next.getOrigin();
    const Floor* under = nullptr;
    for (const Floor& f : floors)
      if (p.x() >= f.minX && p.x() <= f.maxX && p.z() >= f.minZ && p.z() <= f.maxZ && f.top <= wasBottom + 0.05f &&
          (!under || f.top > under->top))
        under = &f;
    bool onFloor = false;
    const btScalar bottom = p.y() - reach(next.getBasis());
    if (under && bottom <= under->top + 1e-3f) {
      onFloor = true;
      next.getOrigin().setY(p.y() + (under->top - bottom));
      btScalar pressed = 0;  // the floor's push this step, as a speed
      if (v.y() < 0) {
        const btScalar into = -v.y();
        v.setY(into > kFlightBounceSpeed ? into * kFlightRestitution : 0);
        pressed = into + v.y();
        w *= kFlightLandingSpin;
      }
      // Sliding friction: the floor's push, or gravity's while lying on it.
      const btScalar slow = kFlightFriction * btMax(pressed, -body.getGravity().y() * dt);
      const btScalar speed = btSqrt(v.x() * v.x() + v.z() * v.z());
      const btScalar keep = speed > slow ? (speed - slow) / speed : 0;
      v.setX(v.x() * keep);
      v.setZ(v.z() * keep);
      // Lie down on the face nearest the floor: turn part of the way each step.
      const btMatrix3x3& m = next.getBasis();
      int up = 0;
      for (int i = 1; i < 3; ++i)
        if (btFabs(m[1][i]) > btFabs(m[1][up])) up = i;
      const btVector3 axis = m.getColumn(up) * (m[1][up] < 0 ? -1 : 1);
      const btQuaternion turn = shortestArcQuat(axis, btVector3(0, 1, 0));
      const btQuaternion part = btQuaternion::getIdentity().slerp(turn, kFlightFlatten);
      next.setRotation((part * next.getRotation()).normalized());
      w *= 1 - kFlightFlatten;
    }
    SolidTouch touch;
    if (anySolid) {
      // Everywhere the box is during the step (its bounds at both ends, the larger of
      // the two about each end: a step turns it a little).
      btVector3 r = next.getBasis().absolute() * half;
      r.setMax(t.getBasis().absolute() * half);
      btVector3 lo = t.getOrigin(), hi = lo;
      lo.setMin(next.getOrigin());
      hi.setMax(next.getOrigin());
      lo -= r;
      hi += r;
      if (TestAabbAgainstAabb2(lo, hi, solidsMin, solidsMax)) {
        FindSolids(lo, hi, &b.rb->Object());
        if (!solidBoxes.empty()) MeetSolids(b, t, next, v, w, dt, touch);
      }
    }
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    body.setWorldTransform(next);
    body.setInterpolationWorldTransform(next);
    // Still as Bullet counts it, seen from what holds it up.
    const btScalar lin = body.getLinearSleepingThreshold(), ang = body.getAngularSleepingThreshold();
    const btVector3 dv = v - touch.groundVelocity, dw = w - touch.groundSpin;
    if ((onFloor || touch.holds || touch.single) && dv.length2() < lin * lin && dw.length2() < ang * ang) {
      b.flyingRest += dt;
    } else {
      b.flyingRest = 0;
    }
    if (b.flyingRest >= kFlightSleep) {
      if (touch.count > 0 && touch.holds && !touch.others && !touch.single) {
        // On a block: carried with the compounds it touches until one of them changes.
        StartRiding(b, touch.chunks, touch.count);
      } else {
        // On the floor (against a block's side, maybe) or on a single static: asleep
        // where it lies, woken when a solid near it moves or changes (StartFlights).
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        b.flyingAsleep = true;
      }
    }
  }
}

namespace {

// Layers of solids a step pushes a flyer out of, shallowest first: a cube sliding over
// the block's top is lifted by the cube under it before the next one's side can stop it.
constexpr int kSolidRounds = 4;
// Left between a pushed-out flyer and the face it touches, so the next step sees which
// way it came.
constexpr btScalar kSolidSkin = 1e-4f;
// A contact this far from level holds a flyer up (as FindRestingOnChunks counts it).
constexpr btScalar kHoldingSlope = 0.7f;
// Faces side by side within this height of each other hold a flyer lying across both.
constexpr btScalar kSeamStep = 0.02f;

// Calls f(leaf) for every leaf of a tree whose bounds overlap `box`, in the order Bullet's
// btDbvt::collideTV meets them (the order the solids near a flyer are met in decides
// between equally deep contacts), on a stack kept between walks instead of one made anew.
template <class F>
SIMD_FORCE_INLINE void WalkLikeBullet(std::vector<const btDbvtNode*>& stack, const btDbvtNode* root,
                                      const btDbvtVolume& box, F&& f) {
  if (!root) return;
  const std::size_t base = stack.size();
  stack.push_back(root);
  do {
    const btDbvtNode* n = stack.back();
    stack.pop_back();
    if (Intersect(n->volume, box)) {
      if (n->isinternal()) {
        stack.push_back(n->childs[0]);
        stack.push_back(n->childs[1]);
      } else {
        f(n);
      }
    }
  } while (stack.size() > base);
}

struct SolidsInBounds {
  SolidsInBounds(Impl& i, const btVector3& l, const btVector3& h, const SceneObject* s)
      : impl(i), lo(l), hi(h), self(s) {}
  Impl& impl;
  btVector3 lo, hi;
  const SceneObject* self;

  struct Children {
    Children(Impl& i, Impl::Chunk& c) : impl(i), chunk(c) {}
    Impl& impl;
    Impl::Chunk& chunk;
    void Add(int i) {
      const btCollisionShape* shape = chunk.shape.getChildShape(i);
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return;  // compounds hold box colliders only
      // Children do not move within a step (the records are sized before the walk).
      const auto k = static_cast<std::size_t>(i);
      const btVector3& half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      Impl::Chunk::FlightPose& f = chunk.flightPoses[k];
      if (f.step != impl.stepCount) {
        f.step = impl.stepCount;
        f.pose = chunk.object.getWorldTransform() * chunk.shape.getChildTransform(i);
        f.reach = f.pose.getBasis().absolute() * half;
      }
      impl.solidBoxes.push_back({&f.pose, half, &chunk, f.reach});
    }
  };

  bool process(const btBroadphaseProxy* proxy) {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return true;
    const int tag = o->getUserIndex2();
    if (tag == Impl::kSingleTag) {
      const btVector3& half = impl.colliders[o->getUserIndex()].half;
      if (!IsFloor(*o, half))
        impl.solidBoxes.push_back({&o->getWorldTransform(), half, nullptr, o->getWorldTransform().getBasis().absolute() * half});
      return true;
    }
    if (tag != Impl::kChunkTag) return true;
    auto* c = static_cast<Impl::Chunk*>(o->getUserPointer());
    if (c->group->letsDebrisThrough || c->group->Parent() == self) return true;
    // The bounds in the compound's frame, then its own tree of children.
    const btTransform& pose = o->getWorldTransform();
    const btVector3 centre = pose.invXform((lo + hi) * 0.5f);
    const btVector3 extent = pose.getBasis().transpose().absolute() * ((hi - lo) * 0.5f);
    if (const btDbvt* tree = c->shape.getDynamicAabbTree()) {
      if (c->flightPoses.size() < static_cast<std::size_t>(c->shape.getNumChildShapes()))
        c->flightPoses.resize(static_cast<std::size_t>(c->shape.getNumChildShapes()));
      Children children(impl, *c);
      WalkLikeBullet(impl.solidWalk, tree->m_root, btDbvtVolume::FromCE(centre, extent),
                     [&children](const btDbvtNode* leaf) { children.Add(leaf->dataAsInt); });
    }
    return true;
  }
};

}  // namespace

namespace {

struct MovedSolidInBounds : btBroadphaseAabbCallback {
  explicit MovedSolidInBounds(const Impl& i) : impl(i) {}
  const Impl& impl;
  bool found = false;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex2() == Impl::kChunkTag) {
      const auto* c = static_cast<const Impl::Chunk*>(o->getUserPointer());
      found = found || (c->flightMoved && !c->group->letsDebrisThrough);
    } else if (o->getUserIndex2() == Impl::kSingleTag) {
      found = found || impl.colliders[o->getUserIndex()].movedStep == impl.stepCount;
    }
    return !found;
  }
};

}  // namespace

bool Impl::SolidMovedNear(const BodyRec& b, const ColliderRec& r) const {
  const btVector3& c = b.body->getWorldTransform().getOrigin();
  const btScalar room = r.half.length() + kFlightClearance;
  const btVector3 lo = c - btVector3(room, room, room), hi = c + btVector3(room, room, room);
  if (!TestAabbAgainstAabb2(lo, hi, solidsMin, solidsMax)) return false;
  MovedSolidInBounds visit(*this);
  broadphase->aabbTest(lo, hi, visit);
  return visit.found;
}

void Impl::FindSolids(const btVector3& lo, const btVector3& hi, const SceneObject* self) {
  solidBoxes.clear();
  SolidsInBounds visit(*this, lo, hi, self);
  // As btDbvtBroadphase::aabbTest walks its two trees.
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  solidWalk.clear();
  for (const btDbvt& set : broadphase->m_sets)
    WalkLikeBullet(solidWalk, set.m_root, box, [&visit](const btDbvtNode* leaf) {
      visit.process(static_cast<const btBroadphaseProxy*>(leaf->data));
    });
}

// Pushes the flyer out of the solids its step took it into, with a bounce and friction on
// its speed against each surface (a turning block's surface moves: its speed where the
// flyer touches it), and turns it to lie on the face nearest a surface that holds it up.
void Impl::MeetSolids(BodyRec& b, const btTransform& from, btTransform& next, btVector3& v, btVector3& w,
                      btScalar dt, SolidTouch& touch) {
  const btVector3& half = colliders[b.collider].half;
  const btScalar pull = b.body->getGravity().length();
  const btScalar gravityPress = pull * dt;
  btVector3 holdNormal(0, 0, 0), overhang(0, 0, 0);
  btScalar lift = 0;  // of its centre above the face it passed the edge of
  bool centred = false;
  for (int round = 0; round < kSolidRounds; ++round) {
    const SolidBox* hit = nullptr;
    debris::Push push;
    const btVector3& centre = next.getOrigin();
    const btVector3 reach = next.getBasis().absolute() * half;
    for (const SolidBox& s : solidBoxes) {
      // Bounds apart: no need for the box test.
      const btVector3 apart = (centre - s.pose->getOrigin()).absolute() - reach - s.reach;
      if (apart.x() > 0 || apart.y() > 0 || apart.z() > 0) continue;
      debris::Push p;
      if (debris::BoxPush(from, next, half, *s.pose, s.half, p) && (!hit || p.depth < push.depth)) {
        hit = &s;
        push = p;
      }
    }
    if (!hit) break;
    const btVector3& n = push.normal;
    next.getOrigin() += n * (push.depth + kSolidSkin);
    btVector3 ground(0, 0, 0), spin(0, 0, 0);
    if (hit->chunk) {
      const btRigidBody& o = hit->chunk->object;
      spin = o.getAngularVelocity();
      ground = o.getVelocityInLocalPoint(debris::DeepestPoint(next, half, n) - o.getWorldTransform().getOrigin());
    }
    btVector3 rel = v - ground;
    const btScalar into = -rel.dot(n);
    btScalar pressed = 0;
    if (into > 0) {
      const btScalar out = into > kFlightBounceSpeed ? into * kFlightRestitution : 0;
      rel += n * (into + out);
      pressed = into + out;
      w = spin + (w - spin) * kFlightLandingSpin;
    }
    const bool holds = n.y() > kHoldingSlope;
    // Sliding friction: the surface's push, or gravity's while lying on it.
    const btVector3 slide = rel - n * rel.dot(n);
    const btScalar speed = slide.length();
    const btScalar slow = kFlightFriction * (holds ? btMax(pressed, gravityPress * n.y()) : pressed);
    rel -= speed > slow ? slide * (slow / speed) : slide;
    v = ground + rel;
    if (holds) {
      touch.holds = touch.holds || hit->chunk != nullptr;
      touch.groundVelocity = ground;
      touch.groundSpin = spin;
      holdNormal = n;
      // Its centre over the face that holds it, or beyond one of the face's edges.
      const btVector3 local = hit->pose->invXform(next.getOrigin());
      const btMatrix3x3& m = hit->pose->getBasis();
      btVector3 beyond(0, 0, 0);
      btScalar height = 0;
      for (int i = 0; i < 3; ++i) {
        const btScalar along = m.getColumn(i).dot(n);
        if (btFabs(along) > 0.9f) {
          height = btFabs(local[i]) - hit->half[i];
          continue;
        }
        const btScalar out = btFabs(local[i]) - hit->half[i];
        if (out > 0) beyond += m.getColumn(i) * (local[i] < 0 ? -out : out);
      }
      if (beyond.isZero()) {
        centred = true;
      } else if (!centred) {
        overhang = beyond;
        lift = height;
      }
    }
    if (!hit->chunk) {
      touch.single = true;
      continue;
    }
    bool known = false;
    for (int k = 0; k < touch.count; ++k) known = known || touch.chunks[k] == hit->chunk;
    if (known) continue;
    if (touch.count == BodyRec::kRideChunks || (touch.count > 0 && touch.chunks[0]->group != hit->chunk->group))
      touch.others = true;
    else
      touch.chunks[touch.count++] = hit->chunk;
  }
  if (holdNormal.isZero()) return;
  // Over a seam: the face beside the one that held it, as high, has its centre.
  for (std::size_t k = 0; k < solidBoxes.size() && !centred; ++k) {
    const SolidBox& s = solidBoxes[k];
    const btVector3 local = s.pose->invXform(next.getOrigin());
    const btMatrix3x3& m = s.pose->getBasis();
    bool over = true;
    for (int i = 0; i < 3 && over; ++i) {
      const btScalar along = m.getColumn(i).dot(holdNormal);
      if (btFabs(along) > 0.9f)
        over = local[i] * along > 0 && btFabs(btFabs(local[i]) - s.half[i] - lift) < kSeamStep;
      else
        over = btFabs(local[i]) <= s.half[i];
    }
    centred = over;
  }
  if (centred) {
    // Lie down on the face nearest the surface: turn part of the way each step.
    const btMatrix3x3& m = next.getBasis();
    int up = 0;
    btScalar best = -1;
    for (int i = 0; i < 3; ++i) {
      const btScalar along = m.getColumn(i).dot(holdNormal);
      if (btFabs(along) > best) {
        best = btFabs(along);
        up = i;
      }
    }
    const btVector3 axis = m.getColumn(up) * (m.getColumn(up).dot(holdNormal) < 0 ? -1 : 1);
    const btQuaternion turn = shortestArcQuat(axis, holdNormal);
    const btQuaternion part = btQuaternion::getIdentity().slerp(turn, kFlightFlatten);
    next.setRotation((part * next.getRotation()).normalized());
    w = touch.groundSpin + (w - touch.groundSpin) * (1 - kFlightFlatten);
    return;
  }
  // Held only by an edge its centre has passed: it tips over it, turning as a cube
  // pivoting on an edge under gravity would (3 g d / 2 s^2), and slides off it (the pivot's
  // push is not modelled: it goes as down a slope of 30 degrees, friction aside).
  const btScalar d = overhang.length();
  const btVector3 out = overhang / d;
  const btVector3 axis = holdNormal.cross(out);
  btScalar size = 0;
  for (int j = 0; j < 3; ++j) size += 2 * btFabs(next.getBasis().getColumn(j).dot(out)) * half[j];
  if (!(size > 0) || axis.isZero()) return;
  const btScalar turn = 1.5f * pull * btMin(d, size * 0.5f) / (size * size) * dt;
  w += axis * turn;
  v += out * (0.5f * pull * dt);
}

void Impl::WritePoses(bool stepped) {
  // Bodies under one parent (the trash box, a turning block) share its inverse.
  const SceneObject* invParent = nullptr;
  std::uint64_t invVersion = 0;
  Mat4 invWorld(1.0f);
  Quat invRotation(1, 0, 0, 0);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i].rb || !bodies[i].inWorld) continue;
    BodyRec& b = bodies[i];
    // Unless told of a hierarchy change, the object is still under writtenParent (and the
    // object itself, likely far off in memory, need not be looked at).
    const SceneObject* p = b.writtenParent;
    bool parentMoved = false;
    if (b.reparented) {
      p = b.rb->Object().Parent();
      parentMoved = p != b.writtenParent;
      if (!parentMoved) b.reparented = false;
    }
    const btTransform& t = b.body->getWorldTransform();
    // A spinning parent would carry the object along: the body keeps its own world pose.
    // A blown-up pose compares unequal to anything, so it is caught below.
    parentMoved = parentMoved || (p && p->WorldVersion() != b.parentVersion);
    const bool bodyMoved = stepped && !(t == b.writtenBody);
    if (!parentMoved && !bodyMoved) continue;
    Rigidbody* rb = b.rb;
    SceneObject& o = rb->Object();
    const Vec3 bodyPos = FromBt(t.getOrigin());
    const Quat bodyRot = FromBt(t.getRotation());
    if (!math::IsFinite(bodyPos) || !math::IsFinite(bodyRot)) {
      // The solver blew up: restart the body at rest where its object last stood.
      bodies[i].body->setLinearVelocity(btVector3(0, 0, 0));
      bodies[i].body->setAngularVelocity(btVector3(0, 0, 0));
      if (math::IsFinite(o.Position()) && math::IsFinite(o.Rotation())) {
        Teleport(bodies[i], colliders[bodies[i].collider]);
      } else {
        bodies[i].body->setWorldTransform(btTransform::getIdentity());
        RememberWrite(bodies[i]);
      }
      continue;
    }
    const Vec3 pos = bodyPos - bodyRot * b.offset;
    if (!b.quietWrite) {
      rb->writingPose = true;
      o.SetPositionAndRotation(pos, bodyRot);
      rb->writingPose = false;
      // Game hooks on the object may have removed or added bodies meanwhile.
      if (i < bodies.size() && bodies[i].rb == rb && bodies[i].inWorld) RememberWrite(bodies[i]);
      continue;
    }
    // The same arithmetic as SetPositionAndRotation, without telling the components:
    // the body and its collider are the only ones listening, and they ignore their own write.
    if (!p) {
      o.SetLocalPlacementFromBody(pos, bodyRot);
    } else {
      if (p != invParent || p->WorldVersion() != invVersion) {
        invParent = p;
        invVersion = p->WorldVersion();
        invWorld = glm::inverse(p->LocalToWorld());
        invRotation = glm::inverse(p->Rotation());
      }
      o.SetLocalPlacementFromBody(Vec3(invWorld * Vec4(pos, 1.0f)), glm::normalize(invRotation * bodyRot));
    }
    b.writtenLocalPosition = o.LocalPosition();
    b.writtenLocalRotation = o.LocalRotation();
    b.writtenParent = p;
    b.parentVersion = p ? invVersion : 0;
    b.writtenBody = t;
    b.reparented = false;
  }
}

void Impl::Step(float dt) {
  Simulate(dt);
  WriteBackPoses();
}

void Impl::WriteBackPoses() {
  if (released) return;
  WritePoses(lastSimulated);
}

void Impl::Simulate(float dt) {
  lastSimulated = false;
  if (released) return;
  if (ToBt(owner.gravity) != world->getGravity()) owner.SetGravity(owner.gravity);
  world->getSolverInfo().m_numIterations = std::max(1, owner.solverIterations);
  int steps = 0;
  const float fixed = owner.fixedStep > 0.0f ? owner.fixedStep : 1.0f / 60.0f;
  if (dt > 0.0f && std::isfinite(dt)) {
    accumulator += dt;
    // A tiny tolerance so 5 x (1/300) makes one step of 1/60, as intended.
    steps = static_cast<int>(std::floor((accumulator + fixed * 1e-4f) / fixed));
    accumulator = std::max(0.0f, accumulator - static_cast<float>(steps) * fixed);
    steps = std::min(steps, std::max(owner.maxSubSteps, 1));  // a long stall drops time
  }
  Sync();
  for (auto& b : bodies) {
    if (!b.rb || !b.inWorld || b.collider < 0) continue;
    if (b.mass != b.rb->mass || b.gravity != b.rb->useGravity) ApplyMass(b, colliders[b.collider]);
    if (BodyFilter(b, colliders[b.collider]) != b.filter) {
      // The broadphase filter is fixed while in the world: re-enter with the new one.
      if (b.flying) Land(static_cast<int>(&b - bodies.data()));
      world->removeRigidBody(b.body.get());
      AddBody(b, colliders[b.collider]);
      b.body->activate(true);
    }
  }
  const bool simulate = steps > 0 && bodiesInWorld > 0;
  if (simulate) {
    WakeBodiesOnMovedChunks();
    flightHorizon = static_cast<btScalar>(steps) * fixed;
    StartFlights();
    for (int i = 0; i < steps; ++i) {
      world->stepSimulation(fixed, 0, fixed);
      FlyDebris(fixed);
      ++stepCount;
    }
  } else if (steps > 0) {
    chunksMoved = false;
    stepCount += static_cast<std::uint64_t>(steps);
  }
  lastSimulated = simulate;
}

// ---------------------------------------------------------------------------------------
// Queries

bool Impl::LayerAllowed(int slot, LayerMask mask) const {
  const int layer = colliders[slot].collider->Object().Layer();
  return (mask >> layer) & 1u;
}

int Impl::SlotOfObject(const btCollisionObject* o, int childIndex) const {
  switch (o->getUserIndex2()) {
    case kSingleTag:
    case kBodyTag: return o->getUserIndex();
    case kChunkTag: {
      const auto* c = static_cast<const Chunk*>(o->getUserPointer());
      if (childIndex < 0 || childIndex >= c->shape.getNumChildShapes()) return -1;
      return c->shape.getChildShape(childIndex)->getUserIndex();
    }
    default: return -1;
  }
}

bool Impl::ObjectAllowed(const btCollisionObject* o, LayerMask mask) const {
  switch (o->getUserIndex2()) {
    case kSingleTag:
    case kBodyTag: {
      const int slot = o->getUserIndex();
      if (slot < 0 || !LayerAllowed(slot, mask)) return false;
      const int body = colliders[slot].body;
      return body < 0 || !bodies[body].flying;
    }
    case kChunkTag: return true;  // children answer one by one
    default: return false;
  }
}

btTransform Impl::WorldTransformOf(int slot) const {
  const ColliderRec& r = colliders[slot];
  switch (r.place) {
    case Place::Single: return r.single->getWorldTransform();
    case Place::Chunk: return r.chunk->object.getWorldTransform() * r.chunk->shape.getChildTransform(r.child);
    case Place::Body: return bodies[r.body].body->getWorldTransform();
    case Place::None: break;
  }
  return btTransform::getIdentity();
}

float Impl::UnlimitedLength(const btVector3& from) const {
  btVector3 mn, mx;
  broadphase->getBroadphaseAabb(mn, mx);
  float far = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const btVector3 corner(i & 1 ? mx.x() : mn.x(), i & 2 ? mx.y() : mn.y(), i & 4 ? mx.z() : mn.z());
    far = std::max(far, static_cast<float>((corner - from).length()));
  }
  return far + 1.0f;
}

SceneObject* Impl::HitObject(int slot) const {
  const ColliderRec& r = colliders[slot];
  SceneObject* own = &r.collider->Object();
  if (r.place == Place::Chunk) {
    // Children of a rigid body's object count as part of that body.
    SceneObject* p = r.chunk->group->Parent();
    if (auto* rb = p ? p->GetComponent<Rigidbody>() : nullptr; rb && rb->slot >= 0 && bodies[rb->slot].inWorld)
      return p;
  }
  return own;
}

RaycastHit Impl::MakeHit(int slot, const btVector3& point, const btVector3& normal, float distance) const {
  RaycastHit h;
  h.collider = colliders[slot].collider;
  h.object = HitObject(slot);
  h.point = FromBt(point);
  const float len = static_cast<float>(normal.length());
  h.normal = len > 0.0f ? FromBt(normal) / len : Vec3(0.0f);
  h.distance = distance;
  return h;
}

int Impl::FlyerGrid::Head(std::uint64_t key) const {
  const std::size_t mask = keys.size() - 1;
  for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;; i = (i + 1) & mask) {
    if (keys[i] == key) return heads[i];
    if (keys[i] == kNoCell) return -1;
  }
}

bool Impl::FlyerInQueries(int b) const {
  const BodyRec& rec = bodies[static_cast<std::size_t>(b)];
  return rec.rb && rec.inWorld && rec.flying && !rec.rb->leavesQueries && rec.collider >= 0;
}

bool Impl::FlyersInQueries() {
  FlyerGrid& g = flyerGrid;
  if (g.built && g.step == stepCount && g.changes == flyerChanges && g.started == flyersStarted)
    return !g.items.empty();
  // Each step's flight check lists every flyer; only one started since is missing there.
  const bool everyBody = !g.built || g.started != flyersStarted;
  g.built = true;
  g.step = stepCount;
  g.changes = flyerChanges;
  g.started = flyersStarted;
  g.items.clear();
  btScalar widest = 0;
  auto add = [&](std::size_t i) {
    if (!FlyerInQueries(static_cast<int>(i))) return;
    const btVector3& c = bodies[i].body->getWorldTransform().getOrigin();
    const btScalar radius = colliders[bodies[i].collider].half.length();
    const btVector3 reach(radius, radius, radius);
    g.items.push_back({static_cast<int>(i), c - reach, c + reach});
    widest = std::max(widest, radius);
  };
  if (everyBody) {
    for (std::size_t i = 0; i < bodies.size(); ++i) add(i);
  } else {
    for (int i : flying) add(static_cast<std::size_t>(i));
  }
  g.itemSeen.assign(g.items.size(), 0);
  if (g.items.empty()) return false;
  // Cells twice a flyer's width: each lies in a few of them.
  g.cell = std::max<btScalar>(4 * widest, 1e-3f);
  g.inv = 1 / g.cell;
  g.lo = g.items[0].lo;
  g.hi = g.items[0].hi;
  std::size_t entries = 0;
  for (const auto& it : g.items) {
    g.lo.setMin(it.lo);
    g.hi.setMax(it.hi);
    entries += static_cast<std::size_t>(g.CellOf(it.hi.x()) - g.CellOf(it.lo.x()) + 1) *
               static_cast<std::size_t>(g.CellOf(it.hi.y()) - g.CellOf(it.lo.y()) + 1) *
               static_cast<std::size_t>(g.CellOf(it.hi.z()) - g.CellOf(it.lo.z()) + 1);
  }
  std::size_t size = 16;
  while (size < 2 * entries) size *= 2;
  g.keys.assign(size, FlyerGrid::kNoCell);
  g.heads.resize(size);
  g.links.clear();
  g.links.reserve(entries);
  const std::size_t mask = size - 1;
  for (int item = 0; item < static_cast<int>(g.items.size()); ++item) {
    const auto& it = g.items[static_cast<std::size_t>(item)];
    for (int z = g.CellOf(it.lo.z()); z <= g.CellOf(it.hi.z()); ++z)
      for (int y = g.CellOf(it.lo.y()); y <= g.CellOf(it.hi.y()); ++y)
        for (int x = g.CellOf(it.lo.x()); x <= g.CellOf(it.hi.x()); ++x) {
          const std::uint64_t key = FlyerGrid::Key(x, y, z);
          std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
          while (g.keys[i] != key && g.keys[i] != FlyerGrid::kNoCell) i = (i + 1) & mask;
          if (g.keys[i] == FlyerGrid::kNoCell) {
            g.keys[i] = key;
            g.heads[i] = -1;
          }
          g.links.push_back({item, g.heads[i]});
          g.heads[i] = static_cast<int>(g.links.size()) - 1;
        }
  }
  return true;
}

template <class F>
void Impl::ForFlyersNear(const btVector3& lo, const btVector3& hi, F&& f) const {
  const FlyerGrid& g = flyerGrid;
  btVector3 a = lo, b = hi;
  a.setMax(g.lo);
  b.setMin(g.hi);
  if (a.x() > b.x() || a.y() > b.y() || a.z() > b.z()) return;
  const int x0 = g.CellOf(a.x()), x1 = g.CellOf(b.x()), y0 = g.CellOf(a.y()), y1 = g.CellOf(b.y()),
            z0 = g.CellOf(a.z()), z1 = g.CellOf(b.z());
  const std::uint64_t lookup = ++g.lookups;
  const double cells = double(x1 - x0 + 1) * double(y1 - y0 + 1) * double(z1 - z0 + 1);
  if (cells >= static_cast<double>(g.items.size())) {
    // A query as wide as the flyers: every one of them once is cheaper than every cell.
    for (const auto& it : g.items)
      if (it.lo.x() <= hi.x() && it.hi.x() >= lo.x() && it.lo.y() <= hi.y() && it.hi.y() >= lo.y() &&
          it.lo.z() <= hi.z() && it.hi.z() >= lo.z())
        f(it.body);
    return;
  }
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int l = g.Head(FlyerGrid::Key(x, y, z)); l >= 0; l = g.links[static_cast<std::size_t>(l)].next) {
          const auto item = static_cast<std::size_t>(g.links[static_cast<std::size_t>(l)].item);
          if (g.itemSeen[item] == lookup) continue;
          g.itemSeen[item] = lookup;
          const auto& it = g.items[item];
          if (it.lo.x() <= hi.x() && it.hi.x() >= lo.x() && it.lo.y() <= hi.y() && it.hi.y() >= lo.y() &&
              it.lo.z() <= hi.z() && it.hi.z() >= lo.z())
            f(it.body);
        }
}

namespace {

// The flyers in queries along a ray: the grid's cells in the order the ray crosses them,
// up to its best hit so far.
void WalkFlyers(const Impl& impl, RayWalk& walk) {
  const Impl::FlyerGrid& g = impl.flyerGrid;
  btScalar enter;
  if (!RayEntersAabb(RaySeg(walk.from, walk.delta), g.lo, g.hi, 0, walk.best, enter)) return;
  const btVector3 p = walk.from + walk.delta * enter;
  int lo[3], hi[3], cell[3], step[3];
  btScalar next[3], span[3];
  for (int i = 0; i < 3; ++i) {
    lo[i] = g.CellOf(g.lo[i]);
    hi[i] = g.CellOf(g.hi[i]);
    cell[i] = std::min(std::max(g.CellOf(p[i]), lo[i]), hi[i]);
    const btScalar d = walk.delta[i];
    step[i] = d > 0 ? 1 : (d < 0 ? -1 : 0);
    if (step[i] == 0) {
      next[i] = BT_LARGE_FLOAT;
      span[i] = BT_LARGE_FLOAT;
    } else {
      const btScalar edge = static_cast<btScalar>(cell[i] + (step[i] > 0 ? 1 : 0)) * g.cell;
      next[i] = (edge - walk.from[i]) / d;
      span[i] = g.cell / std::fabs(d);
    }
  }
  const btMatrix3x3& world = btMatrix3x3::getIdentity();
  for (int guard = hi[0] - lo[0] + hi[1] - lo[1] + hi[2] - lo[2] + 3; guard > 0; --guard) {
    for (int l = g.Head(Impl::FlyerGrid::Key(cell[0], cell[1], cell[2])); l >= 0;
         l = g.links[static_cast<std::size_t>(l)].next) {
      const int b = g.items[static_cast<std::size_t>(g.links[static_cast<std::size_t>(l)].item)].body;
      if (!impl.FlyerInQueries(b)) continue;
      const Impl::BodyRec& rec = impl.bodies[static_cast<std::size_t>(b)];
      walk.Box(rec.collider, rec.body->getWorldTransform(), walk.from, walk.delta, world);
    }
    const int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
    if (next[axis] > walk.best) return;
    cell[axis] += step[axis];
    if (cell[axis] < lo[axis] || cell[axis] > hi[axis]) return;
    next[axis] += span[axis];
  }
}

}  // namespace

Impl::RayFound Impl::CastRay(const Ray& ray, float maxDistance, LayerMask mask) {
  RayFound r;
  if (released) return r;
  Sync();
  btVector3 dir;
  if (!UnitDirection(ray.direction, dir) || !math::IsFinite(ray.origin) || std::isnan(maxDistance)) return r;
  r.from = ToBt(ray.origin);
  // Nothing lies beyond the world's bounds; a shorter ray keeps the hit point precise.
  r.length = maxDistance;
  if (maxDistance < 0.0f || maxDistance > kLongQuery) {
    const float reach = UnlimitedLength(r.from);
    r.length = maxDistance < 0.0f ? reach : std::min(maxDistance, reach);
  }
  if (!(r.length > 0.0f)) return r;
  r.to = r.from + dir * r.length;
  rayStack.clear();
  RayWalk walk(*this, rayStack, mask, r.from, r.to);
  const RaySeg seg(r.from, walk.delta);
  for (const btDbvt& set : broadphase->m_sets)
    walk.Walk(set.m_root, seg, 0, [&](const btDbvtNode* leaf) {
      const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
      walk.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    });
  if (FlyersInQueries()) WalkFlyers(*this, walk);
  r.slot = walk.slot;
  r.fraction = static_cast<float>(walk.best);
  r.normal = walk.normal;
  return r;
}

std::optional<RaycastHit> Impl::Raycast(const Ray& ray, float maxDistance, LayerMask mask) {
  const RayFound r = CastRay(ray, maxDistance, mask);
  if (r.slot < 0) return std::nullopt;
  return MakeHit(r.slot, r.from.lerp(r.to, r.fraction), r.normal, r.fraction * r.length);
}

SceneObject* Impl::RaycastObject(const Ray& ray, float maxDistance, LayerMask mask) {
  const RayFound r = CastRay(ray, maxDistance, mask);
  return r.slot < 0 ? nullptr : HitObject(r.slot);
}

namespace {

// A sphere that reaches no further than this into a box only touches it. Cubes two
// places from a dig's centre lie exactly a dig radius away; rounding must not decide.
constexpr btScalar kTouching = 1e-5f;

// Whether a sphere of radius r about p (in a box's own frame) overlaps the box of half
// extents h: its centre inside, or the box's nearest point closer than r (touching is not
// enough).
bool SphereMeetsBox(const btVector3& p, btScalar r, const btVector3& h) {
  btScalar d2 = 0;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const btScalar out = btFabs(p[i]) - h[i];
    if (out >= 0) inside = false;
    if (out > 0) d2 += out * out;
  }
  const btScalar reach = r - kTouching;
  return inside || (reach > 0 && d2 < reach * reach);
}

// Calls leaf(node) for every leaf of a tree whose bounds overlap [lo, hi] grown by pad.
template <class Leaf>
void WalkBounds(std::vector<Impl::RayEntry>& stack, const btDbvtNode* root, const btVector3& lo, const btVector3& hi,
                btScalar pad, Leaf&& leaf) {
  if (!root) return;
  const std::size_t base = stack.size();
  stack.push_back({root, 0});
  while (stack.size() > base) {
    const btDbvtNode* n = stack.back().node;
    stack.pop_back();
    const btVector3& mn = n->volume.Mins();
    const btVector3& mx = n->volume.Maxs();
    if (mn.x() - pad > hi.x() || mx.x() + pad < lo.x() || mn.y() - pad > hi.y() || mx.y() + pad < lo.y() ||
        mn.z() - pad > hi.z() || mx.z() + pad < lo.z())
      continue;
    if (n->isleaf()) {
      leaf(n);
    } else {
      stack.push_back({n->childs[1], 0});
      stack.push_back({n->childs[0], 0});
    }
  }
}

// The slots of every collider a sphere overlaps, each once (the query stamp marks them),
// in no particular order: Bullet's trees, each compound's own, and the flyers in queries.
void SphereOverlaps(Impl& impl, const btVector3& c, btScalar r, LayerMask mask, std::vector<int>& slots) {
  auto offer = [&](int s, const btTransform& t, const btVector3& p) {
    if (s < 0) return;
    Impl::ColliderRec& rec = impl.colliders[static_cast<std::size_t>(s)];
    if (rec.seen == impl.queryStamp || !SphereMeetsBox(t.invXform(p), r, rec.half) || !impl.LayerAllowed(s, mask))
      return;
    rec.seen = impl.queryStamp;
    slots.push_back(s);
  };
  const btVector3 reach(r, r, r);
  impl.rayStack.clear();
  for (const btDbvt& set : impl.broadphase->m_sets)
    WalkBounds(impl.rayStack, set.m_root, c - reach, c + reach, 0, [&](const btDbvtNode* leaf) {
      const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (!impl.ObjectAllowed(o, mask)) return;
      const btTransform& t = o->getWorldTransform();
      if (o->getUserIndex2() != Impl::kChunkTag) {
        offer(o->getUserIndex(), t, c);
        return;
      }
      const btCompoundShape& shape = static_cast<const Impl::Chunk*>(o->getUserPointer())->shape;
      const btVector3 local = t.invXform(c);
      auto child = [&](int i) { offer(shape.getChildShape(i)->getUserIndex(), shape.getChildTransform(i), local); };
      if (const btDbvt* tree = shape.getDynamicAabbTree()) {
        WalkBounds(impl.rayStack, tree->m_root, local - reach, local + reach, kChildBoundsPad,
                   [&](const btDbvtNode* n) { child(n->dataAsInt); });
      } else {
        for (int i = 0; i < shape.getNumChildShapes(); ++i) child(i);
      }
    });
  if (impl.FlyersInQueries())
    impl.ForFlyersNear(c - reach, c + reach, [&](int b) {
      if (!impl.FlyerInQueries(b)) return;
      const Impl::BodyRec& rec = impl.bodies[static_cast<std::size_t>(b)];
      offer(rec.collider, rec.body->getWorldTransform(), c);
    });
}

}  // namespace

std::vector<BoxCollider*> Impl::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  std::vector<BoxCollider*> out;
  if (released) return out;
  Sync();
  if (!math::IsFinite(center) || !(radius >= 0.0f) || std::isinf(radius)) return out;
  ++queryStamp;
  std::vector<int> slots;
  SphereOverlaps(*this, ToBt(center), radius, mask, slots);
  std::sort(slots.begin(), slots.end(), [this](int a, int b) { return colliders[a].serial < colliders[b].serial; });
  out.reserve(slots.size());
  for (int s : slots) out.push_back(colliders[s].collider);
  return out;
}

std::vector<RaycastHit> Impl::SphereCastAll(const Ray& ray, float radius, float maxDistance, LayerMask mask) {
  std::vector<RaycastHit> out;
  if (released) return out;
  Sync();
  btVector3 dir;
  if (!UnitDirection(ray.direction, dir) || !math::IsFinite(ray.origin) || std::isnan(maxDistance) ||
      !(radius >= 0.0f) || std::isinf(radius))
    return out;
  const btVector3 from = ToBt(ray.origin);
  float length = maxDistance;
  if (maxDistance < 0.0f || maxDistance > kLongQuery) {
    const float reach = UnlimitedLength(from) + radius;
    length = maxDistance < 0.0f ? reach : std::min(maxDistance, reach);
  }
  if (!(length > 0.0f)) return out;
  const btVector3 to = from + dir * length;
  btSphereShape sphere(std::max(radius, kMinHalfExtent));
  ++queryStamp;
  SweepCallback cb(*this, mask);
  const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
  world->convexSweepTest(&sphere, fromPose, toPose, cb, 0.0f);
  const bool flyers = FlyersInQueries();
  const btScalar swept = sphere.getRadius();
  if (flyers) {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btVector3 reach(swept, swept, swept);
    ForFlyersNear(lo - reach, hi + reach, [&](int b) {
      if (!FlyerInQueries(b)) return;
      btRigidBody* body = bodies[static_cast<std::size_t>(b)].body.get();
      btCollisionWorld::objectQuerySingle(&sphere, fromPose, toPose, body, body->getCollisionShape(),
                                          body->getWorldTransform(), cb, 0.0f);
    });
  }
  // Bullet's cast skips what the sphere already overlaps where it starts; those are hits
  // too, at distance 0 (point: the start, normal: against the sweep), by OverlapSphere's rule.
  ++queryStamp;
  std::vector<int> start;
  SphereOverlaps(*this, from, swept, mask, start);
  for (int s : start) {
    const SweepCallback::Hit h{s, 0.0f, from, -dir};
    auto it = std::find_if(cb.hits.begin(), cb.hits.end(), [s](const SweepCallback::Hit& x) { return x.slot == s; });
    if (it != cb.hits.end())
      *it = h;
    else
      cb.hits.push_back(h);
  }
  std::sort(cb.hits.begin(), cb.hits.end(), [this](const SweepCallback::Hit& a, const SweepCallback::Hit& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return colliders[a.slot].serial < colliders[b.slot].serial;
  });
  out.reserve(cb.hits.size());
  for (const auto& h : cb.hits) out.push_back(MakeHit(h.slot, h.point, h.normal, h.fraction * length));
  return out;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::Simulate(float dt) { impl_->Simulate(dt); }
void PhysicsWorld::WriteBackPoses() { impl_->WriteBackPoses(); }

void PhysicsWorld::SetGravity(const Vec3& g) {
  gravity = g;
  if (impl_->released) return;
  impl_->world->setGravity(ToBt(g));
  // The world updates awake bodies only; sleeping ones would wake up with the old pull.
  for (auto& b : impl_->bodies)
    if (b.rb && b.inWorld && b.rb->useGravity) {
      b.body->setGravity(ToBt(g));
      b.body->activate(true);
    }
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::LetDebrisThrough(SceneObject& parent) { impl_->LetDebrisThrough(parent); }

void PhysicsWorld::ReserveBodies(std::size_t more) {
  if (impl_->released) return;
  impl_->bodies.reserve(impl_->bodies.size() + more);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask) {
  return impl_->Raycast(ray, maxDistance, mask);
}

SceneObject* PhysicsWorld::RaycastObject(const Ray& ray, float maxDistance, LayerMask mask) {
  return impl_->RaycastObject(ray, maxDistance, mask);
}

std::vector<BoxCollider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  return impl_->OverlapSphere(center, radius, mask);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                                    LayerMask mask) {
  return impl_->SphereCastAll(ray, radius, maxDistance, mask);
}

std::size_t PhysicsWorld::CollisionObjectCount() const {
  if (impl_->released) return 0;
  impl_->Sync();
  return static_cast<std::size_t>(impl_->world->getNumCollisionObjects());
}

std::size_t PhysicsWorld::RigidbodyCount() const {
  impl_->Sync();
  return impl_->bodiesInWorld;
}

std::size_t PhysicsWorld::AwakeBodyCount() const {
  std::size_t n = 0;
  for (const auto& b : impl_->bodies)
    if (b.rb && b.inWorld && (b.flying ? !b.flyingAsleep : b.body->isActive())) ++n;
  return n;
}

void PhysicsWorld::ReleaseAll() { impl_->Release(); }

void PhysicsWorld::Register(BoxCollider* c) { impl_->Register(c); }
void PhysicsWorld::Unregister(BoxCollider* c) { impl_->Unregister(c); }
void PhysicsWorld::MarkDirty(BoxCollider* c) { impl_->MarkDirty(c); }
void PhysicsWorld::Register(Rigidbody* b) { impl_->Register(b); }
void PhysicsWorld::Unregister(Rigidbody* b) { impl_->Unregister(b); }
void PhysicsWorld::MarkDirty(Rigidbody* b) { impl_->MarkDirty(b); }

}  // namespace platform
