#include "soil/SoilsManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "core/EventTrace.h"
#include "core/GP.h"
#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "core/SoundCue.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "soil/MyPhysics.h"
#include "stages/ShrinkAway.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

namespace {

// Slot order of GetFacingObject: left, right, up, down, forward, back, as indexes into
// MyPhysics::sixFacePhysics (down, up, back, left, forward, right).
constexpr std::size_t kFacingOrder[6] = {3, 5, 1, 0, 4, 2};

// Node states of the support check.
constexpr std::uint8_t kBlocked = 1;    // gone or broken: passes nothing on
constexpr std::uint8_t kConnected = 2;  // reached by this check's spread
// What the record's flags were set to at the start of the check (the last answer,
// written while the record is at hand anyway); only cubes whose answer changed are
// visited again at the end.
constexpr std::uint8_t kWritten = 4;
constexpr std::uint8_t kReached = kBlocked | kConnected;

// The spread over the flat arrays, on plain pointers: this is most of a check.
struct Walk {
  std::uint8_t* state;
  const std::int32_t* next;
  std::int32_t* queue;
  MyPhysics* const* rec;
  std::int32_t registered;
  std::size_t tail = 0;
  std::size_t connected = 0;  // registered nodes connected by this check

  void Mark(std::int32_t v) {
    if (state[v] & kConnected) return;
    state[v] |= kConnected;
    if (v < registered) {
      ++connected;
    } else {
      // Not registered: its record is written now, as nobody writes it at the end.
      rec[v]->connectFoundation = true;
      rec[v]->checkSpreadComplete = true;
    }
  }
  // Connects and queues the node's neighbours that the spread has not reached.
  void From(std::int32_t v) {
    const std::int32_t* row = next + static_cast<std::size_t>(v) * 6;
    for (int k = 0; k < 6; ++k) {
      const std::int32_t m = row[k];
      if (m < 0 || (state[m] & kReached)) continue;
      Mark(m);
      queue[tail++] = m;
    }
  }
  int Intact(std::int32_t v) const {
    const std::int32_t* row = next + static_cast<std::size_t>(v) * 6;
    int n = 0;
    for (int k = 0; k < 6; ++k) n += row[k] >= 0 && !(state[row[k]] & kBlocked);
    return n;
  }
};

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
  if (soilsParent && !soilsParent->IsDestroyed()) {
    allSoils.reserve(soilsParent->ChildCount());
    for (SceneObject* child : soilsParent->Children()) {
      allSoils.emplace_back(child);
      const MyPhysics* p = child->GetComponent<MyPhysics>();
      if (p && p->foundation) foundationSoils.emplace_back(child);
    }
  }
  BuildGraph();
}

void SoilsManager::BuildGraph() {
  rec_.clear();
  refs_.clear();
  objs_.clear();
  next_.clear();
  live_.assign(allSoils.size(), -1);
  foundation_.assign(foundationSoils.size(), -1);
  std::unordered_map<const MyPhysics*, std::int32_t> index;
  index.reserve(allSoils.size() + allSoils.size() / 2);
  auto node = [&](MyPhysics* p) {
    auto [it, fresh] = index.emplace(p, static_cast<std::int32_t>(rec_.size()));
    if (fresh) {
      rec_.push_back(p);
      refs_.emplace_back(p);
      objs_.emplace_back(&p->Object());
    }
    return it->second;
  };
  auto recordOf = [](const Ref<SceneObject>& o) { return o ? o->GetComponent<MyPhysics>() : nullptr; };
  for (std::size_t i = 0; i < allSoils.size(); ++i)
    if (MyPhysics* p = recordOf(allSoils[i])) live_[i] = node(p);
  registered_ = rec_.size();
  for (std::size_t i = 0; i < foundationSoils.size(); ++i)
    if (MyPhysics* p = recordOf(foundationSoils[i])) foundation_[i] = node(p);
  // Rows of every node, and nodes for whatever the slots reach beyond the registered cubes.
  next_.reserve(rec_.size() * 6);
  for (std::size_t v = 0; v < rec_.size(); ++v)
    for (std::size_t slot : kFacingOrder) {
      MyPhysics* n = rec_[v]->sixFacePhysics[slot].get();
      next_.push_back(n ? node(n) : -1);
    }
  state_.assign(rec_.size(), 0);
  queue_.assign(rec_.size(), 0);
  written_.assign(rec_.size(), 0);
  at_.assign(rec_.size(), -1);
  writtenCount_ = 0;  // node numbers changed: connectSoils is written afresh
  // Records of this graph that go leave their node in the scene's notes from now on.
  static std::uint32_t lastStamp = 0;  // scenes run on the main thread only
  if (++lastStamp == 0) ++lastStamp;
  stamp_ = lastStamp;
  MyPhysics::Counts& counts = GetScene().State<MyPhysics::Counts>();
  counts.stamp = stamp_;
  counts.goneNodes.clear();
  for (std::size_t v = 0; v < rec_.size(); ++v) {
    rec_[v]->graphNode_ = static_cast<std::int32_t>(v);
    rec_[v]->graphStamp_ = stamp_;
  }
  goneSeen_ = counts.gone;
  recastSeen_ = counts.recast;
}

bool SoilsManager::ForgetGone() {
  MyPhysics::Counts& counts = GetScene().State<MyPhysics::Counts>();
  if (goneSeen_ == counts.gone) return true;
  if (counts.stamp != stamp_) return false;  // another graph took the notes
  for (std::int32_t v : counts.goneNodes) rec_[static_cast<std::size_t>(v)] = nullptr;
  counts.goneNodes.clear();
  goneSeen_ = counts.gone;
  return true;
}

void SoilsManager::OnDestroyed() {
  if (MyPhysics::Counts* counts = GetScene().FindState<MyPhysics::Counts>(); counts && counts->stamp == stamp_) {
    counts->stamp = 0;
    counts->goneNodes.clear();
  }
  Singleton<SoilsManager>::OnDestroyed();
}

void SoilsManager::SoilsCategorize() {
  // Lists changed by hand, or rays cast again since the block was registered: the flat
  // arrays no longer describe it.
  if (live_.size() != allSoils.size() || foundation_.size() != foundationSoils.size() ||
      recastSeen_ != MyPhysics::RecastCount(GetScene()))
    BuildGraph();
  // Records gone since the last check are dropped by their notes; should another graph
  // have taken those, every plain pointer is checked through its reference.
  const bool anyGone = !ForgetGone();
  goneSeen_ = MyPhysics::GoneCount(GetScene());

  std::uint8_t* state = state_.data();
  MyPhysics** rec = rec_.data();
  std::int32_t* live = live_.data();

  // Broken cubes leave the list; the rest start the check unconnected. A cube that has
  // been destroyed, or a child without a record, leaves too: nothing can be decided
  // about it. A cube that has left stays blocked.
  const std::size_t listed = allSoils.size();
  std::size_t kept = 0;
  std::size_t writtenConnected = 0;
  constexpr std::size_t kAhead = 64;  // ask for the records a little ahead
  for (std::size_t i = 0; i < listed; ++i) {
    if (!anyGone && i + kAhead < listed && live[i + kAhead] >= 0)
      if (const MyPhysics* ahead = rec[live[i + kAhead]]) __builtin_prefetch(&ahead->isBroken, 0);
    const std::int32_t v = live[i];
    if (v < 0) continue;
    MyPhysics* p = rec[v];
    if (anyGone && p && !refs_[static_cast<std::size_t>(v)]) rec[v] = p = nullptr;
    if (!p || p->isBroken) {
      state[v] = kBlocked;
      continue;
    }
    // Nothing reads the two flags before the check ends, so the record takes its last
    // answer now, while it is in the cache, and is corrected at the end if that changed.
    // Written only where they differ: a record left clean costs no write back to memory.
    const bool last = (state[v] & kConnected) != 0;
    if (p->connectFoundation != last) p->connectFoundation = last;
    if (p->checkSpreadComplete != last) p->checkSpreadComplete = last;
    state[v] = last ? kWritten : 0;
    writtenConnected += last;
    if (kept != i) {
      allSoils[kept] = std::move(allSoils[i]);
      live[kept] = v;
    }
    ++kept;
  }
  allSoils.resize(kept);
  live_.resize(kept);
  // Cubes only the slots reach keep their own flags; the check only reads them.
  for (std::size_t n = registered_; n < rec_.size(); ++n) {
    MyPhysics* p = refs_[n].get();
    rec[n] = p;
    state[n] = !p || p->isBroken ? kBlocked : p->connectFoundation ? kConnected : 0;
  }

  Walk walk{state, next_.data(), queue_.data(), rec, static_cast<std::int32_t>(registered_)};
  int dropped = 0;
  for (std::size_t i = 0; i < foundationSoils.size(); ++i) {
    const std::int32_t v = foundation_[i];
    if (v < 0 || (state[v] & kBlocked)) continue;
    if (walk.Intact(v) <= 1) {
      StartSequence(CustumDestroy(foundationSoils[i], kFallParkDelay));
      state[v] |= kBlocked;
      ++dropped;
    }
    walk.Mark(v);
    walk.From(v);
  }
  // The queue grows while it is walked: first in, first out, until nothing new is found.
  for (std::size_t i = 0; i < walk.tail; ++i) walk.From(walk.queue[i]);

  // connectSoils is this manager's own queue: between checks only
  // CheckAndAddConnectFoundation adds to it. While it still holds what the last check
  // left, it is brought up to date by moving its references, which, unlike copying them,
  // costs no trip to each cube's reference count; at_ says where each one is.
  const std::size_t queued = walk.tail;
  const bool same = !connectSoilsTouched_ && connectSoils.size() == writtenCount_ &&
                    connectSoils.data() == writtenData_;
  std::int32_t* at = at_.data();
  const std::int32_t* w = written_.data();
  const std::int32_t* q = queue_.data();
  if (same) {
    std::size_t d = 0;
    const std::size_t common = std::min(writtenCount_, queued);
    while (d < common && w[d] == q[d]) ++d;
    if (d < queued || d < writtenCount_) {
      // In place from d on: each slot takes its cube from where the old list has it (at_),
      // and an occupant not moved yet is set aside first (at_ -2 - its place in spare_).
      // After a dig most cubes move a place or two forward, so few are set aside.
      if (queued > connectSoils.size()) connectSoils.resize(queued);
      Ref<SceneObject>* to = connectSoils.data();
      spare_.clear();
      spareNodes_.clear();
      for (std::size_t k = d; k < queued; ++k) {
        const std::int32_t v = q[k];
        const auto here = static_cast<std::int32_t>(k);
        if (k < writtenCount_) {
          const std::int32_t o = w[k];
          if (o != v && at[o] == here) {
            at[o] = -2 - static_cast<std::int32_t>(spare_.size());
            spare_.push_back(std::move(to[k]));
            spareNodes_.push_back(o);
          }
        }
        const std::int32_t j = at[v];
        if (j != here) {
          if (j >= 0)
            to[k] = std::move(to[j]);
          else if (j <= -2)
            to[k] = std::move(spare_[static_cast<std::size_t>(-2 - j)]);
          else
            to[k] = objs_[static_cast<std::size_t>(v)];
        }
        at[v] = here;
      }
      // Cubes that left the queue: set aside and never taken, or beyond its new end.
      for (std::size_t i = 0; i < spareNodes_.size(); ++i)
        if (at[spareNodes_[i]] == -2 - static_cast<std::int32_t>(i)) at[spareNodes_[i]] = -1;
      for (std::size_t j = queued; j < writtenCount_; ++j)
        if (at[w[j]] == static_cast<std::int32_t>(j)) at[w[j]] = -1;
      connectSoils.resize(queued);
      spare_.clear();
    }
  } else {
    for (std::size_t j = 0; j < writtenCount_; ++j) at[w[j]] = -1;
    connectSoils.resize(queued);
    for (std::size_t k = 0; k < queued; ++k) {
      connectSoils[k] = objs_[static_cast<std::size_t>(q[k])];
      at[q[k]] = static_cast<std::int32_t>(k);
    }
  }
  written_.swap(queue_);
  writtenCount_ = queued;
  writtenData_ = connectSoils.data();
  connectSoilsTouched_ = false;

  // Every cube held, and every record already says so: nothing left to do. (A registered
  // cube that has left the list is blocked and never connected, so equal counts mean
  // every entry is.)
  const bool settled = walk.connected == kept && writtenConnected == kept;
  Random& rng = GetScene().Rng();
  TrashBox* trash = allSingleTone.trashBox.get();
  for (std::size_t i = 0; !settled && i < kept; ++i) {
    const std::int32_t v = live_[i];
    const std::uint8_t st = state_[static_cast<std::size_t>(v)];
    const bool connected = (st & kConnected) != 0;
    if (connected != ((st & kWritten) != 0)) {
      // A fall or a parking that took a record with it (none does today) is caught here.
      MyPhysics* p = ForgetGone() ? rec_[static_cast<std::size_t>(v)] : refs_[static_cast<std::size_t>(v)].get();
      if (!p) continue;
      p->connectFoundation = connected;
      p->checkSpreadComplete = connected;
    }
    if (connected) continue;
    ++dropped;
    if (rng.Range(0, 100) < kFallPercent) {
      StartSequence(CustumDestroy(allSoils[i], kFallParkDelay));
    } else if (trash) {
      trash->DripInTrashBox(allSoils[i].get());
    }
  }
  if (EventTrace::Enabled())
    EventTrace::Emit("support", {{"checked", allSoils.size()}, {"dropped", dropped}});
  if (dropped > 0) SoundCue::Play("soilFall", static_cast<float>(dropped));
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
  connectSoilsTouched_ = true;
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
  if (SceneObject* o = target.get()) {
    if (MyPhysics* p = o->GetComponent<MyPhysics>()) {
      p->isBroken = true;
      p->LeaveBlock();  // it falls from its place in the block, in view
    }
    if (BoxCollider* box = o->GetComponent<BoxCollider>()) box->SetTrigger(false);
    if (!o->GetComponent<Rigidbody>()) {
      const StageManager* stages = allSingleTone.stageManager.get();
      const SceneObject* unit = stages ? stages->nowSpawnedNormalStageUnit.get() : nullptr;
      const Vec3 d = unit ? o->Position() - unit->Position() : Vec3(0.0f);
      Rigidbody* body = o->AddComponent<Rigidbody>();
      body->debris = true;  // falling soil passes through falling soil: a big drop stays cheap
      body->AddImpulse(d * 0.3f);
    }
  }
  // Fallen soil stays in play for its whole shrink, some 30 s: while it lies there it can
  // be dug and roll for a crystal.
  co_await ShrinkAway(GetScene(), target, 0.2f, false);
  co_await WaitSeconds(sec);
  if (SceneObject* o = target.get())
    if (TrashBox* trash = allSingleTone.trashBox.get()) trash->DripInTrashBox(o);
}

}  // namespace unearth
