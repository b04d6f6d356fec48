// StageManager's clear show. It throws the play controller's soil, switches the UI's back
// lights and fires the particles, so it lives above those subsystems rather than in
// stages/, which they build on.
#include "stages/StageManager.h"

#include <vector>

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

  IngameControllManager* ingame = allSingleTone.ingameControllManager.get();
  if (SceneObject* soil = nowInsted_SoilParent.get()) {
    // Each cube leaves the soil parent as it is thrown: walk a copy.
    const std::vector<SceneObject*> cubes = soil->Children();
    for (auto it = cubes.rbegin(); it != cubes.rend(); ++it)
      if (ingame) ingame->CollpaseSoil(*it);
  }
  float t = 0.0f;
  const Ref<SceneObject> unit = nowSpawnedNormalStageUnit;
  if (SceneObject* o = unit.get()) o->SetParent(nullptr, true);
  if (ingame) StartSequence(ingame->CanvasFilmLerp());
  // The next-stage button works during the show: once the next stage has begun, the rest
  // of this show (back lights, fireworks, spin) would land on it.
  const Ref<UiManager> screens = allSingleTone.uiManager;
  const int stageAtStart = screens ? screens->InitializeCount() : 0;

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
