#include "presentation/UiManager.h"

#include "core/GetAllSingleTone.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/MySlider.h"

namespace unearth {

void UiManager::Load(FieldReader& r) {
  // pending: the strip, panels, presets and texts become required with the play screens.
  if (r.Has("stageProUI")) stageProUI.Load(r.Sub("stageProUI"));
  r.ComponentRef<UiImage>("smallStage0mainPanel", smallStage0mainPanel, false);
  r.ComponentRef<UiImage>("clearPerformanceCompletePanel_BossPanel", clearPerformanceCompletePanel_BossPanel, false);
  r.ComponentRef<UiImage>("ingameBossPanel", ingameBossPanel, false);
  if (r.Has("presets")) {
    auto entries = r.SubArray("presets");
    presets.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) presets[i].Load(entries[i]);
  }
  r.ComponentRef<UiText>("crystalAmount", crystalAmount, false);
  r.ComponentRef<MySlider>("myslider", myslider, false);
  r.ComponentRef<UiText>("bossNameText", bossNameText, false);
  r.ObjectRef("worldCanvasFilm", worldCanvasFilm);
  r.ObjectRef("worldCanvasAssemble", worldCanvasAssemble);
  r.ObjectRef("worldCanvasBacklight1", worldCanvasBacklight1);
  r.ObjectRef("worldCanvasBacklight2", worldCanvasBacklight2);
  r.ObjectRef("smallResult", smallResult);
  r.ObjectRef("nextStageButton", nextStageButton);
  r.ComponentRef<UiImage>("alwaysPanel", alwaysPanel, false);
}

void UiManager::OnCreate() { allSingleTone = GetAllSingleTone::GetAllSingleTone_(); }

void UiManager::UiChange(GP gp) {
  (void)gp;
  // pending: hiding every preset image and showing the state's preset and fixed elements.
}

std::vector<Ref<UiImage>> UiManager::GetUiimages(GP m_gp) const {
  for (const auto& p : presets)
    if (p.gp == m_gp) return p.uiImages;
  return {};
}

void UiManager::StageUIRefresh() {
  // pending: the stage title and progress marks.
}

void UiManager::CrystalRefresh() {
  // pending: crystalAmount from the saved crystal count.
}

}  // namespace unearth
