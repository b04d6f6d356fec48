// A soil cube's record: its six neighbours and the flags through which spawning,
// preparation, digging and the support analysis tell one another about it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/GameTypes.h"
#include "soil/SixFaceObj.h"

namespace unearth {

class MyPhysics final : public Component {
 public:
  SixFaceObj sixFaceObj;
  Vec3 coord{0.0f};
  bool checkSpreadComplete = false;
  bool isBroken = false;
  bool foundation = false;
  bool connectFoundation = false;

  // The records of the six neighbours, in the slot order of SixFaceObj (down, up, back,
  // left, forward, right); filled with sixFaceObj so the support check need not look
  // the component up on every visit. Empty where the slot is.
  std::array<Ref<MyPhysics>, 6> sixFacePhysics;

  // Ray length that reaches a face neighbour's collider from a cube's centre.
  static constexpr float kNeighbourDistance = 0.2f;

  // Fills sixFaceObj by six rays of 0.2 from the cube's centre; the ground plane is no
  // down neighbour, and neither is anything that is not a soil cube.
  void GetInfoThisCubeSoil();

  // The cube has left the block (dug, fallen, thrown off, parked): it is drawn whole again,
  // and so are its neighbours' faces toward it. Re-parenting, deactivating and
  // destroying the cube call it; a cube that falls where it is calls it itself.
  void LeaveBlock();

  void Load(FieldReader& r);
  void OnDestroyed() override;
  void OnHierarchyChanged() override { LeaveBlock(); }
  void OnActiveChanged(bool active) override {
    if (!active) LeaveBlock();
  }

  // Counts, in one scene, of records gone and of rays recast: the support check keeps
  // plain pointers and flat neighbour arrays of a block and trusts them until one moves.
  static std::uint64_t GoneCount(const Scene& scene);
  static std::uint64_t RecastCount(const Scene& scene);

  // Records live side by side in pooled blocks rather than among each cube's other parts,
  // so a support check that reads every one of them streams through memory.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  friend class SoilsManager;
  // The faces covered, as last told to the renderer (MeshRenderer::coveredFaces): leaving
  // skips neighbours already shown whole.
  std::uint8_t covered_ = 0;
  // The cube's face (0..5, the renderer's bit) toward each neighbour slot, 3 bits a slot:
  // the slots are world axes when the rays were cast, the faces the cube's own axes.
  std::uint32_t slotFaces_ = 0;
  // Its node in the support check's flat arrays, and the stamp of that graph: a record
  // that goes names its node, so the check need not look through every reference to
  // learn which ones went.
  std::int32_t graphNode_ = -1;
  std::uint32_t graphStamp_ = 0;
  struct Counts {
    std::uint64_t gone = 0, recast = 0;
    std::uint32_t stamp = 0;               // the graph that wants the nodes of records gone
    std::vector<std::int32_t> goneNodes;   // its nodes gone since it last looked
  };

  // Tells the cube's renderer which faces touch soil cubes: those are not drawn, and a
  // cube whose six faces all do is not drawn at all.
  void SetCovered(std::uint8_t faces);
  // The neighbour in one of the slots has left: the face toward it shows.
  void UncoverToward(const MyPhysics* gone, std::size_t slot);

  SixFaceObj GetSixFaceObj(SceneObject* targetObj, float distance);
  SceneObject* GetDirectionRayObject(SceneObject* target, Vec3 direction, float checkDistance);
};

// The soil record of each entry of a list of cubes read every frame (the cubes that must
// be dug): looked up once, and kept while the entry names the same object and the record
// lives.
class SoilRecordCache {
 public:
  void Resize(std::size_t entries) { entries_.resize(entries); }
  // The record of entry `i`, which now names `cube` (null: none, or no cube).
  MyPhysics* At(std::size_t i, SceneObject* cube) {
    Entry& e = entries_[i];
    MyPhysics* record = e.object == cube ? e.record.get() : nullptr;
    if (!record && cube) {
      record = cube->GetComponent<MyPhysics>();
      e.object = cube;
      e.record = Ref<MyPhysics>(record);
    }
    return record;
  }

 private:
  struct Entry {
    const SceneObject* object = nullptr;
    Ref<MyPhysics> record;
  };
  std::vector<Entry> entries_;
};

}  // namespace unearth
