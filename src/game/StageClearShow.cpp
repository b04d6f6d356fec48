// StageManager's clear show. It throws the play controller's soil, switches the UI's back
// lights and fires the particles, so it lives above those subsystems rather than in
// stages/, which they build on.
#include "stages/StageManager.h"

#include <algorithm>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiText.h"
#include "play/IngameControllManager.h"
#include "presentation/ParticleManager.h"
#include "presentation/UiManager.h"
#include "stages/Rotate.h"
#include "stages/Stage.h"

namespace unearth {

Sequence StageManager::ClearPerformance() {
  if (nowStageType == StageType::bossStage) {
    // The boss clear's own show is the puzzle controller's; here only the name.
    UiManager* ui = allSingleTone.uiManager.get();
    const SceneObject* answer = nowSpawnedBossAnswerParent.get();
    const Stage* stage = answer ? answer->GetComponent<Stage>() : nullptr;
    if (ui && stage)
      if (UiText* name = ui->bossNameText.get()) name->SetText(stage->p_StageData.stageName);
    co_return;
  }
  if (nowStageType != StageType::normalStage) co_return;

  // The next-stage button works during the show: once the next stage has begun, the rest
  // of this show (back lights, fireworks, spin) would land on it.
  const Ref<UiManager> screens = allSingleTone.uiManager;
  const int stageAtStart = screens ? screens->InitializeCount() : 0;
  const Ref<IngameControllManager> ingame = allSingleTone.ingameControllManager;
  const Ref<SceneObject> unit = nowSpawnedNormalStageUnit;
  const std::size_t perFrame = std::max<std::size_t>(throwOffPerFrame, 1);
  if (SceneObject* soil = nowInsted_SoilParent.get()) {
    // The block has come apart: what is thrown off first falls past what is still to go.
    GetScene().Physics().LetDebrisThrough(*soil);
    GetScene().Physics().ReserveBodies(soil->ChildCount());
    // A block thrown off over several frames lets the object go first: still in the turning
    // stage, it would count as anywhere its turn could take it, and keep every cube thrown
    // near it in the full simulation.
    if (soil->ChildCount() > perFrame)
      if (SceneObject* o = unit.get()) o->SetParent(nullptr, true);
  }
  for (;;) {
    // A block of tens of thousands of cubes comes apart over a few frames, from the last
    // child (the top) down, so that no frame pays for all of it; the shipped blocks go in one.
    SceneObject* soil = nowInsted_SoilParent.get();
    if (!soil || !ingame) break;
    // Each cube leaves the soil parent as it is thrown: walk a copy.
    const std::vector<SceneObject*> cubes = soil->Children();
    const std::size_t first = cubes.size() > perFrame ? cubes.size() - perFrame : 0;
    for (std::size_t i = cubes.size(); i-- > first;) ingame->CollpaseSoil(cubes[i]);
    // Done, or stuck on cubes that cannot leave (none in play; no frame would end it).
    if (first == 0 || soil->ChildCount() >= cubes.size()) break;
    co_await NextFrame();
    if (screens && screens->InitializeCount() != stageAtStart) co_return;
  }
  float t = 0.0f;
  if (SceneObject* o = unit.get()) o->SetParent(nullptr, true);
  if (IngameControllManager* i = ingame.get()) StartSequence(i->CanvasFilmLerp());

  for (;;) {
    if (screens && screens->InitializeCount() != stageAtStart) co_return;
    t += GetScene().DeltaTime();
    if (t > 1.0f) {
      if (ParticleManager* particles = ParticleManager::Instance()) particles->FireWorkParticleOn(kFireWorkPoint);
      if (UiManager* ui = allSingleTone.uiManager.get()) {
        if (SceneObject* light = ui->worldCanvasBacklight1.get()) light->SetActive(true);
        if (SceneObject* light = ui->worldCanvasBacklight2.get()) light->SetActive(true);
      }
      if (SceneObject* parent = nowInstStageParent.get())
        if (Rotate* rotate = parent->GetComponent<Rotate>()) rotate->rotateOption.stopRotate = true;
      StartSequence(RotateObject(unit));
      co_await WaitSeconds(1.0);
      co_return;
    }
    // From where it is now, with a growing factor: the object eases into the point.
    if (SceneObject* o = unit.get()) o->SetPosition(math::Lerp(o->Position(), kShowPoint, t));
    co_await NextFrame();
  }
}

}  // namespace unearth
