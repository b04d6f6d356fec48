#include "soil/SoilsManager.h"

#include "core/EventTrace.h"
#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "soil/MyPhysics.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

namespace {

// Slot order of GetFacingObject: left, right, up, down, forward, back, as indexes into
// MyPhysics::sixFacePhysics (down, up, back, left, forward, right).
constexpr std::size_t kFacingOrder[6] = {3, 5, 1, 0, 4, 2};

bool Intact(const Ref<MyPhysics>& p) {
  const MyPhysics* m = p.get();
  return m && !m->isBroken;
}

}  // namespace

void SoilsManager::Load(FieldReader&) {}

void SoilsManager::OnCreate() { allSingleTone = GetAllSingleTone::GetAllSingleTone_(); }

void SoilsManager::Tick() {
  const GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
  const StageManager* stages = allSingleTone.stageManager.get();
  if (!flow || !stages || flow->nowGp != GP::ingame || stages->nowStageType != StageType::normalStage) return;
  checktime += GetScene().DeltaTime();
  if (checktime > kCheckInterval) {
    SoilsCategorize();
    checktime = 0.0f;
  }
}

void SoilsManager::SoilsRegist(SceneObject* soilsParent) {
  allSoils.clear();
  foundationSoils.clear();
  allSoilsPhysics_.clear();
  foundationPhysics_.clear();
  if (!soilsParent || soilsParent->IsDestroyed()) return;
  allSoils.reserve(soilsParent->ChildCount());
  allSoilsPhysics_.reserve(soilsParent->ChildCount());
  for (SceneObject* child : soilsParent->Children()) {
    MyPhysics* p = child->GetComponent<MyPhysics>();
    allSoils.emplace_back(child);
    allSoilsPhysics_.emplace_back(p);
    if (p && p->foundation) {
      foundationSoils.emplace_back(child);
      foundationPhysics_.emplace_back(p);
    }
  }
}

void SoilsManager::SoilsCategorize() {
  connectSoils.clear();
  connectQueue_.clear();

  // Broken cubes leave the list; the rest start the check unconnected. A cube that
  // has been destroyed, or a child without a record, leaves too: nothing can be
  // decided about it.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < allSoils.size(); ++i) {
    MyPhysics* p = allSoilsPhysics_[i].get();
    if (!p || !allSoils[i] || p->isBroken) continue;
    p->connectFoundation = false;
    p->checkSpreadComplete = false;
    if (kept != i) {
      allSoils[kept] = std::move(allSoils[i]);
      allSoilsPhysics_[kept] = std::move(allSoilsPhysics_[i]);
    }
    ++kept;
  }
  allSoils.resize(kept);
  allSoilsPhysics_.resize(kept);

  int dropped = 0;
  for (std::size_t i = 0; i < foundationSoils.size(); ++i) {
    MyPhysics* p = foundationPhysics_[i].get();
    if (!p || p->isBroken) continue;
    if (GetNearObjectNum(p) <= 1) {
      StartSequence(CustumDestroy(foundationSoils[i], kFallParkDelay));
      ++dropped;
    }
    p->connectFoundation = true;
    Connect(*p);
  }

  // The queue grows while it is walked: first in, first out, until nothing new is found.
  for (std::size_t i = 0; i < connectQueue_.size(); ++i) Connect(*connectQueue_[i]);
  connectQueue_.clear();

  Random& rng = GetScene().Rng();
  TrashBox* trash = allSingleTone.trashBox.get();
  for (std::size_t i = 0; i < allSoils.size(); ++i) {
    MyPhysics* p = allSoilsPhysics_[i].get();
    if (!p || p->connectFoundation) continue;
    ++dropped;
    if (rng.Range(0, 100) < kFallPercent) {
      StartSequence(CustumDestroy(allSoils[i], kFallParkDelay));
    } else if (trash) {
      trash->DripInTrashBox(allSoils[i].get());
    }
  }
  EventTrace::Emit("support", {{"checked", allSoils.size()}, {"dropped", dropped}});
}

void SoilsManager::Connect(MyPhysics& cube) {
  cube.connectFoundation = true;
  cube.checkSpreadComplete = true;
  for (std::size_t slot : kFacingOrder) {
    MyPhysics* n = cube.sixFacePhysics[slot].get();
    if (!n || n->isBroken || n->connectFoundation) continue;
    n->connectFoundation = true;
    n->checkSpreadComplete = true;
    connectSoils.emplace_back(&n->Object());
    connectQueue_.push_back(n);
  }
}

void SoilsManager::CheckAndAddConnectFoundation(SceneObject* foundationOrConnectFoundation) {
  if (!foundationOrConnectFoundation || foundationOrConnectFoundation->IsDestroyed()) return;
  if (MyPhysics* p = foundationOrConnectFoundation->GetComponent<MyPhysics>()) Connect(*p);
  // Outside a check nobody walks the queue; keep no records past this call.
  connectQueue_.clear();
}

int SoilsManager::GetNearObjectNum(MyPhysics* myphysic) {
  if (!myphysic) return 0;
  int n = 0;
  for (const auto& p : myphysic->sixFacePhysics)
    if (Intact(p)) ++n;
  return n;
}

std::vector<Ref<SceneObject>> SoilsManager::GetFacingObject(SceneObject* myPhysicsObj) {
  std::vector<Ref<SceneObject>> out;
  MyPhysics* cube = myPhysicsObj ? myPhysicsObj->GetComponent<MyPhysics>() : nullptr;
  if (!cube) return out;
  for (std::size_t slot : kFacingOrder) {
    MyPhysics* n = cube->sixFacePhysics[slot].get();
    if (n && !n->isBroken && !n->connectFoundation) out.emplace_back(&n->Object());
  }
  return out;
}

Sequence SoilsManager::CustumDestroy(Ref<SceneObject> target, float sec) {
  float deltime = 0.0f;
  if (SceneObject* o = target.get()) {
    if (MyPhysics* p = o->GetComponent<MyPhysics>()) p->isBroken = true;
    if (BoxCollider* box = o->GetComponent<BoxCollider>()) box->SetTrigger(false);
    if (!o->GetComponent<Rigidbody>()) {
      const StageManager* stages = allSingleTone.stageManager.get();
      const SceneObject* unit = stages ? stages->nowSpawnedNormalStageUnit.get() : nullptr;
      const Vec3 d = unit ? o->Position() - unit->Position() : Vec3(0.0f);
      o->AddComponent<Rigidbody>()->AddImpulse(d * 0.3f);
    }
  }
  while (SceneObject* o = target.get()) {
    deltime += 0.2f * GetScene().DeltaTime();
    if (deltime > 1.0f) break;
    o->SetLocalScale(math::Lerp(o->LocalScale(), Vec3(0.0f), deltime));
    co_await WaitSeconds(0.1);
  }
  co_await WaitSeconds(sec);
  if (SceneObject* o = target.get())
    if (TrashBox* trash = allSingleTone.trashBox.get()) trash->DripInTrashBox(o);
}

}  // namespace unearth
