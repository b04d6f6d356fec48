// Finds and drops soil that is no longer joined, face to face, to a foundation cube.
#pragma once

#include <cstdint>

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class MyPhysics;

class SoilsManager : public Singleton<SoilsManager> {
 public:
  bool soilsManagerOn = false;
  std::vector<Ref<SceneObject>> allSoils;
  std::vector<Ref<SceneObject>> untitledSoils;
  std::vector<Ref<SceneObject>> foundationSoils;
  std::vector<Ref<SceneObject>> connectSoils;
  std::vector<Ref<SceneObject>> floatingSoils;
  std::vector<Ref<SceneObject>> isBrokentSoils;
  int foundationSpreadNum = 0;
  int foundationSpreadNumMax = 0;
  float checktime = 0.0f;
  AllSingleTone allSingleTone;

  // Seconds between checks, and the share of floating cubes that fall (the rest are
  // parked at once and drawn for again at the next check).
  static constexpr float kCheckInterval = 0.5f;
  static constexpr int kFallPercent = 70;
  static constexpr float kFallParkDelay = 2.0f;

  // Registers the cubes (children) of a new block and, among them, the foundation cubes.
  void SoilsRegist(SceneObject* soilsParent);
  // One check: spreads the connection from the foundation cubes and drops the rest.
  void SoilsCategorize();
  // Marks the cube connected and queues its neighbours that the spread has not reached.
  void CheckAndAddConnectFoundation(SceneObject* foundationOrConnectFoundation);
  // Intact neighbours (existing, not broken), 0 to 6.
  int GetNearObjectNum(MyPhysics* myphysic);
  // The neighbours the spread may still reach, in the order left, right, up, down,
  // forward, back.
  std::vector<Ref<SceneObject>> GetFacingObject(SceneObject* myPhysicsObj);

  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;
  // Every frame of play on a normal stage: a check once more than half a second has
  // gathered.
  void Tick() override;

 private:
  Sequence CustumDestroy(Ref<SceneObject> target, float sec);
  // CheckAndAddConnectFoundation on a cube whose record is at hand.
  void Connect(MyPhysics& cube);

  // The block as flat arrays, built at SoilsRegist so a check walks indexes instead of
  // records. Nodes [0, registered_) are the registered cubes; after them come the cubes
  // that only the slots reach (cut out by the preparation, say), whose flags a check
  // reads and writes in their records as it goes.
  void BuildGraph();

  std::vector<MyPhysics*> rec_;         // per node; trusted while no record has gone
  std::vector<Ref<MyPhysics>> refs_;    // per node, to find which ones went
  std::vector<Ref<SceneObject>> objs_;  // per node, what connectSoils lists
  std::vector<std::int32_t> next_;      // 6 per node in GetFacingObject's order, -1 none
  std::vector<std::uint8_t> state_;     // per node
  std::vector<std::int32_t> live_;      // node of each allSoils entry (-1 no record)
  std::vector<std::int32_t> foundation_;  // node of each foundationSoils entry (-1 none)
  // This check's connectSoils as nodes, and what connectSoils holds from the last one;
  // a node enters a check's queue at most once, so each holds one entry per node.
  std::vector<std::int32_t> queue_;
  std::vector<std::int32_t> written_;
  std::size_t writtenCount_ = 0;
  std::vector<std::int32_t> at_;         // per node, its place in connectSoils as written, -1 none
  std::vector<Ref<SceneObject>> spare_;  // entries set aside while connectSoils is rewritten
  std::vector<std::int32_t> spareNodes_;  // their nodes
  const Ref<SceneObject>* writtenData_ = nullptr;
  bool connectSoilsTouched_ = false;
  std::size_t registered_ = 0;
  // Drops the records gone since the last look by their notes; false when the notes
  // went to another graph (then only the references can tell).
  bool ForgetGone();
  std::uint32_t stamp_ = 0;  // this graph's, in its records and the scene's notes
  std::uint64_t goneSeen_ = 0;
  std::uint64_t recastSeen_ = 0;
  // The records of connectSoils during CheckAndAddConnectFoundation.
  std::vector<MyPhysics*> connectQueue_;
};

}  // namespace unearth
