// The boss-stage half of IngameControllManager: picking a puzzle piece up, dragging it
// over the assembled object, dropping it into its slot or sending it back, and the show
// once every piece is placed.
#include <cstddef>
#include <utility>

#include "core/EventTrace.h"
#include "core/GameProgressionManager.h"
#include "core/Layers.h"
#include "core/SoundCue.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "play/IngameControllManager.h"
#include "presentation/ParticleManager.h"
#include "presentation/UiManager.h"
#include "stages/StageManager.h"

namespace unearth {

using platform::RaycastHit;

// The clear test comes before the lock, so a piece still in flight does not hold the show back.
// bossClearCount rises when a piece is dropped, not when it lands: with 4 pieces, the call after
// the fourth accepted drop starts the show.
void IngameControllManager::BossTick(StageManager& stages, const Input& input) {
  if (bossClearCount >= static_cast<std::int32_t>(stages.nowSpawnedBossPuzzleObjects.size())) BossClearShow(stages);
  if (isPerformancing) return;
  // A press that began on a button belongs to the UI, as on a normal stage.
  if (input.PointerHeld() && !input.PointerOnUi()) {
    // Once a piece is held the pick-up is skipped, so crossing other pieces cannot swap it. In the
    // frame of a successful pick-up the drag follows at once.
    if (!controllPartSeletedComplete && !PickUpPuzzle(stages, input.PointerPosition())) return;
    DragPuzzle(stages, input.PointerPosition());
  } else if (input.PointerUp() && selectedPart) {
    DropPuzzle(stages);
  }
}

// Only objects on PUZZLE_LAYER can be picked up. Everything needed to undo the drag, the position
// and the scale, is stored here before DragPuzzle first changes them.
bool IngameControllManager::PickUpPuzzle(StageManager& stages, Vec2 pointer) {
  sizeZoom = true;
  bossControllZoomDeltime = 0.0f;
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return false;
  SceneObject* hit = GetRaycastGameObj(camera->ScreenPointToRay(Vec3(pointer, 0.0f)));
  if (!hit || hit->Layer() != Layers::PUZZLE_LAYER) return false;
  selectedPart = hit;
  controllPartSeletedComplete = true;
  selectedPartMoveStartPos = hit->Position();
  startPuzzleSize = hit->LocalScale();
  const int index = PuzzleIndexOf(stages, hit);
  if (index >= 0) selectedPartIndex = index;
  // Off PUZZLE_LAYER while held. DropPuzzle puts a rejected piece back on that layer and an
  // accepted one on ANSWER_LAYER, so a placed piece fails the layer test above and stays where it
  // is.
  hit->SetLayer(Layers::IGNORE_RAY);
  SoundCue::Play("piecePick");
  return true;
}

// Runs each frame of the drag: moves the piece under the pointer, eases its scale to 1 and leaves
// in targetPart the verdict that DropPuzzle reads on release.
void IngameControllManager::DragPuzzle(StageManager& stages, Vec2 pointer) {
  SceneObject* piece = selectedPart.get();
  if (!piece) {
    // Destroyed while held: let go of it, or no piece could ever be picked up again.
    controllPartSeletedComplete = false;
    targetPart.reset();
    return;
  }
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return;
  const Vec3 screen(pointer, 0.0f);
  RepositionFrontView(piece, GetScreenRayPos(screen));
  SceneObject* under = GetRaycastGameObj(camera->ScreenPointToRay(screen));
  const SceneObject* slot = SlotOf(stages, selectedPartIndex);

  // The lerp starts from the current scale with a growing share, so the change speeds up: from
  // 0.5, shares of 0.1 and then 0.2 give 0.55 and 0.64. At 1 the scale is set outright and the
  // easing stops.
  if (sizeZoom && bossControllZoomDeltime < 1.0f) {
    bossControllZoomDeltime += GetScene().DeltaTime() * ingameOption.bossPuzzlePerformancingSpeedRate;
    if (bossControllZoomDeltime >= 1.0f)
      piece->SetLocalScale(Vec3(1.0f));
    else
      piece->SetLocalScale(math::Lerp(piece->LocalScale(), Vec3(1.0f), bossControllZoomDeltime));
  }

  // Away from the camera, through the piece: the slot counts as covered when it lies
  // within the radius of the line of sight beyond the piece.
  const Vec3 from = piece->Position();
  const Vec3 away = from - camera->Object().Position();
  Ray sweep;
  sweep.origin = from;
  // A piece exactly at the camera gives a zero vector, which cannot be normalized; the camera's
  // forward direction stands in.
  sweep.direction = glm::length(away) > 0.0f ? glm::normalize(away) : camera->Object().Forward();
  for (const RaycastHit& hit : GetScene().Physics().SphereCastAll(sweep, ingameOption.puzzleSolvedRayRadius)) {
    // The slot may come anywhere among the hits: finding it returns at once, whatever earlier hits
    // set. targetPart gets the object under the pointer, not the slot, so it stays empty when the
    // pointer ray hits nothing.
    if (slot && hit.object == slot) {
      solvedDirection = true;
      targetPart = under;
      return;
    }
    solvedDirection = false;
  }
  targetPart = solvedDirection ? Ref<SceneObject>(under) : Ref<SceneObject>();
}

// Needs a live selectedPart, which BossTick checks before calling. It settles the verdict, starts
// one of the two flights and lets go of the piece; the local Ref carries the piece into the flight
// after selectedPart is reset.
void IngameControllManager::DropPuzzle(StageManager& stages) {
  sizeZoom = false;
  Ref<SceneObject> piece = selectedPart;
  const SceneObject* slot = SlotOf(stages, selectedPartIndex);
  // A piece without a slot (an answer with fewer children than pieces) has nowhere to go.
  bool accepted = false;
  // The first piece is accepted wherever it is dropped, as long as it has a slot. Later ones also
  // need the targetPart that DragPuzzle set.
  if (slot && bossClearCount == 0) {
    accepted = true;
    bossClearCount = 1;
  } else if (slot && targetPart) {
    accepted = true;
    ++bossClearCount;
  }
  EventTrace::Emit("puzzle",
                   {{"piece", PuzzleIndexOf(stages, piece.get())}, {"accepted", accepted}, {"slot", selectedPartIndex}});
  SoundCue::Play(accepted ? "pieceAccept" : "pieceReturn");
  if (accepted) {
    piece->SetLayer(Layers::ANSWER_LAYER);
    StartSequence(SolvedPuzzle(piece, slot->Position()));
  } else {
    piece->SetLayer(Layers::PUZZLE_LAYER);
    StartSequence(MovePuzzle(piece, selectedPartMoveStartPos, startPuzzleSize));
  }
  controllPartSeletedComplete = false;
  targetPart.reset();
  selectedPart.reset();
}

// Swaps the loose pieces for the answer's own renderers, so the finished object can be moved,
// scaled and turned as one through its parent.
void IngameControllManager::BossClearShow(StageManager& stages) {
  for (const Ref<SceneObject>& piece : stages.nowSpawnedBossPuzzleObjects)
    if (SceneObject* p = piece.get()) p->SetActive(false);
  for (const Ref<SceneObject>& slot : stages.nowSpawnedBossAnswerObjects)
    if (SceneObject* s = slot.get())
      if (MeshRenderer* renderer = s->GetComponent<MeshRenderer>()) renderer->SetEnabled(true);
  Ref<SceneObject> answer = stages.nowSpawnedBossAnswerParent;
  if (SceneObject* a = answer.get()) RepositionFrontView(a, a->Position());
  StartSequence(CanvasFilmLerp());
  if (SceneObject* a = answer.get()) {
    // Must come before BigUpTarget, which takes its goal from the scale it finds: from 1 it aims
    // at 1.1 and stops at 1.045.
    a->SetLocalScale(Vec3(1.0f));
    StartSequence(BigUpTarget(answer));
    StartSequence(AnswerRotate(answer));
  }
  if (UiManager* ui = allSingleTone.uiManager.get()) {
    if (SceneObject* o = ui->worldCanvasBacklight1.get()) o->SetActive(true);
    if (SceneObject* o = ui->worldCanvasBacklight2.get()) o->SetActive(true);
    if (SceneObject* o = ui->worldCanvasAssemble.get()) o->SetActive(false);
  }
  if (ParticleManager* particles = ParticleManager::Instance()) particles->FireWorkParticleOn(kBossFireworkPoint);
  EventTrace::Emit("clear");
  SoundCue::Play("clear");
  if (GameProgressionManager* flow = allSingleTone.gameProgressionManager.get())
    flow->GameProgressionChange(GP::Clear);
}

int IngameControllManager::PuzzleIndexOf(const StageManager& stages, const SceneObject* piece) {
  // A destroyed entry in the list also reads as null, so without this test a null piece could
  // match it and get a valid index.
  if (!piece) return -1;
  for (std::size_t i = 0; i < stages.nowSpawnedBossPuzzleObjects.size(); ++i)
    if (stages.nowSpawnedBossPuzzleObjects[i].get() == piece) return static_cast<int>(i);
  return -1;
}

// Pieces and slots are paired by position in their arrays: piece 2 belongs in slot 2. The negative
// test has to come before the cast, which would turn -1 into a huge unsigned number.
SceneObject* IngameControllManager::SlotOf(const StageManager& stages, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= stages.nowSpawnedBossAnswerObjects.size()) return nullptr;
  return stages.nowSpawnedBossAnswerObjects[static_cast<std::size_t>(index)].get();
}

// With realPos at z 0 and the camera at z -10, the target lands at z -3.8. Passing the target's
// own position, as BossClearShow does, moves it closer with every call.
void IngameControllManager::RepositionFrontView(SceneObject* target, Vec3 realPos) {
  Camera* camera = allSingleTone.camera.get();
  if (!target || !camera) return;
  target->SetPosition(math::Lerp(realPos, camera->Object().Position(), kFrontViewShare));
}

Sequence IngameControllManager::SolvedPuzzle(Ref<SceneObject> who, Vec3 end) {
  return FlyPuzzle(std::move(who), end, Vec3(kPlacedPieceScale));
}

Sequence IngameControllManager::MovePuzzle(Ref<SceneObject> who, Vec3 end, Vec3 startSize) {
  return FlyPuzzle(std::move(who), end, startSize);
}

// Shared flight for both outcomes of a drop. Each step covers a growing share of what is left:
// with elapsed rising by 0.2 a frame, 0.8 and then 0.48 of the way remain, and the third frame
// passes 0.5 and snaps to the exact end.
Sequence IngameControllManager::FlyPuzzle(Ref<SceneObject> who, Vec3 end, Vec3 endSize) {
  isPerformancing = true;
  float elapsed = 0.0f;
  for (;;) {
    // A piece destroyed in flight must not leave the puzzle locked for good.
    SceneObject* piece = who.get();
    if (!piece) break;
    elapsed += GetScene().DeltaTime() * ingameOption.bossPuzzlePerformancingSpeedRate;
    piece->SetPosition(math::Lerp(piece->Position(), end, elapsed));
    piece->SetLocalScale(math::Lerp(piece->LocalScale(), endSize, elapsed));
    if (elapsed > 0.5f) {
      piece->SetLocalScale(endSize);
      piece->SetPosition(end);
      break;
    }
    co_await NextFrame();
  }
  // Both ways out of the loop break to this line instead of returning, so the lock is released
  // even when the piece is gone.
  isPerformancing = false;
}

Sequence IngameControllManager::BigUpTarget(Ref<SceneObject> target) {
  SceneObject* first = target.get();
  if (!first) co_return;
  const Vec3 destination = first->LocalScale() * 1.1f;
  for (;;) {
    SceneObject* o = target.get();
    if (!o) co_return;
    // Each step closes 2.5 % of the remaining gap and so would never quite arrive; the 95 % limit
    // ends it. From scale 1 that takes 24 frames. Only x is compared.
    if (o->LocalScale().x >= 0.95f * destination.x) co_return;
    o->SetLocalScale(math::Lerp(o->LocalScale(), destination, 0.025f));
    co_await NextFrame();
  }
}

Sequence IngameControllManager::AnswerRotate(Ref<SceneObject> target) {
  for (;;) {
    SceneObject* o = target.get();
    if (!o) co_return;
    // The step is per frame, not per second: a full turn takes 600 frames, which is 10 seconds at
    // 60 frames a second.
    o->RotateLocal(Vec3(0.0f, kAnswerTurnDegrees, 0.0f));
    co_await NextFrame();
  }
}

}  // namespace unearth
