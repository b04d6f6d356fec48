#include "soil/MyPhysics.h"

#include <cstddef>
#include <new>
#include <typeinfo>
#include <vector>

#include "core/Layers.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshRenderer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace unearth {

using platform::kAllLayers;
using platform::LayerMask;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define UNEARTH_POOL_RECORDS 0  // the sanitizer must see every record's own allocation
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNEARTH_POOL_RECORDS 0
#endif
#endif
#ifndef UNEARTH_POOL_RECORDS
#define UNEARTH_POOL_RECORDS 1
#endif

// Fixed-size blocks for soil records, carved from chunks that are kept for reuse by the
// next block. Scenes run on the main thread only, as does this.
class RecordPool {
 public:
  static constexpr std::size_t kSlot =
      (sizeof(MyPhysics) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  // Chunks of one huge page where the system has them: a check that reads every record
  // of a big block then misses the address cache once a chunk instead of once a page.
  static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
  static constexpr std::size_t kPerChunk = kChunkBytes / kSlot;

  void* Take() {
    if (free_) {
      Free* f = free_;
      free_ = f->next;
      return f;
    }
    if (used_ == kPerChunk || chunks_.empty()) {
      void* chunk = ::operator new(kChunkBytes, std::align_val_t(kChunkBytes));
#if defined(__linux__)
      madvise(chunk, kChunkBytes, MADV_HUGEPAGE);  // a request; without it, ordinary pages
#endif
      chunks_.push_back(static_cast<unsigned char*>(chunk));
      used_ = 0;
    }
    return chunks_.back() + kSlot * used_++;
  }
  void Give(void* p) {
    Free* f = static_cast<Free*>(p);
    f->next = free_;
    free_ = f;
  }

 private:
  struct Free {
    Free* next;
  };
  std::vector<unsigned char*> chunks_;
  std::size_t used_ = 0;
  Free* free_ = nullptr;
};

#if UNEARTH_POOL_RECORDS
// Never destroyed: records may be freed by scenes that outlive static destruction.
RecordPool& Pool() {
  static RecordPool* pool = new RecordPool();
  return *pool;
}
#endif

// The face of a cube (the renderer's bit: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z) whose
// normal is nearest a direction in the cube's own axes.
std::uint32_t FaceOf(const Vec3& d) {
  const Vec3 a = glm::abs(d);
  if (a.x >= a.y && a.x >= a.z) return d.x > 0.0f ? 1u : 0u;
  if (a.y >= a.z) return d.y > 0.0f ? 3u : 2u;
  return d.z > 0.0f ? 5u : 4u;
}

constexpr std::uint8_t kAllFaces = 63;

}  // namespace

void* MyPhysics::operator new(std::size_t size) {
#if UNEARTH_POOL_RECORDS
  if (size == sizeof(MyPhysics)) return Pool().Take();
#endif
  return ::operator new(size);
}

void MyPhysics::operator delete(void* p, [[maybe_unused]] std::size_t size) {
  if (!p) return;
#if UNEARTH_POOL_RECORDS
  if (size == sizeof(MyPhysics)) {
    Pool().Give(p);
    return;
  }
#endif
  // Unsized: clang leaves sized deallocation off unless asked (-fsized-deallocation).
  ::operator delete(p);
}

void MyPhysics::Load(FieldReader&) {}

void MyPhysics::OnDestroyed() {
  Counts& counts = GetScene().State<Counts>();
  ++counts.gone;
  if (graphStamp_ != 0 && graphStamp_ == counts.stamp) counts.goneNodes.push_back(graphNode_);
  LeaveBlock();
}

std::uint64_t MyPhysics::GoneCount(const Scene& scene) {
  const Counts* c = scene.FindState<Counts>();
  return c ? c->gone : 0;
}

std::uint64_t MyPhysics::RecastCount(const Scene& scene) {
  const Counts* c = scene.FindState<Counts>();
  return c ? c->recast : 0;
}

void MyPhysics::SetCovered(std::uint8_t faces) {
  covered_ = faces;
  if (MeshRenderer* r = Object().GetComponent<MeshRenderer>()) {
    r->coveredFaces = faces;
    r->enclosed = faces == kAllFaces;
  }
}

void MyPhysics::UncoverToward(const MyPhysics* gone, std::size_t slot) {
  // A slot names the cube that left, or nothing once it is destroyed; one naming another
  // cube still there keeps that face covered.
  const MyPhysics* named = sixFacePhysics[slot].get();
  if (named && named != gone) return;
  SetCovered(static_cast<std::uint8_t>(covered_ & ~(1u << ((slotFaces_ >> (3 * slot)) & 7u))));
}

void MyPhysics::LeaveBlock() {
  // A clear throws off every cube: most neighbours are shown whole already and cost no lookup.
  if (covered_) SetCovered(0);
  // Slots come in opposite pairs (down, up; back, forward; left, right): a neighbour's slot
  // toward this cube is the opposite of this cube's slot toward it.
  static constexpr std::size_t kOpposite[6] = {1, 0, 4, 5, 2, 3};
  for (std::size_t i = 0; i < sixFacePhysics.size(); ++i)
    if (MyPhysics* p = sixFacePhysics[i].get(); p && p->covered_) p->UncoverToward(this, kOpposite[i]);
}

SceneObject* MyPhysics::GetDirectionRayObject(SceneObject* target, Vec3 direction, float checkDistance) {
  const LayerMask everyLayerButIgnoreRay = kAllLayers & ~(1u << Layers::IGNORE_RAY);
  return target->GetScene().Physics().RaycastObject(Ray{target->Position(), direction}, checkDistance,
                                                     everyLayerButIgnoreRay);
}

SixFaceObj MyPhysics::GetSixFaceObj(SceneObject* targetObj, float distance) {
  SixFaceObj s;
  s.downObj = GetDirectionRayObject(targetObj, Vec3(0, -1, 0), distance);
  s.upObj = GetDirectionRayObject(targetObj, Vec3(0, 1, 0), distance);
  s.backObj = GetDirectionRayObject(targetObj, Vec3(0, 0, -1), distance);
  s.leftObj = GetDirectionRayObject(targetObj, Vec3(-1, 0, 0), distance);
  s.forwardObj = GetDirectionRayObject(targetObj, Vec3(0, 0, 1), distance);
  s.rightObj = GetDirectionRayObject(targetObj, Vec3(1, 0, 0), distance);
  return s;
}

namespace {

// A cube's record, found by its exact type (nothing derives from it): a compare per
// component instead of a cast, on each of a spawn's hundred thousand rays.
MyPhysics* RecordOf(const SceneObject& o) {
  for (const auto& owned : o.Components()) {
    const Component* c = owned.get();
    if (typeid(*c) == typeid(MyPhysics) && !c->IsDestroyed()) return static_cast<MyPhysics*>(owned.get());
  }
  return nullptr;
}

}  // namespace

void MyPhysics::GetInfoThisCubeSoil() {
  ++GetScene().State<Counts>().recast;
  sixFaceObj = GetSixFaceObj(&Object(), kNeighbourDistance);
  if (sixFaceObj.downObj && sixFaceObj.downObj->Layer() == Layers::PLANE_LAYER) sixFaceObj.downObj.reset();
  // The support check reads every filled slot as a soil cube. A ray that meets
  // something else (a child collider of the buried object, a prop) leaves its slot
  // empty rather than naming an object without a record.
  Ref<SceneObject>* slots[6] = {&sixFaceObj.downObj, &sixFaceObj.upObj,      &sixFaceObj.backObj,
                                &sixFaceObj.leftObj, &sixFaceObj.forwardObj, &sixFaceObj.rightObj};
  for (std::size_t i = 0; i < 6; ++i) {
    SceneObject* hit = slots[i]->get();
    MyPhysics* other = hit ? RecordOf(*hit) : nullptr;
    if (!other) slots[i]->reset();
    // An unchanged neighbour (rays cast again) keeps its reference: no count goes up and down.
    if (sixFacePhysics[i].get() != other) sixFacePhysics[i] = other;
  }
  // Each slot's world axis in the cube's own axes names the face it covers.
  static const Vec3 kSlotAxes[6] = {Vec3(0, -1, 0), Vec3(0, 1, 0),  Vec3(0, 0, -1),
                                    Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)};
  const Quat toLocal = glm::inverse(Object().Rotation());
  slotFaces_ = 0;
  std::uint8_t covered = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint32_t face = FaceOf(toLocal * kSlotAxes[i]);
    slotFaces_ |= face << (3 * i);
    if (const MyPhysics* n = sixFacePhysics[i].get(); n && !n->isBroken) covered |= static_cast<std::uint8_t>(1u << face);
  }
  SetCovered(covered);
}

}  // namespace unearth
