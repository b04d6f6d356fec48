#include "presentation/EffectManager.h"

#include "core/GetAllSingleTone.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiImage.h"

namespace unearth {

void EffectManager::Load(FieldReader& r) {
  r.ComponentRef<UiImage>("blackPanelOnCanvas", blackPanelOnCanvas);
  // pending: the crystal flight and back light parts become required with their art.
  r.ComponentRef<Canvas>("mainCanvas", mainCanvas, false);
  if (r.Has("backLightTemplate")) backLightTemplate = r.Template("backLightTemplate");
  if (r.Has("crystalTemplate")) crystalTemplate = r.Template("crystalTemplate");
  r.ObjectRef("crystalTargetImage", crystalTargetImage, false);
  r.ComponentRef<UiImage>("crystalPanel", crystalPanel, false);
}

void EffectManager::OnCreate() {
  allSingleTone = GetAllSingleTone::GetAllSingleTone_();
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
    if (deltime > 1.0f) {
      SetPanel(false, 255);
      co_return;
    }
    SetPanel(true, static_cast<std::uint8_t>(math::Lerp(0.0f, 255.0f, deltime)));
    co_await NextFrame();
  }
}

void EffectManager::BlackOut() { StartSequence(BlackOutCorou()); }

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

Sequence EffectManager::CryStalFind(Vec3 coinPos) {
  (void)coinPos;
  // pending: the crystal image's curved flight to the counter.
  co_return;
}

Vec2 EffectManager::Bezier(float t, Vec2 a, Vec2 b, Vec2 c) {
  return math::Lerp(math::Lerp(a, b, t), math::Lerp(b, c, t), t);
}

void EffectManager::SpawnBackLight() { StartSequence(SpawnBackLightCorou()); }

Sequence EffectManager::SpawnBackLightCorou() {
  // pending: the back light following the buried object until the next initialize.
  co_return;
}

}  // namespace unearth
