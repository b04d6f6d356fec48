#include "play/IngameControllManager.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/DataController.h"
#include "core/EventTrace.h"
#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "core/Layers.h"
#include "core/Option.h"
#include "core/SoundCue.h"
#include "platform/content/FieldReader.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticlePlayer.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "presentation/EffectManager.h"
#include "presentation/MySlider.h"
#include "presentation/ResolutionManager.h"
#include "presentation/SettingManager.h"
#include "presentation/UiManager.h"
#include "presentation/VibrationManager.h"
#include "soil/MyPhysics.h"
#include "stages/ShrinkAway.h"
#include "stages/StageManager.h"
#include "stages/TrashBox.h"

namespace unearth {

void IngameControllManager::Load(FieldReader& r) {
  aimInitialPos = r.Vector3("aimInitialPos");
  r.ComponentRef<RectTransform>("aim", aim);
  r.ComponentRef<MySlider>("mySlider", mySlider);
  r.ComponentRef<ParticlePlayer>("digDust", digDust, false);
  r.Opt("aimColor", aimColor);
  r.Opt("aimDimColor", aimDimColor);
}

void IngameControllManager::OnCreate() {
  AppServices& app = GetScene().App();
  screenSize = Vec2(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  if (allSingleTone.option) ingameOption = allSingleTone.option->ingameManagerOption;
  if (RectTransform* a = aim.get()) aimDesignSize_ = a->sizeDelta;
}

void IngameControllManager::FitAimSize() {
  RectTransform* a = aim.get();
  if (!a) return;
  // The aim's canvas is in screen pixels (its place is a screen point); its size is in
  // the units of the fitted overlay, so it is as big as the counter beside it anywhere.
  float scale = 1.0f;
  if (ResolutionManager* fit = ResolutionManager::Instance())
    if (CanvasScaler* scaler = fit->canvasScaler.get()) scale = scaler->ScaleFactor(screenSize);
  a->sizeDelta = aimDesignSize_ * scale;
}

Vec3 IngameControllManager::AimInitialScreenPos() const {
  // Set for the 720 x 1280 design; a window of another size or a high-DPI screen puts
  // the aim at the same place relative to the screen.
  const AppServices& app = GetScene().App();
  const float sx = app.ScreenWidth() > 0 ? static_cast<float>(app.ScreenWidth()) / kDesignWidth : 1.0f;
  const float sy = app.ScreenHeight() > 0 ? static_cast<float>(app.ScreenHeight()) / kDesignHeight : 1.0f;
  return Vec3(aimInitialPos.x * sx, aimInitialPos.y * sy, 0.0f);
}

void IngameControllManager::IngameControllManagerInitialize() {
  const Vec3 start = AimInitialScreenPos();
  if (RectTransform* a = aim.get()) {
    a->SetAnchoredPosition(Vec2(start.x, start.y));
    a->Object().SetLocalScale(Vec3(1.0f));
  }
  ShowAimFeedback(true);
  aimStartPos = start;
  mouseStartPos = Vec3(0.0f);
  mouseMovePos = Vec3(0.0f);
  mouseDirection = Vec3(0.0f);
  bossClearCount = 0;
  mouseFirstClickSetting = false;
}

void IngameControllManager::PunchAim() {
  if (RectTransform* a = aim.get()) a->Object().SetLocalScale(Vec3(kAimPunchScale, kAimPunchScale, 1.0f));
}

void IngameControllManager::EaseAimPunch() {
  RectTransform* a = aim.get();
  if (!a) return;
  SceneObject& o = a->Object();
  const Vec3 s = o.LocalScale();
  if (s.x == 1.0f && s.y == 1.0f) return;
  // Per-frame smoothing, as everywhere; snapped once it is too small to see.
  const float next = math::Lerp(s.x, 1.0f, 0.25f);
  o.SetLocalScale(std::fabs(1.0f - next) < 0.002f ? Vec3(1.0f) : Vec3(next, next, 1.0f));
}

void IngameControllManager::FollowScreenSize() {
  AppServices& app = GetScene().App();
  const Vec2 now(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
  if (now == screenSize) return;
  const Vec2 before = screenSize;
  screenSize = now;
  RectTransform* a = aim.get();
  if (!a) return;
  // The aim keeps its place relative to the screen, then stays inside the new margins
  // (just inside, as the strict test wants), or at the middle when the window is too
  // small to have an inside at all.
  const float m = ingameOption.aimControllMargin;
  Vec2 p = a->AnchoredPosition();
  if (before.x > 0.0f && before.y > 0.0f) p = p * (now / before);
  auto inside = [m](float v, float size) {
    if (size - m <= m + 1.0f) return size * 0.5f;
    return std::fmin(std::fmax(v, m + 1.0f), size - m - 1.0f);
  };
  p = Vec2(inside(p.x, screenSize.x), inside(p.y, screenSize.y));
  a->SetAnchoredPosition(p);
  // A press under way keeps its anchor at the aim's new place.
  aimStartPos = Vec3(p, 0.0f) - mouseDirection * ingameOption.mouseSensitivity;
}

void IngameControllManager::LateTick() { FitAimSize(); }

void IngameControllManager::Tick() {
  FollowScreenSize();
  EaseAimPunch();
  GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
  StageManager* stages = allSingleTone.stageManager.get();
  if (!flow || !stages || flow->nowGp != GP::ingame) return;
  if (stages->nowStageType == StageType::bossStage) {
    BossTick(*stages, GetScene().GetInput());
    return;
  }
  if (stages->nowStageType != StageType::normalStage) return;

  if (IsClear()) {
    EventTrace::Emit("clear");
    SoundCue::Play("clear");
    flow->GameProgressionChange(GP::Clear);
  }

  const Input& input = GetScene().GetInput();
  // A press that began on a button belongs to the UI: it neither aims nor digs.
  if (input.PointerHeld() && !input.PointerOnUi()) {
    PressSteps(input);
  } else if (input.PointerUp()) {
    mouseFirstClickSetting = false;
    mouseStartPos = Vec3(0.0f);
    mouseMovePos = Vec3(0.0f);
    mouseDirection = Vec3(0.0f);
  }
  // Where the aim now stands: dimmed over air, the ground or only the buried object
  // (which rays pass through), so a player never holds over nothing wondering.
  if (const RectTransform* a = aim.get()) ShowAimFeedback(SoilUnder(Vec3(a->AnchoredPosition(), 0.0f)) != nullptr);
}

void IngameControllManager::PressSteps(const Input& input) {
  RectTransform* a = aim.get();
  if (!a) return;
  const Vec2 pointer = input.PointerPosition();
  if (!mouseFirstClickSetting) {
    mouseFirstClickSetting = true;
    digRepeatDeltime = 0.0f;
    mouseStartPos = Vec3(pointer, 0.0f);
    aimStartPos = Vec3(a->AnchoredPosition(), 0.0f);
  }
  mouseMovePos = Vec3(pointer, 0.0f);
  mouseDirection = mouseMovePos - mouseStartPos;
  const Vec3 c = aimStartPos + mouseDirection * ingameOption.mouseSensitivity;
  const float m = ingameOption.aimControllMargin;
  const bool accepted = m < c.x && c.x < screenSize.x - m && m < c.y && c.y < screenSize.y - m;
  if (!accepted) return;
  a->SetAnchoredPosition(Vec2(c.x, c.y));
  digRepeatDeltime += GetScene().DeltaTime();
  if (digRepeatDeltime < ingameOption.digRepeatTime) return;
  DigTick(c);
}

void IngameControllManager::DigTick(Vec3 c) {
  // The length is drawn on every tick, as it always was, so a run's random numbers do
  // not depend on where the aim is; only a tick that digs soil vibrates.
  SettingManager* settings = allSingleTone.settingManager.get();
  const bool vibrate = settings && settings->vibraiotnEnable;
  const std::int64_t vibrateMs = vibrate ? GetScene().Rng().Range(1, 3) : 0;
  digRepeatDeltime = 0.0f;
  lastDigCount_ = 0;

  SceneObject* hit = SoilUnder(c);
  if (!hit) {
    // A tick that meets no soil is still a tick: the trace shows the rate either way.
    EventTrace::Emit("dig", {{"cubes", 0}});
    return;
  }
  // The hit cube is on the soil layer and inside its own sphere: this tick digs.
  if (vibrate)
    if (VibrationManager* vibration = allSingleTone.vabrationManager.get()) vibration->VibrationCustom(vibrateMs);
  const Vec3 centre = hit->Position();

  // Digging changes layers, parents and bodies, so take the objects out of the query first.
  std::vector<Ref<SceneObject>> found;
  for (BoxCollider* collider : GetScene().Physics().OverlapSphere(centre, ingameOption.digRadius))
    found.emplace_back(&collider->Object());

  DataController* data = allSingleTone.dataController.get();
  int dug = 0;
  for (const Ref<SceneObject>& ref : found) {
    SceneObject* soil = ref.get();
    if (!soil || soil->Layer() != Layers::SOIL_LAYER) continue;
    if (RandomPossibility(ingameOption.getDiamondPossiblity) && data) {
      // The count saturates rather than wrapping to a negative number.
      const int before = data->Diamond_Local();
      const int after = before < std::numeric_limits<int>::max() ? before + 1 : before;
      data->SetDiamond_Local(after);
      EventTrace::Emit("crystal", {{"count", after}});
      SoundCue::Play("crystalFound");
      if (UiManager* ui = allSingleTone.uiManager.get()) ui->CrystalRefresh();
      if (EffectManager* effects = allSingleTone.effectManager.get())
        StartSequence(effects->CryStalFind(soil->Position()));
    }
    DigSoil(soil, true);
    ++dug;
  }
  lastDigCount_ = dug;
  totalDugCount_ += dug;
  PunchAim();
  if (ParticlePlayer* dust = digDust.get()) {
    dust->Object().SetPosition(centre);
    dust->Emit(dust->count);
  }
  EventTrace::Emit("dig", {{"cubes", dug}});
  if (dug > 0) SoundCue::Play("dig", static_cast<float>(dug));
}

SceneObject* IngameControllManager::SoilUnder(Vec3 screenPoint) {
  Camera* camera = allSingleTone.camera.get();
  SceneObject* hit = camera ? GetRaycastGameObj(camera->ScreenPointToRay(Vec3(screenPoint.x, screenPoint.y, 0.0f))) : nullptr;
  return hit && hit->Layer() == Layers::SOIL_LAYER ? hit : nullptr;
}

void IngameControllManager::ShowAimFeedback(bool overSoil) {
  aimOverSoil_ = overSoil;
  RectTransform* a = aim.get();
  if (!a) return;
  if (UiImage* image = a->Object().GetComponent<UiImage>()) image->SetColor(overSoil ? aimColor : aimDimColor);
}

bool IngameControllManager::IsClear() {
  StageManager* stages = allSingleTone.stageManager.get();
  if (!stages) return false;
  const float needed = ingameOption.clearCountZabi * static_cast<float>(stages->mustDigSoil.size());
  int broken = 0;
  mustDigRecords_.Resize(stages->mustDigSoil.size());
  for (std::size_t i = 0; i < stages->mustDigSoil.size(); ++i) {
    const MyPhysics* physics = mustDigRecords_.At(i, stages->mustDigSoil[i].get());
    if (physics && physics->isBroken) ++broken;
  }
  const float brokenF = static_cast<float>(broken);
  const bool clear = needed <= brokenF;
  // The slider keeps its eased value across stages, so it must never see 0 / 0 or x / 0:
  // with nothing needed the stage counts as done.
  float shown = needed > 0.0f ? brokenF / needed : (clear ? 1.0f : 0.0f);
  if (!std::isfinite(shown)) shown = clear ? 1.0f : 0.0f;
  if (MySlider* slider = mySlider.get()) slider->value = shown;
  return clear;
}

bool IngameControllManager::RandomPossibility(int rand) { return GetScene().Rng().Range(0, 100) < rand; }

void IngameControllManager::DigSoil(SceneObject* m_Soil, bool addforce) {
  if (!m_Soil || m_Soil->IsDestroyed()) return;
  if (BoxCollider* collider = m_Soil->GetComponent<BoxCollider>()) collider->SetTrigger(false);
  if (!m_Soil->GetComponent<Rigidbody>()) {
    Rigidbody* body = m_Soil->AddComponent<Rigidbody>();
    body->debris = true;  // dug cubes fly through one another: thousands may be in the air
    body->leavesQueries = true;  // on the ignore-ray layer: no dig or aim looks for it again
    if (addforce) {
      const Vec3 p = m_Soil->Position();
      const float magnitude = static_cast<float>(GetScene().Rng().Range(7, 10));
      if (glm::length(p) > 0.0f) body->AddImpulse(glm::normalize(p) * magnitude);
    }
    m_Soil->SetLayer(Layers::IGNORE_RAY);
    m_Soil->SetParent(nullptr, true);
    StartSequence(CustumDestroy(Ref<SceneObject>(m_Soil)));
  }
  if (MyPhysics* physics = m_Soil->GetComponent<MyPhysics>()) physics->isBroken = true;
}

Sequence IngameControllManager::CustumDestroy(Ref<SceneObject> target) {
  co_await ShrinkAway(GetScene(), target, 1.0f, true);
  co_await WaitSeconds(0.1);
  if (SceneObject* o = target.get())
    if (TrashBox* trash = allSingleTone.trashBox.get()) trash->DripInTrashBox(o);
}

void IngameControllManager::CollpaseSoil(SceneObject* m_Soil) {
  if (!m_Soil || m_Soil->IsDestroyed()) return;
  TrashBox* trash = allSingleTone.trashBox.get();
  m_Soil->SetParent(trash ? &trash->Object() : nullptr, true);
  if (BoxCollider* collider = m_Soil->GetComponent<BoxCollider>()) collider->SetTrigger(false);
  Random& rng = GetScene().Rng();
  if (rng.Range(0, 100) >= 50) {
    if (trash) trash->DripInTrashBox(m_Soil);
    return;
  }
  if (m_Soil->GetComponent<Rigidbody>()) return;
  Rigidbody* body = m_Soil->AddComponent<Rigidbody>();
  body->debris = true;
  body->leavesQueries = true;  // the clear's show: nothing digs until the next stage parks it
  body->startsInFlight = true;  // thousands at once: most fly clear of everything at once
  // Drawn one by one: the order of function arguments is not fixed, the seed's run is.
  const float a = static_cast<float>(rng.Range(0, 360));
  const float b = static_cast<float>(rng.Range(0, 360));
  const float c = static_cast<float>(rng.Range(0, 360));
  m_Soil->SetLocalRotation(math::Euler(a, b, c));
  Vec3 unit(0.0f);
  if (StageManager* stages = allSingleTone.stageManager.get())
    if (SceneObject* buried = stages->nowSpawnedNormalStageUnit.get()) unit = buried->Position();
  const float s = rng.Range(1.0f, 2.4f);
  body->AddImpulse((m_Soil->Position() - unit) * s);
}

Sequence IngameControllManager::CanvasFilmLerp() {
  UiManager* ui = allSingleTone.uiManager.get();
  Ref<SceneObject> film = ui ? ui->worldCanvasFilm : Ref<SceneObject>();
  if (!film) co_return;
  Ref<UiImage> image(film->GetComponent<UiImage>());
  if (UiImage* i = image.get()) i->SetColor(Rgba8{255, 255, 255, 0});
  film->SetActive(true);
  float elapsed = 0.0f;
  for (;;) {
    elapsed += GetScene().DeltaTime();
    if (elapsed > 1.0f) co_return;
    const auto alpha = static_cast<std::uint8_t>(math::Lerp(0.0f, 255.0f, elapsed));
    if (UiImage* i = image.get()) i->SetColor(Rgba8{255, 255, 255, alpha});
    co_await NextFrame();
  }
}

Vec3 IngameControllManager::GetScreenRayPos(Vec3 screenPos) {
  Camera* camera = allSingleTone.camera.get();
  if (!camera) return Vec3(0.0f);
  auto hit = GetScene().Physics().Raycast(camera->ScreenPointToRay(screenPos));
  return hit ? hit->point : Vec3(0.0f);
}

SceneObject* IngameControllManager::GetRaycastGameObj(const Ray& ray) {
  auto hit = GetScene().Physics().Raycast(ray);
  return hit ? hit->object : nullptr;
}

}  // namespace unearth
