/*
 * Loads the stage settings, builds the current stage over several frames and readies it for
 * digging. Load fills and validates the templates, and OnCreate fetches the shared objects and
 * options the sequences use. StageSpawnCorou builds a normal or a boss stage as nowStageType says
 * and leaves references to the results in the public members. SpawnPerformance works from those
 * members, so it has to run after the spawn has finished. Objects can vanish while a sequence
 * waits, which is why they are held as Ref and looked up again.
 */
#include "stages/StageManager.h"

#include <algorithm>

#include "core/DataController.h"
#include "core/GetAllSingleTone.h"
#include "core/Option.h"
#include "core/SoundCue.h"
#include "core/StageCoordinate.h"
#include "core/EventTrace.h"
#include "core/Layers.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "soil/MyPhysics.h"
#include "soil/SoilsManager.h"
#include "stages/Resizing.h"
#include "stages/SoilsParent.h"
#include "stages/Stage.h"
#include "stages/StageCatalogue.h"
#include "stages/TrashBox.h"

namespace unearth {

namespace {
// Walks the whole subtree; an object without a renderer is passed over, but its children are still
// visited.
void CastNoShadows(SceneObject& o) {
  if (MeshRenderer* r = o.GetComponent<MeshRenderer>()) r->castShadows = false;
  for (SceneObject* child : o.Children()) CastNoShadows(*child);
}
}  // namespace

void StageManager::Load(FieldReader& r) {
  // Kept for ResourceLoad, which does nothing while this is null.
  content_ = &r.GetContent();
  auto materials = r.SubArray("stageSoilViewMaterials");
  // GetViewTypeMaterial uses the view type as the index, so each type needs an entry. A longer
  // list is accepted.
  if (materials.size() < StageViewTypeNames().size())
    r.Fail("stageSoilViewMaterials",
           "expected one entry per view type (normal, winter, city, universe, desert, ocean, candy, lava), found " +
               std::to_string(materials.size()));
  stageSoilViewMaterials.resize(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) stageSoilViewMaterials[i].Load(materials[i]);
  OneSoilTemplate = r.Template("OneSoilTemplate");
  soilCubeDistance = r.Float("soilCubeDistance");
  // The negated form also refuses NaN. Layout coordinates are multiplied by this distance, so zero
  // would stack a whole block on one point.
  if (!(soilCubeDistance > 0.0f)) r.Fail("soilCubeDistance", "expected a positive distance");
  StageCatalogue::Scratch scratch;
  // Comes before the catalogue is read: CheckRecord leaves its objects in the shared scratch
  // scene, where the rays of this check could hit them.
  StageCatalogue::CheckSoilCube(r, "OneSoilTemplate", "soilCubeDistance", *OneSoilTemplate, soilCubeDistance,
                                scratch);
  allStageData = StageCatalogue::Read(r, "allStageData", scratch);
  stageBackground = r.TemplateArray("stageBackground");
  // This list runs normal, city, winter, while the materials run normal, winter, city.
  // BackgroundIndex translates, so a view type must not index this list directly.
  if (stageBackground.size() < StageViewTypeNames().size())
    r.Fail("stageBackground",
           "expected 8 backgrounds (normal, city, winter, universe, desert, ocean, candy, lava), found " +
               std::to_string(stageBackground.size()));
  finalBossBackground = r.Template("finalBossBackground");
}

void StageManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  // A copy taken once: later changes to the option object are not seen here, and without one the
  // default values stay.
  if (allSingleTone.option) stageOption = allSingleTone.option->stageOption;
}

// Null only for an empty catalogue. The pointer leads into allStageData, so replacing or resizing
// that list ends its validity.
const StageData* StageManager::RecordOf(int bigStage) const {
  if (allStageData.empty()) return nullptr;
  // The cap keeps the size within an int. It is at least 1 here, so with 3 records big stage 7 is
  // entry 1.
  const int n = static_cast<int>(std::min<std::size_t>(allStageData.size(), 1u << 30));
  return &allStageData[static_cast<std::size_t>(StageCoordinate::CatalogueIndex(bigStage, n))];
}

std::size_t StageManager::BackgroundIndex(StageViewType view) {
  switch (view) {
    case StageViewType::normal: return 0;
    case StageViewType::winter: return 2;
    case StageViewType::city: return 1;
    case StageViewType::universe: return 3;
    // The looks added later keep their own place.
    case StageViewType::desert: return 4;
    case StageViewType::ocean: return 5;
    case StageViewType::candy: return 6;
    case StageViewType::lava: return 7;
  }
  // Reached only by a value that is none of the enumerators; it gets the normal background.
  return 0;
}

void StageManager::ResizeToStandard(SceneObject& o, float size) {
  // Must come before the collider is fetched: adding a Resizing brings a fitted collider to an
  // object that has none, and box is used without a null test.
  Resizing* resizing = o.AddComponent<Resizing>();
  const BoxCollider* box = o.GetComponent<BoxCollider>();
  resizing->ResizeThis(Resizing::LargestAxis(box->Size()), Vec3(size));
}

// Takes one of three routes: a dig stage, a boss stage, or nothing to build. Each ends by emitting
// a "spawn" event with the coordinate as it was passed in, not the corrected small stage.
Sequence StageManager::StageSpawnCorou(Vec2i stageV2int) {
  Scene& scene = GetScene();
  const StageData* record = RecordOf(stageV2int.x);
  // Read soundly whatever the save says: a small stage outside 0..4 is the first one.
  const int small = StageCoordinate::SmallStage(stageV2int.y);
  // Read once, so a change of nowStageType during the waits cannot alter the route or the name
  // reported.
  const StageType kind = nowStageType;
  const char* kindName = kind == StageType::normalStage ? "normalStage"
                         : kind == StageType::bossStage ? "bossStage"
                                                        : "none";

  // A normal stage whose small stage is 4 does not enter here, nor the boss route; it falls
  // through to the end and builds nothing.
  if (record && kind == StageType::normalStage && small < StageCoordinate::kBossSmallStage) {
    const auto y = static_cast<std::size_t>(small);
    // Step A: the stage parent, the layout copy and the buried object.
    const DataController* data = allSingleTone.dataController.get();
    // Used only for the name of the parent object; what is built follows stageV2int.
    const Vec2i saved = data ? data->RecentStageV2i() : stageV2int;
    Ref<SceneObject> parent =
        scene.CreateObject("stage(" + std::to_string(saved.x) + ", " + std::to_string(saved.y) + ")");
    parent->SetPosition(stageOption.normalStageParentSpawnPos);
    Ref<SceneObject> layout = record->soilTemplate[y]->Instantiate(scene, parent.get());
    nowSoilsChild_MyPhysics.clear();
    for (SceneObject* child : layout->Children()) nowSoilsChild_MyPhysics.emplace_back(child->GetComponent<MyPhysics>());
    Ref<SceneObject> unit = record->smallStageTemplate[y]->Instantiate(scene, parent.get());
    ResizeToStandard(*unit, kBuriedObjectSize);
    co_await EndOfFrame();

    // Step B: one cube per coordinate, at its world point whatever the parents' placement.
    StageViewType view = StageViewType::normal;
    std::size_t cubes = 0;
    // The neighbour rays leave this layer out, so the buried object is not taken for a cube lying
    // next to another.
    if (unit) unit->SetLayer(Layers::IGNORE_RAY);
    nowInsted_SoilParent = layout;
    if (SceneObject* soil = layout.get()) {
      if (const SoilsParent* soils = soil->GetComponent<SoilsParent>()) {
        view = soils->stageViewType;
        const Quat none(1, 0, 0, 0);
        for (const Vec3& p : soils->stageCoordList) {
          // Coordinates count in cube steps: (1, 0, 2) at a distance of 0.3 becomes (0.3, 0, 0.6).
          SceneObject* cube = OneSoilTemplate->InstantiateAt(scene, p * soilCubeDistance, none);
          // The true keeps the world placement the cube was just given, although its parent may be
          // moved or turned.
          cube->SetParent(soil, true);
          cube->AddComponent<MyPhysics>()->connectFoundation = true;
          ++cubes;
        }
      }
    }
    // All cubes must stand before any looks for its neighbours; in a single pass the early ones
    // would miss those built after them.
    co_await EndOfFrame();

    // Step C: neighbours, then the material by whether anything lies right above.
    if (SceneObject* soil = layout.get()) {
      // Children may have gone or been added during the wait, so the smaller count bounds the
      // walk.
      const std::size_t n = std::min(cubes, soil->ChildCount());
      for (std::size_t i = 0; i < n; ++i) {
        SceneObject* cube = soil->Child(i);
        MyPhysics* physics = cube->GetComponent<MyPhysics>();
        if (!physics) continue;
        // Fills sixFaceObj, which the choice of material reads next. In a column of three cubes
        // only the top one has no upObj and gets the outside material.
        physics->GetInfoThisCubeSoil();
        if (MeshRenderer* renderer = cube->GetComponent<MeshRenderer>())
          renderer->SetMaterial(GetViewTypeMaterial(view, !physics->sixFaceObj.upObj));
      }
    }
    co_await EndOfFrame();

    // Step D.
    co_await WaitSeconds(0.5);

    // Step E.
    nowInstStageParent = parent;
    // Set only after the half-second wait, whereas nowInsted_SoilParent was already set in step B,
    // so the one does not vouch for the other.
    nowSpawnedNormalStageUnit = unit;
    co_await EndOfFrame();

    // Step F: the background of the look.
    const std::size_t bg = BackgroundIndex(view);
    // A null entry in the list builds nothing and leaves nowStageBackground as it was.
    if (bg < stageBackground.size() && stageBackground[bg]) nowStageBackground = stageBackground[bg]->Instantiate(scene);
    co_await NextFrame();

    SoundCue::StageLook(StageViewTypeNames()[static_cast<std::size_t>(view)]);
    EventTrace::Emit("spawn", {{"stage", {stageV2int.x, stageV2int.y}},
                               {"kind", kindName},
                               {"view", StageViewTypeNames()[static_cast<std::size_t>(view)]},
                               {"cubes", cubes}});
    co_return;
  }

  // The small stage is not looked at here: a boss stage uses entry 4 as the answer and entries 0
  // to 3 as the pieces.
  if (record && kind == StageType::bossStage) {
    // Step A: the assembled answer, its children made invisible slots.
    Ref<SceneObject> answer = record->smallStageTemplate[StageCoordinate::kBossSmallStage]->Instantiate(scene);
    answer->SetPosition(stageOption.bossAnswerSpawnPosition);
    // The pieces get the same turn below, so they face the way the answer does.
    answer->SetLocalRotation(math::Euler(0.0f, -140.0f, 0.0f));
    nowSpawnedBossAnswerParent = answer;
    answer->SetLocalScale(Vec3(1.5f));
    std::vector<Ref<SceneObject>> slots;
    for (SceneObject* child : answer->Children()) {
      child->SetLayer(Layers::ANSWER_LAYER);
      slots.emplace_back(child);
      // Only the drawing is switched off; the colliders stay, including the triggers that
      // Stage::OnCreate gives to children without one, so queries can still find the slots.
      if (MeshRenderer* renderer = child->GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
    }
    nowSpawnedBossAnswerObjects = slots;

    // Step G: the four pieces, one a frame.
    std::vector<Ref<SceneObject>> pieces;
    for (std::size_t i = 0; i < 4; ++i) {
      SceneObject* piece = record->smallStageTemplate[i]->Instantiate(scene);
      // The same templates that are buried at 1.2 in the dig stages are brought to 0.8 here.
      ResizeToStandard(*piece, kPuzzlePieceSize);
      piece->SetLocalRotation(math::Euler(0.0f, -140.0f, 0.0f));
      piece->SetLayer(Layers::PUZZLE_LAYER);
      // The row hangs in front of the camera, far above the ground: its shadows would fall
      // where nothing is seen to stand.
      CastNoShadows(*piece);
      pieces.emplace_back(piece);
      co_await EndOfFrame();
    }
    // Handed over once all four exist, so readers do not meet a half-filled row.
    nowSpawnedBossPuzzleObjects = pieces;
    co_await EndOfFrame();

    // Step H: the row in front of the camera, and the boss background.
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (SceneObject* piece = pieces[i].get())
        RepositionFrontView(piece, Vec3(math::Lerp(-1.1f, 1.1f, static_cast<float>(i) * 0.3333f),
                                        stageOption.bossPuzzleSpawnPosY, stageOption.bossPuzzleSpawnPosZ));
    if (finalBossBackground) {
      SceneObject* bg = finalBossBackground->Instantiate(scene);
      bg->SetPosition(Vec3(0.0f, -0.6f, 0.0f));
      nowStageBackground = bg;
    }
    co_await NextFrame();

    SoundCue::StageLook("boss");
    EventTrace::Emit("spawn", {{"stage", {stageV2int.x, stageV2int.y}},
                               {"kind", kindName},
                               {"view", nullptr},
                               {"cubes", 0}});
    co_return;
  }

  // Nothing to build: no record, no stage type, or a normal stage at the boss's place. A frame
  // still passes and the event still goes out.
  co_await NextFrame();
  EventTrace::Emit("spawn", {{"stage", {stageV2int.x, stageV2int.y}}, {"kind", kindName}, {"view", nullptr}, {"cubes", 0}});
}

void StageManager::StageSpawn(Vec2i stageV2int) { StartSequence(StageSpawnCorou(stageV2int)); }

Sequence StageManager::SpawnPerformance() {
  // Other stages have no block to prepare, so they pass one frame and send no "prepare" event.
  if (nowStageType != StageType::normalStage) {
    co_await NextFrame();
    co_return;
  }
  // Local copies, so the sequence keeps to this stage even if the members are changed during its
  // waits.
  Ref<SceneObject> unit = nowSpawnedNormalStageUnit;
  Ref<SceneObject> soil = nowInsted_SoilParent;
  Random& rng = GetScene().Rng();
  const Vec3 lo = stageOption.normalRandomSpawnMin, hi = stageOption.normalRandomSpawnMax;
  // Drawn in separate statements to fix the order x, y, z; as arguments of one call the order
  // would be unspecified, and the same seed could give another position.
  const float x = rng.Range(lo.x, hi.x);
  const float y = rng.Range(lo.y, hi.y);
  const float z = rng.Range(lo.z, hi.z);
  if (unit) unit->SetPosition(Vec3(x, y, z));
  co_await WaitSeconds(0.5);

  // Carving: cubes whose centre lies in the object's world box leave the block.
  int carved = 0;
  TrashBox* trash = allSingleTone.trashBox.get();
  // Fetched after the wait, and null when the object has gone, in which case the carving is
  // skipped.
  const BoxCollider* host = unit ? unit->GetComponent<BoxCollider>() : nullptr;
  if (SceneObject* s = soil.get(); s && host) {
    // Goes from the last child down, because the trash box may take the cube out of the list:
    // losing child 5 shifts only children already visited. The test comes before the decrement, so
    // three children give 2, 1, 0 and none gives no pass.
    for (std::size_t i = s->ChildCount(); i-- > 0;) {
      SceneObject* cube = s->Child(i);
      if (!CheckGameSoil_InContatinsPos(cube, host)) continue;
      if (MyPhysics* p = cube->GetComponent<MyPhysics>()) p->isBroken = true;
      if (trash) trash->DripInTrashBox(cube);
      ++carved;
    }
  }
  co_await EndOfFrame();

  // Drops the cubes of the stage before, so the list holds only what the next step finds.
  mustDigSoil.clear();
  co_await EndOfFrame();

  // Foundation: the cubes touching the enlarged box around the object.
  host = unit ? unit->GetComponent<BoxCollider>() : nullptr;
  // host was looked up afresh after the waits, since a raw pointer from before them could belong
  // to a destroyed object.
  if (SceneObject* s = soil.get(); s && host) {
    for (std::size_t i = s->ChildCount(); i-- > 0;) {
      SceneObject* cube = s->Child(i);
      if (!CheckObjectInsideCollider(cube, host)) continue;
      if (MyPhysics* p = cube->GetComponent<MyPhysics>()) p->foundation = true;
      mustDigSoil.emplace_back(cube);
    }
  }
  co_await EndOfFrame();

  // Comes after carving and marking, so the foundation flags are already set when the block is
  // registered.
  if (SoilsManager* soils = SoilsManager::Instance()) soils->SoilsRegist(soil.get());
  co_await EndOfFrame();

  co_await NextFrame();
  EventTrace::Emit("prepare", {{"foundation", mustDigSoil.size()}, {"carved", carved}});
}

// Looks at the cube's centre alone, so a cube that merely reaches into the box is not carved.
bool StageManager::CheckGameSoil_InContatinsPos(SceneObject* checkGameobjet, const BoxCollider* hostCollider) {
  if (!checkGameobjet || !hostCollider) return false;
  // A centre exactly on the surface counts as inside: the object would show through.
  return hostCollider->WorldBounds().Contains(checkGameobjet->Position());
}

bool StageManager::CheckObjectInsideCollider(SceneObject* checkGameobjet, const BoxCollider* hostCollider) const {
  if (!checkGameobjet || !hostCollider) return false;
  const MeshRenderer* renderer = checkGameobjet->GetComponent<MeshRenderer>();
  // The drawn box is what gets measured, so a cube without a renderer cannot become foundation.
  if (!renderer) return false;
  // Built from position and size alone, so the host's rotation plays no part. The added size is
  // shared by both sides: 1.0 plus 0.4 reaches 0.7 from the pivot.
  const Bounds box = Bounds::FromCenterSize(hostCollider->Object().Position(),
                                            hostCollider->Size() + stageOption.foundationAreaSize);
  return box.Intersects(renderer->WorldBounds());
}

// Only moves the saved coordinate on and spawns nothing. Each call advances it again, so call it
// once per clear.
void StageManager::StageClear() {
  DataController* data = DataController::Instance();
  if (!data) return;
  data->SetRecentStageV2i(GetNextStageV2int(data->RecentStageV2i()));
}

Vec2i StageManager::GetNextStageV2int(Vec2i c) { return StageCoordinate::Next(c); }

std::shared_ptr<Material> StageManager::GetViewTypeMaterial(StageViewType importing_StageViewType,
                                                            bool OutsideMaterial) const {
  const auto i = static_cast<std::size_t>(importing_StageViewType);
  // An index past the end yields null instead of a material; a negative value turns into a huge
  // one in the cast and is caught as well.
  if (i >= stageSoilViewMaterials.size()) return nullptr;
  return OutsideMaterial ? stageSoilViewMaterials[i].OutMaterial : stageSoilViewMaterials[i].InsideMaterial;
}

// The Ref is resolved anew each frame, so the sequence ends by itself once the object is gone, and
// at once if there was none.
Sequence StageManager::RotateObject(Ref<SceneObject> target) {
  // Per frame, not per second: a faster frame rate spins it faster.
  while (SceneObject* o = target.get()) {
    // At 0.6 degrees a frame a full turn takes 600 frames, which is 10 seconds at 60 frames a
    // second.
    o->RotateLocal(Vec3(0.0f, kShowSpinDegreesPerFrame, 0.0f));
    co_await NextFrame();
  }
}

void StageManager::RepositionFrontView(SceneObject* target, Vec3 realPos) {
  if (!target) return;
  const Camera* camera = allSingleTone.camera.get();
  // Without a camera the position is used as given, with no shift.
  if (!camera) {
    target->SetPosition(realPos);
    return;
  }
  const Vec3 c = camera->Object().Position();
  // Both ends share x, so only y and z move, 38 percent of the way to the camera: y 2 with the
  // camera at 12 gives 5.8. The boss row therefore keeps its spacing, at about -1.1, -0.37, 0.37
  // and 1.1.
  target->SetPosition(math::Lerp(realPos, Vec3(realPos.x, c.y, c.z), 0.38f));
}

void StageManager::ResourceLoad() {
  if (!content_) return;
  // Built whole before it replaces the old one: a bad resource leaves the catalogue as it was.
  std::vector<StageData> records = StageCatalogue::FromFolder(*content_);
  // Changes the catalogue in memory only; nothing is written to disk here, and the stage already
  // standing is not rebuilt.
  allStageData = std::move(records);
  GetScene().App().Log(LogLevel::Warning, kResourceLoadedMessage);
}

}  // namespace unearth
