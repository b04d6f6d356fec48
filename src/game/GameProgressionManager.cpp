/*
 * Runs the game as a state machine. GameProgressionChange drops a request for the current state,
 * tells the UI, and starts GpChangeCorou, which does the state's work and, where the state leads
 * on by itself, requests the next one. The chain goes from initialize through spawning to ingame,
 * then from Clear to ClearPerformanceComplete, where it rests until a button restarts it behind a
 * black fade. Managers come mainly from allSingleTone and are checked for null before use, so a
 * step whose manager is absent is skipped.
 */
#include "core/GameProgressionManager.h"

#include "core/DataController.h"
#include "core/EventTrace.h"
#include "core/GetAllSingleTone.h"
#include "core/SoundCue.h"
#include "core/StageCoordinate.h"
#include "platform/content/FieldReader.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "play/DigToolManager.h"
#include "play/IngameControllManager.h"
#include "presentation/CompliementManager.h"
#include "presentation/EffectManager.h"
#include "presentation/MySlider.h"
#include "presentation/ParticleManager.h"
#include "presentation/UiManager.h"
#include "stages/Rotate.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

namespace {
const std::vector<std::string>& SeletedResourceNames() {
  // The order must match the values of SeletedResource, because Load casts the result of the
  // lookup straight to the enum.
  static const std::vector<std::string> names = {"SoilPart", "TestSoilPart"};
  return names;
}

void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

void GameProgressionManager::Load(FieldReader& r) {
  seletedResource = static_cast<SeletedResource>(r.Enum("seletedResource", SeletedResourceNames()));
  r.ComponentRef<Canvas>("mainCanvas", mainCanvas);
  goBossStage = r.Bool("goBossStage");
}

void GameProgressionManager::OnCreate() {
  GetScene().SetTargetFrameRate(kTargetFrameRate);
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
}

void GameProgressionManager::OnFirstFrame() {
  if (DataController* data = allSingleTone.dataController.get()) {
    if (goBossStage) {
      data->SetRecentSmallStage(StageCoordinate::kBossSmallStage);
    } else if (data->RecentSmallStage() != 0) {
      // Also a negative small stage, which the game never writes: every start begins
      // at the first small stage of the saved big stage.
      data->SetRecentSmallStage(0);
    }
  }
  // Follows the stage reset above, since the run it starts reads the saved stage to choose between
  // a normal and a boss stage.
  GameProgressionChange(GP::initialize);
}

void GameProgressionManager::GameProgressionChange(GP wantGp) {
  if (wantGp == nowGp) return;
  // The UI hears of the new state while nowGp still holds the old one; the sequence makes the
  // switch.
  if (UiManager* ui = allSingleTone.uiManager.get()) ui->UiChange(wantGp);
  StartSequence(GpChangeCorou(wantGp));
}

void GameProgressionManager::DestroyObject(const Ref<SceneObject>& target) {
  if (SceneObject* o = target.get()) GetScene().Destroy(o);
}

void GameProgressionManager::DestroyObjects(const std::vector<Ref<SceneObject>>& targets) {
  for (const auto& t : targets) DestroyObject(t);
}

Sequence GameProgressionManager::GpChangeCorou(GP wantGp) {
  const GP from = nowGp;
  nowGp = wantGp;
  // Numbers this run. A later state change raises the counter, which tells this run that it is out
  // of date.
  const std::uint64_t serial = ++changeSerial_;
  EventTrace::Emit("state", {{"from", GpName(from)}, {"to", GpName(wantGp)}});

  DataController* data = allSingleTone.dataController.get();
  // Read once, so the run keeps the same stage across its waits even if the saved one changes.
  // Without a data controller it is (0, 0).
  const Vec2i stage = StageCoordinate::Sanitized(data ? data->RecentStageV2i() : Vec2i(0, 0));
  StageManager* stages = allSingleTone.stageManager.get();
  UiManager* ui = allSingleTone.uiManager.get();
  EffectManager* effects = allSingleTone.effectManager.get();

  // The successor is asked for only while this run's state is still the current one: a
  // run that waited out a long show must not pull a newer stage back.
  auto requestNext = [this, serial](GP next) {
    // If run 5 is waiting on a show when run 6 starts, run 5 resumes, finds the counter at 6 and
    // requests nothing.
    if (changeSerial_ == serial) GameProgressionChange(next);
  };

  switch (wantGp) {
    case GP::initialize: {
      // The panel goes up before anything is destroyed, hiding the teardown and the next spawn
      // until BlackOutCorou.
      if (effects && effects->blackPanelOnCanvas) effects->blackPanelOnCanvas->Object().SetActive(true);
      if (ui) {
        SetShown(ui->worldCanvasAssemble, false);
        SetShown(ui->worldCanvasFilm, false);
        SetShown(ui->worldCanvasBacklight1, false);
        SetShown(ui->worldCanvasBacklight2, false);
        ui->CrystalRefresh();
      }
      // The type stays none during the cleanup and is set for the new stage only at the end,
      // before main is requested.
      if (stages) stages->nowStageType = StageType::none;
      if (DigToolManager* tools = allSingleTone.digToolManager.get()) DestroyObject(tools->nowDigTool);
      if (stages) {
        DestroyObject(stages->nowStageBackground);
        DestroyObject(stages->nowInstStageParent);
        DestroyObject(stages->nowSpawnedBossAnswerParent);
        DestroyObject(stages->nowSpawnedNormalStageUnit);
        DestroyObjects(stages->nowSpawnedBossPuzzleObjects);
        DestroyObjects(stages->nowSpawnedBossAnswerObjects);
        DestroyObject(stages->nowInsted_SoilParent);
      }
      if (TrashBox* trash = allSingleTone.trashBox.get()) trash->TrashCleaning();
      if (IngameControllManager* ingame = allSingleTone.ingameControllManager.get())
        ingame->IngameControllManagerInitialize();
      GetScene().App().ReclaimMemory();
      if (stages) stages->nowStageType = IsbossStage(stage) ? StageType::bossStage : StageType::normalStage;
      requestNext(GP::main);
      break;
    }
    case GP::main:
      if (stages) co_await stages->StageSpawnCorou(stage);
      requestNext(GP::SpawnPerformancing);
      break;
    case GP::SpawnPerformancing:
      if (stages) co_await stages->SpawnPerformance();
      requestNext(GP::SpawnPerformanceComplete);
      break;
    case GP::SpawnPerformanceComplete: {
      if (ui) ui->StageUIRefresh();
      const bool boss = stages && stages->nowStageType == StageType::bossStage;
      if (Camera* camera = allSingleTone.camera.get()) {
        camera->Object().SetPosition(boss ? Vec3(0.0f, 19.28f, -63.0f) : Vec3(0.0f, 17.3f, -54.2f));
        camera->Object().SetLocalRotation(math::Euler(16.1f, 0.0f, 0.0f));
      }
      if (stages && stages->nowStageType == StageType::normalStage) {
        if (SceneObject* parent = stages->nowInstStageParent.get()) parent->AddComponent<Rotate>();
        if (DigToolManager* tools = allSingleTone.digToolManager.get()) {
          co_await tools->DigToolSpawnCorou();
          // Must follow the wait above, as it moves the tool that the spawn leaves in nowDigTool.
          PlaceDigTool();
        }
      } else if (boss && ui) {
        SetShown(ui->worldCanvasAssemble, true);
      }
      if (effects) co_await effects->BlackOutCorou();
      // Stage (3, 1) goes straight on to play. Stage (3, 0) stays in this state until
      // OnClickedGoInGameButton moves it on.
      if (stage.y >= 1) requestNext(GP::ingame);
      break;
    }
    case GP::ingame: {
      IngameControllManager* ingame = allSingleTone.ingameControllManager.get();
      if (ingame && ingame->mySlider) StartSequence(ingame->mySlider->MySliderOn());
      break;
    }
    case GP::Clear:
      if (CompliementManager* compliments = allSingleTone.compliementManager.get())
        compliments->ComplimentImagePopUP();
      if (stages) stages->StageClear();
      requestNext(GP::ClearPerformancing);
      break;
    case GP::ClearPerformancing:
      if (stages) co_await stages->ClearPerformance();
      requestNext(GP::ClearPerformanceComplete);
      break;
    // Nothing follows by itself from these states; after the clear show,
    // OnClickedGoInitializeButton starts the next round.
    case GP::ClearPerformanceComplete:
    case GP::none:
    case GP::museum:
    case GP::count:
      break;
  }
  // Any successor has been requested by now; this run just lasts one more frame.
  co_await NextFrame();
}

void GameProgressionManager::PlaceDigTool() {
  DigToolManager* tools = allSingleTone.digToolManager.get();
  IngameControllManager* ingame = allSingleTone.ingameControllManager.get();
  Camera* camera = allSingleTone.camera.get();
  if (!tools || !ingame || !camera) return;
  SceneObject* tool = tools->nowDigTool.get();
  RectTransform* aim = ingame->aim.get();
  if (!tool || !aim) return;
  const Vec2 a = aim->AnchoredPosition();
  const Vec3 p = tools->GetScreenRayPos(Vec3(a.x, a.y, 0.0f));
  const Vec3 c = camera->Object().Position();
  const Vec3 t = tool->Position();
  // At factor 1 the blend returns its second argument: the aimed point, moved by a fifth of the
  // way from the tool's old position to the camera. If the camera is (0, 10, -50) from the tool,
  // the shift is (0, 2, -10). Because the old position counts, calling this twice gives a
  // different place.
  tool->SetPosition(math::Lerp(t, p + (c - t) * 0.2f, 1.0f));
}

void GameProgressionManager::OnClickedGoInGameButton() {
  SoundCue::Play("button");
  // Presses in other states play the sound but change nothing.
  if (nowGp == GP::SpawnPerformanceComplete) GameProgressionChange(GP::ingame);
}

void GameProgressionManager::OnClickedGoInitializeButton() {
  SoundCue::Play("button");
  if (nowGp != GP::ClearPerformancing && nowGp != GP::ClearPerformanceComplete) return;
  // The button shows again when the clear show ends; a press during the fade already
  // under way would fade again and restart the stage that fade is starting.
  if (goInitialize_.Running()) return;
  // The handle is kept so that the Running check above can turn away further presses. The cleanup
  // below does not wait for the fade.
  goInitialize_ = StartSequence(OnClickGoInitilizeCorou());
  if (CompliementManager* compliments = allSingleTone.compliementManager.get())
    DestroyObject(compliments->nowComlimentImage);
  if (ParticleManager* particles = ParticleManager::Instance()) particles->ClearFireWorks();
  if (UiManager* ui = allSingleTone.uiManager.get()) {
    SetShown(ui->nextStageButton, false);
    SetShown(ui->smallResult, false);
  }
}

Sequence GameProgressionManager::OnClickGoInitilizeCorou() {
  // The state changes only once the fade is done, so the old stage is torn down behind black.
  // Without an effect manager it changes without a fade.
  if (EffectManager* effects = allSingleTone.effectManager.get()) co_await effects->BlackInCorou();
  GameProgressionChange(GP::initialize);
}

}  // namespace unearth
