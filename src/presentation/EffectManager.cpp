/*
 * Runs the timed screen effects: black fades, a crystal flying to its counter, and a light that
 * follows the buried unit. Each is a sequence that advances once a frame and ends by itself. The
 * two fades drive the same panel through SetPanel, so running both at once would make them
 * overwrite each other's alpha. Tick keeps the screen size current, and the crystal's path is
 * computed from it in screen pixels.
 */
#include "presentation/EffectManager.h"

#include "core/GameProgressionManager.h"
#include "core/GetAllSingleTone.h"
#include "core/SoundCue.h"
#include "platform/content/FieldReader.h"
#include "platform/content/ObjectTemplate.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"
#include "presentation/ResolutionManager.h"
#include "presentation/UiManager.h"
#include "stages/StageManager.h"

namespace unearth {

void EffectManager::Load(FieldReader& r) {
  r.ComponentRef<UiImage>("blackPanelOnCanvas", blackPanelOnCanvas);
  r.ComponentRef<Canvas>("mainCanvas", mainCanvas, false);
  backLightTemplate = r.Template("backLightTemplate");
  crystalTemplate = r.Template("crystalTemplate");
  r.ObjectRef("crystalTargetImage", crystalTargetImage);
  r.ComponentRef<UiImage>("crystalPanel", crystalPanel);
}

void EffectManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
  // Set here as well as in Tick, so that a crystal started before the first tick already has a
  // screen size to work with.
  screenWidth = static_cast<float>(GetScene().App().ScreenWidth());
  screenHeight = static_cast<float>(GetScene().App().ScreenHeight());
}

void EffectManager::SetPanel(bool shown, std::uint8_t alpha) {
  UiImage* panel = blackPanelOnCanvas.get();
  if (!panel) return;
  panel->SetColor(Rgba8{0, 0, 0, alpha});
  panel->Object().SetActive(shown);
}

void EffectManager::BlackIn() { StartSequence(BlackInCorou()); }

Sequence EffectManager::BlackInCorou() {
  if (UiImage* panel = blackPanelOnCanvas.get()) panel->Object().SetActive(true);
  float deltime = 0.0f;
  for (;;) {
    // Twice the frame time: the fade to black is the quick one.
    deltime += 2.0f * GetScene().DeltaTime();
    // Tested before the alpha is computed, so the lerp stays within 0 to 255 and the cast to one
    // byte cannot overflow. At deltime 0.5 the alpha is 127.5, cut to 127.
    if (deltime > 1.0f) {
      SetPanel(false, 255);
      co_return;
    }
    SetPanel(true, static_cast<std::uint8_t>(math::Lerp(0.0f, 255.0f, deltime)));
    co_await NextFrame();
  }
}

void EffectManager::BlackOut() { StartSequence(BlackOutCorou()); }

// The reverse fade, over one second of frame time: alpha is 191 at 0.25 and 127 at 0.5. Past 1 the
// panel is switched off.
Sequence EffectManager::BlackOutCorou() {
  if (UiImage* panel = blackPanelOnCanvas.get()) panel->Object().SetActive(true);
  float deltime = 0.0f;
  for (;;) {
    deltime += GetScene().DeltaTime();
    if (deltime > 1.0f) {
      SetPanel(false, 0);
      co_return;
    }
    SetPanel(true, static_cast<std::uint8_t>(math::Lerp(255.0f, 0.0f, deltime)));
    co_await NextFrame();
  }
}

void EffectManager::Tick() {
  // A desktop window may be resized; flights then aim at the counter where it now is.
  screenWidth = static_cast<float>(GetScene().App().ScreenWidth());
  screenHeight = static_cast<float>(GetScene().App().ScreenHeight());
}

// The centre of the counter in screen pixels, with y counted up from the bottom. The counter's
// position is taken as measured from the top left corner, hence the added screenHeight and the
// half height subtracted. Without a counter the result is that corner.
Vec2 EffectManager::CrystalTargetPos() const {
  Vec2 size(0.0f), q(0.0f);
  if (SceneObject* target = crystalTargetImage.get())
    if (RectTransform* rt = target->GetComponent<RectTransform>()) {
      size = rt->RectSize();
      q = rt->AnchoredPosition();
    }
  float r = 1.7777778f;
  if (ResolutionManager* fit = ResolutionManager::Instance())
    if (fit->targetWidth != 0.0f && fit->targetHeight != 0.0f) r = fit->targetHeight / fit->targetWidth;
  // A screen at least as tall in shape as the target is scaled by its width, a wider one by its
  // height. On 1080 x 2400 the scale is 1.5, so a 100 x 40 counter at (20, -30) has its centre at
  // (105, 2325).
  const float s = (screenWidth > 0.0f && r <= screenHeight / screenWidth) ? screenWidth / 720.0f : screenHeight / 1280.0f;
  return Vec2(0.0f, screenHeight) + (q + Vec2(size.x * 0.5f, size.y * -0.5f)) * s;
}

Sequence EffectManager::CryStalFind(Vec3 coinPos) {
  if (!crystalTemplate) co_return;
  float delTime = 0.0f;
  const Vec2 screenCenterVector = Vec2(screenWidth, screenHeight) * 0.5f;
  Vec2 coinInitialPos = screenCenterVector;
  if (Camera* camera = allSingleTone.camera.get()) {
    const Vec3 p = camera->WorldToScreenPoint(coinPos);
    coinInitialPos = Vec2(p.x, p.y);
  }
  // Read once, so a crystal already in flight keeps its end point if the window changes size.
  const Vec2 targetPos = CrystalTargetPos();
  const float randomNavigationCoeff = GetScene().Rng().Range(0.4f, 1.0f);

  // Made on the panel, so its native size is in the fitted overlay's units: the crystal
  // is as big, next to the counter, on every screen.
  Ref<SceneObject> crystal(crystalTemplate->Instantiate(GetScene()));
  if (UiImage* panel = crystalPanel.get()) crystal->SetParent(&panel->Object(), false);
  if (UiImage* image = crystal->GetComponent<UiImage>()) image->SetNativeSize();
  if (RectTransform* rt = crystal->GetComponent<RectTransform>()) rt->PlaceAtScreenPoint(coinInitialPos);

  for (;;) {
    // Tested before the step, so the crystal is shown at the end of its path for one frame before
    // it goes. If it was destroyed on the way, the sequence still runs its second and plays the
    // sound.
    if (delTime >= 1.0f) {
      if (SceneObject* o = crystal.get()) GetScene().Destroy(o);
      SoundCue::Play("crystalArrive");
      co_return;
    }
    delTime += GetScene().DeltaTime();
    // The middle point of the curve lies right of the screen centre, at 0.9 to 1.5 screen widths,
    // so crystals swing out to the right by different amounts.
    const Vec2 control = screenCenterVector + Vec2(screenWidth * randomNavigationCoeff, 0.0f);
    if (SceneObject* o = crystal.get())
      if (RectTransform* rt = o->GetComponent<RectTransform>())
        rt->PlaceAtScreenPoint(Bezier(delTime, coinInitialPos, control, targetPos));
    co_await NextFrame();
  }
}

// Quadratic curve: a at t 0, c at t 1, pulled toward b without reaching it in general. For 0, 10
// and 4 at t 0.5 the inner lerps give 5 and 7, and the result is 6.
Vec2 EffectManager::Bezier(float t, Vec2 a, Vec2 b, Vec2 c) {
  return math::Lerp(math::Lerp(a, b, t), math::Lerp(b, c, t), t);
}

void EffectManager::SpawnBackLight() { StartSequence(SpawnBackLightCorou()); }

Sequence EffectManager::SpawnBackLightCorou() {
  if (!backLightTemplate) co_return;
  Ref<SceneObject> light(backLightTemplate->Instantiate(GetScene()));
  // `initialize` hands over to `main` in the same step, so a frame-by-frame look at the
  // state would never see it: the screen switches are counted instead.
  UiManager* ui = allSingleTone.uiManager.get();
  const int stageAtStart = ui ? ui->InitializeCount() : 0;
  for (;;) {
    if (SceneObject* l = light.get()) {
      StageManager* stages = allSingleTone.stageManager.get();
      // Followed every frame; once the unit is gone the light stays where it last was.
      if (SceneObject* unit = stages ? stages->nowSpawnedNormalStageUnit.get() : nullptr)
        l->SetPosition(unit->Position() + Vec3(0.0f, -0.3f, 1.1f));
    }
    GameProgressionManager* flow = allSingleTone.gameProgressionManager.get();
    const bool newStage = ui && ui->InitializeCount() != stageAtStart;
    // Either sign of a new stage ends the light. Without a UiManager only the state test is left.
    if ((flow && flow->nowGp == GP::initialize) || newStage) {
      if (SceneObject* l = light.get()) GetScene().Destroy(l);
      co_return;
    }
    co_await NextFrame();
  }
}

}  // namespace unearth
