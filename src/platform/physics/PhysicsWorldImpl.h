// Bullet side of PhysicsWorld. Private to the physics module (and to the benchmark that
// compares our queries against bare Bullet on the same world).
//
// Every BoxCollider owns one btBoxShape (user index = its slot) and sits in one place:
//  - chunk: a child of a compound object shared by up to kChunkCapacity colliders with
//    the same direct parent and trigger flag, near one another (a cell of the parent's
//    space, some five colliders wide); the compound is a kinematic body that follows the
//    parent's world pose, so bodies resting on a turning block turn with it;
//  - single: its own static collision object (top-level colliders);
//  - body: the shape of the btRigidBody of the Rigidbody on the same object;
//  - none: inactive object, disabled collider, a placement that is not finite, or not
//    yet placed.
// Changes are queued (dirty slots) and applied by Sync, which every query and every step
// calls first. Static objects are kept asleep and the world does not refresh sleeping
// bounds, so only what moved costs work.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct PhysicsWorld::Impl {
  static constexpr int kChunkCapacity = 128;
  // Cell edge in colliders: 5 x 5 x 5 cubes of a block fill one compound. Compact
  // compounds keep both rays and resting bodies cheap (a body pays for every child of a
  // compound it touches).
  static constexpr float kCellColliders = 5.0f;
  // Tags in btCollisionObject::getUserIndex2(): what the object is.
  static constexpr int kSingleTag = 1;  // user index = collider slot
  static constexpr int kChunkTag = 2;   // user pointer = Chunk; children's shapes carry slots
  static constexpr int kBodyTag = 3;    // user index = collider slot
  // In getUserIndex3(): the object's shape changed, its cached contacts are stale.
  static constexpr int kStaleContacts = 1;

  enum class Place : std::uint8_t { None, Single, Chunk, Body };

  struct Group;

  struct Chunk {
    Group* group = nullptr;
    bool trigger = false;
    bool queued = false;      // in dirtyChunks
    bool inWorld = false;
    bool shrunk = false;      // a child left or got smaller: local bounds need a rebuild
    int addedSinceOptimize = 0;
    std::uint64_t movedStep = 0;  // the step before which the compound last moved
    std::uint64_t cell = 0;       // key in its group's cell map
    std::uint64_t changes = 0;    // children added, moved or taken out
    int riders = 0;               // debris carried on it outside Bullet (kept while any)
    // For flown debris: its `changes` when last looked at, and whether the compound
    // moved or its children changed since the last step.
    std::uint64_t flightChanges = 0;
    bool flightMoved = false;
    // Its children's world poses as flown debris met them in a step (a pile of flyers
    // meets the same few), by child index, with the step each was worked out at and half
    // the size of its world bounds.
    struct FlightPose {
      btTransform pose;
      btVector3 reach;
      std::uint64_t step = 0;
    };
    std::vector<FlightPose> flightPoses;
    btCompoundShape shape{true, kChunkCapacity};
    btRigidBody object{btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr)};
  };

  // The chunks of every collider under one direct parent.
  struct Group {
    std::shared_ptr<detail::LifeAnchor> parent;  // keeps the key unique while held
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::uint64_t version = 0;  // parent's world version the chunks were placed at
    Vec3 scale{1.0f};           // parent's lossy scale the children were placed at
    float cellSize = 0.0f;      // in the parent's local units, set by the first collider
    std::unordered_map<std::uint64_t, std::vector<Chunk*>> cells;
    bool letsDebrisThrough = false;  // see PhysicsWorld::LetDebrisThrough
    SceneObject* Parent() const { return static_cast<SceneObject*>(parent->target); }
  };

  struct ColliderRec {
    BoxCollider* collider = nullptr;
    std::unique_ptr<btBoxShape> shape;
    Place place = Place::None;
    std::unique_ptr<btCollisionObject> single;
    Chunk* chunk = nullptr;
    int child = -1;
    int body = -1;  // slot of the Rigidbody on the same object
    bool dirty = false;
    bool trigger = false;  // as applied to Bullet
    btVector3 half{-1, -1, -1};
    std::uint64_t serial = 0;  // registration order: the order overlap results come in
    std::uint64_t seen = 0;    // query stamp, to report a collider once
    std::uint64_t movedStep = 0;  // singles: the step before which it last moved
  };

  struct BodyRec {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    int collider = -1;
    bool inWorld = false;
    bool dirty = false;
    // The object may have changed parents since writtenParent was taken (set by every
    // hierarchy change): until then the pose write trusts writtenParent and leaves the
    // object alone, which saves a visit to every still body's object at every step.
    bool reparented = true;
    float mass = 1.0f;     // as applied
    bool gravity = true;   // as applied
    int filter = 0;        // broadphase group as applied
    Vec3 offset{0.0f};     // collider centre from the object's origin, object axes, scaled
    // What the last write put into the object, to tell our writes from game code.
    Vec3 writtenLocalPosition{0.0f};
    Quat writtenLocalRotation{1, 0, 0, 0};
    const SceneObject* writtenParent = nullptr;
    std::uint64_t parentVersion = 0;
    // The body pose that write came from: a step that leaves it alone writes nothing.
    btTransform writtenBody = btTransform::getIdentity();
    // No other collider on the object: nothing else follows the object's moves, so the
    // pose is written without notifying its components.
    bool quietWrite = false;
    // Debris that can meet nothing but the floor: left in Bullet's world with simulation
    // switched off, flown by FlyDebris. See there.
    bool flying = false;
    bool flyingAsleep = false;
    float flyingRest = 0.0f;  // seconds it has lain still on the floor (or on a compound)
    // Flown debris asleep on a block's compounds (a turning block): carried with them, its
    // pose kept in their frame, until a child of one of them changes.
    static constexpr int kRideChunks = 4;
    Chunk* riding = nullptr;  // the first of them: they share one pose
    Chunk* rideOn[kRideChunks] = {};
    std::uint64_t rideChanges[kRideChunks] = {};
    int rideCount = 0;
    btTransform rideLocal = btTransform::getIdentity();
    // The block it has lain still on while in Bullet (its contacts come and go).
    std::shared_ptr<detail::LifeAnchor> restOn;
  };

  explicit Impl(PhysicsWorld& owner);
  ~Impl();
  void Release();

  // Registration.
  void Register(BoxCollider* c);
  void Unregister(BoxCollider* c);
  void MarkDirty(BoxCollider* c);
  void Register(Rigidbody* b);
  void Unregister(Rigidbody* b);
  void MarkDirty(Rigidbody* b);
  void HierarchyChanged(Rigidbody* b);
  btRigidBody* BodyOf(const Rigidbody* b) const;
  bool IsAsleep(const Rigidbody* b) const;
  void Wake(const Rigidbody* b);

  void LetDebrisThrough(SceneObject& parent);
  // Whether debris passes through this collision object (a chunk of such a parent's).
  static bool LetsDebrisThrough(const btCollisionObject* o);

  // Sync and step.
  void Sync();
  void Step(float dt);
  void Simulate(float dt);
  void WriteBackPoses();

  // Queries (Sync first).
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask);
  SceneObject* RaycastObject(const Ray& ray, float maxDistance, LayerMask mask);
  // The nearest hit of a ray as Raycast finds it: its slot (-1: none) and where it lies.
  struct RayFound {
    int slot = -1;
    float fraction = 0.0f, length = 0.0f;
    btVector3 from, to, normal;
  };
  RayFound CastRay(const Ray& ray, float maxDistance, LayerMask mask);
  std::vector<BoxCollider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask);
  std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance,
                                        LayerMask mask);

  // Flown bodies that stay in queries (debris without leavesQueries): Bullet's trees no
  // longer hold them, so queries look them up in a grid of their bounds, built at the
  // first query after anything could have moved them (a step, a new flyer, a resized
  // one) and checked body by body when read.
  struct FlyerGrid {
    bool built = false;
    std::uint64_t step = 0, changes = 0, started = 0;
    btScalar cell = 1, inv = 1;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // all flyers' bounds
    struct Item {
      int body;
      btVector3 lo, hi;
    };
    std::vector<Item> items;
    mutable std::vector<std::uint64_t> itemSeen;  // per item, the lookup that last gave it
    mutable std::uint64_t lookups = 0;
    // Open addressing: a cell's key (kNoCell: free) and the first of its links.
    static constexpr std::uint64_t kNoCell = ~std::uint64_t{0};
    std::vector<std::uint64_t> keys;
    std::vector<int> heads;
    struct Link {
      int item, next;
    };
    std::vector<Link> links;
    int CellOf(btScalar x) const {
      const btScalar c = std::floor(x * inv);
      return static_cast<int>(c < -1e9f ? -1e9f : (c > 1e9f ? 1e9f : c));
    }
    static std::uint64_t Key(int x, int y, int z) {
      const auto u = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1fffffu); };
      return u(x) | (u(y) << 21) | (u(z) << 42);
    }
    // The first link of a cell, -1 if empty.
    int Head(std::uint64_t key) const;
  };
  FlyerGrid flyerGrid;
  // A ray's walk through Bullet's trees: the nodes still to look at, kept between rays.
  struct RayEntry {
    const btDbvtNode* node;
    btScalar enter;
  };
  std::vector<RayEntry> rayStack;
  // The grid's cues to look again besides a step: a flyer resized, a body that starts
  // in flight when it is added (not yet in `flying`). A flyer that lands, goes or changes
  // layer is caught when its entry is read.
  std::uint64_t flyerChanges = 0, flyersStarted = 0;
  // Brings the grid up to date (Sync first); false if no flyer is in queries.
  bool FlyersInQueries();
  // Whether body slot `b` is still a flyer in queries, as the grid holds it.
  bool FlyerInQueries(int b) const;
  // Calls f(body slot) once for every flyer whose bounds overlap [lo, hi].
  template <class F>
  void ForFlyersNear(const btVector3& lo, const btVector3& hi, F&& f) const;

  // Helpers shared by the query callbacks.
  bool LayerAllowed(int slot, LayerMask mask) const;
  // Slot of the collider behind a collision object (and compound child), or -1.
  int SlotOfObject(const btCollisionObject* o, int childIndex) const;
  // Whether an object-level filter can already reject this object.
  bool ObjectAllowed(const btCollisionObject* o, LayerMask mask) const;
  btTransform WorldTransformOf(int slot) const;
  float UnlimitedLength(const btVector3& from) const;
  RaycastHit MakeHit(int slot, const btVector3& point, const btVector3& normal,
                     float distance) const;
  SceneObject* HitObject(int slot) const;

  PhysicsWorld& owner;
  bool released = false;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<ColliderRec> colliders;
  std::vector<int> freeColliders;
  std::vector<BodyRec> bodies;
  std::vector<int> freeBodies;
  std::vector<int> dirty;
  std::vector<int> dirtyBodies;
  std::vector<Chunk*> dirtyChunks;
  std::vector<btCollisionObject*> staleContacts;
  std::vector<std::unique_ptr<Group>> groups;
  std::unordered_map<const void*, Group*> groupByKey;
  // Parents whose children debris passes through (held so a key stays unique while listed).
  std::vector<std::shared_ptr<detail::LifeAnchor>> debrisThrough;
  std::uint64_t nextSerial = 1;
  std::uint64_t queryStamp = 0;
  std::uint64_t stepCount = 1;
  bool chunksMoved = false;
  std::size_t bodiesInWorld = 0;
  float accumulator = 0.0f;
  bool lastSimulated = false;  // the last Simulate stepped bodies
  // Flying debris: what it can meet. Floors are wide flat static boxes (the ground); the
  // other statics (a block's compounds, single boxes) lie inside `solids`: the flyer meets
  // both itself. Everything else that debris collides with (resting ordinary bodies) lies
  // inside `obstacles`, and a flyer near one goes back to Bullet.
  struct Floor {
    btScalar top, minX, maxX, minZ, maxZ;
  };
  std::vector<Floor> floors;
  btVector3 solidsMin{0, 0, 0}, solidsMax{0, 0, 0};
  bool anySolid = false;
  bool solidsMoved = false;  // one of them moved or changed since the last step
  btVector3 obstaclesMin{0, 0, 0}, obstaclesMax{0, 0, 0};
  bool anyObstacle = false;
  // Each obstacle's bounds over the frame about to be stepped (flightHorizon seconds):
  // debris clear of all of them meets nothing but floors and solids until the next frame
  // looks again.
  std::vector<std::pair<btVector3, btVector3>> obstacleBoxes;
  // A box a flyer may touch in this step (a compound's child or a single), found anew
  // each step; kept here so a step allocates nothing.
  struct SolidBox {
    const btTransform* pose;  // the single's own, or the compound's record of its child
    btVector3 half;
    Chunk* chunk = nullptr;  // null: a single static
    btVector3 reach;         // half the size of its world bounds
  };
  std::vector<SolidBox> solidBoxes;
  // The nodes still to look at in the walk that finds them, kept between steps.
  std::vector<const btDbvtNode*> solidWalk;
  btScalar flightHorizon = 0;
  // Awake ordinary bodies: where each may be within half a second, and anywhere below.
  std::vector<std::pair<btVector3, btVector3>> movers;
  std::vector<int> flying;  // body slots in flight
  // Per body slot, this frame: the compounds it touches.
  struct Touch {
    Chunk* chunks[BodyRec::kRideChunks] = {};
    int count = 0;
    bool holds = false;   // one of them holds it up
    bool others = false;  // it touches something else too, or too many compounds, or two blocks
  };
  std::vector<Touch> touching;

 private:
  void Apply(int slot);
  Place Desired(const ColliderRec& r, SceneObject** parent) const;
  void Leave(int slot);
  void EnterSingle(int slot);
  void EnterChunk(int slot, SceneObject* parent);
  void EnterBody(int slot);
  void UpdateInPlace(int slot);
  bool ResizeShape(ColliderRec& r, const Vec3& lossyScale);
  btTransform ChildTransform(const ColliderRec& r, const Vec3& parentScale) const;
  btTransform ObjectTransform(const ColliderRec& r) const;
  void ApplyBody(int b);
  void Teleport(BodyRec& b, const ColliderRec& r);
  void RememberWrite(BodyRec& b);
  void ApplyMass(BodyRec& b, const ColliderRec& r);
  void SettleResized(BodyRec& b, const btVector3& oldHalf, const ColliderRec& r);
  int BodyFilter(const BodyRec& b, const ColliderRec& r) const;
  void AddBody(BodyRec& b, const ColliderRec& r);
  void CleanPairs(btCollisionObject* o);
  void DropStaleContacts();
  void QueueChunk(Chunk* c);
  Group* GroupFor(SceneObject* parent);
  Chunk* OpenChunk(Group* g, const ColliderRec& r, bool trigger);
  void SetChunkPose(Chunk& c, const SceneObject& parent);
  void SyncGroups();
  void SyncChunks();
  void WakeBodiesOnMovedChunks();
  void WritePoses(bool stepped);
  void UpdateBodyAabb(BodyRec& b);
  void RemoveBody(BodyRec& b);
  void GatherFlightWorld();
  bool MayStartInFlight(const BodyRec& b, const ColliderRec& r) const;
  bool CanOnlyMeetFloors(const BodyRec& b, const ColliderRec& r) const;
  void StartFlights();
  void FlyDebris(btScalar dt);
  // Flown debris against the solids near its step (see there).
  struct SolidTouch {
    Chunk* chunks[BodyRec::kRideChunks] = {};
    int count = 0;
    bool holds = false;         // a compound holds it up
    bool single = false;        // it touches a single static
    bool others = false;        // more compounds than it can ride, or of two blocks
    btVector3 groundVelocity{0, 0, 0};  // of the surface holding it up, where it is
    btVector3 groundSpin{0, 0, 0};
  };
  void FindSolids(const btVector3& lo, const btVector3& hi, const SceneObject* self);
  void MeetSolids(BodyRec& b, const btTransform& from, btTransform& next, btVector3& v, btVector3& w, btScalar dt,
                  SolidTouch& touch);
  void StartRiding(BodyRec& b, Chunk* const* chunks, int count);
  bool SolidMovedNear(const BodyRec& b, const ColliderRec& r) const;
  void Land(int slot);
  void FindRestingOnChunks();
  bool MayRide(const BodyRec& b, const ColliderRec& r) const;
  bool RestOnBlock(BodyRec& b, const Touch& t);
  void StopRiding(BodyRec& b);
  void Link(int slot, int body);
};

inline PhysicsWorld::Impl& ImplOf(PhysicsWorld& world) { return *world.impl_; }

}  // namespace platform
