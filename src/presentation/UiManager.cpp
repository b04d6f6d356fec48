/*
 * Switches the overlay between game states by hiding what the presets list and then showing what
 * the new state needs. Load fills the references and presets, and OnCreate fetches the shared
 * managers that the other methods read. UiChange picks images by state and stage kind, adds extras
 * for some states, and calls StageUIRefresh where the strip must match the saved stage.
 * CrystalRefresh stands apart and redraws only the count.
 */
#include "presentation/UiManager.h"

#include <string>

#include "core/DataController.h"
#include "core/GetAllSingleTone.h"
#include "core/StageCoordinate.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "presentation/MySlider.h"
#include "stages/StageManager.h"

namespace unearth {

namespace {
// An empty reference is skipped, so callers can pass optional images unchecked.
void SetShown(const Ref<UiImage>& image, bool shown) {
  if (UiImage* i = image.get()) i->Object().SetActive(shown);
}
void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}
}  // namespace

void UiManager::Load(FieldReader& r) {
  stageProUI.Load(r.Sub("stageProUI"));
  r.ComponentRef<UiImage>("smallStage0mainPanel", smallStage0mainPanel);
  r.ComponentRef<UiImage>("clearPerformanceCompletePanel_BossPanel", clearPerformanceCompletePanel_BossPanel);
  r.ComponentRef<UiImage>("ingameBossPanel", ingameBossPanel, false);
  auto entries = r.SubArray("presets");
  // Presets keep the order of the scene list, which matters because the lookups take the first
  // match for a state.
  presets.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) presets[i].Load(entries[i]);
  // Every state the flow enters switches to its preset; one without would leave the
  // previous state's screen up.
  for (int g = static_cast<int>(GP::initialize); g <= static_cast<int>(GP::ClearPerformanceComplete); ++g) {
    // A duplicate preset passes this check, but its own images are never chosen for display.
    bool found = false;
    for (const auto& p : presets) found = found || p.gp == static_cast<GP>(g);
    if (!found)
      r.Fail("presets", std::string("no preset for the state '") + GpName(static_cast<GP>(g)) +
                            "' (every state from initialize to ClearPerformanceComplete needs one; it may list no images)");
  }
  r.ComponentRef<UiText>("crystalAmount", crystalAmount);
  r.ComponentRef<MySlider>("myslider", myslider);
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

// Everything is hidden before anything is shown, because presets may share an image: hiding one
// preset after showing another could switch a shared image off again. smallResult and
// nextStageButton are not in this reset; they are only ever switched on here.
void UiManager::UiChange(GP gp) {
  if (gp == GP::initialize) ++initializeCount_;
  for (const auto& preset : presets) {
    for (const auto& image : preset.uiImages) SetShown(image, false);
    for (const auto& image : preset.bossStageUiImages) SetShown(image, false);
  }
  SetShown(stageProUI.stageStackParent, false);
  SetShown(ingameBossPanel, false);
  SetShown(smallStage0mainPanel, false);
  SetShown(clearPerformanceCompletePanel_BossPanel, false);
  MySlider* slider = myslider.get();
  if (slider) slider->Object().SetActive(false);

  StageManager* stages = allSingleTone.stageManager.get();
  // Without a stage manager the kind is none, so the preset's ordinary images are used and neither
  // the slider nor the boss extras appear.
  const StageType kind = stages ? stages->nowStageType : StageType::none;
  for (const auto& image : GetUiimages(gp, kind)) {
    // This sits inside the image loop, so the slider appears only if the ingame preset lists at
    // least one image. It is activated before SetMySlider is called.
    if (gp == GP::ingame && kind == StageType::normalStage && slider) {
      slider->Object().SetActive(true);
      slider->SetMySlider();
    }
    SetShown(image, true);
  }

  DataController* data = allSingleTone.dataController.get();
  switch (gp) {
    case GP::SpawnPerformanceComplete:
      // Only the first small stage of a big stage gets the opening panel and strip here; later
      // ones wait for ingame to show the strip.
      if (data && data->RecentSmallStage() == 0) {
        SetShown(smallStage0mainPanel, true);
        SetShown(stageProUI.stageStackParent, true);
        StageUIRefresh();
      }
      break;
    case GP::ingame:
      SetShown(stageProUI.stageStackParent, true);
      StageUIRefresh();
      break;
    case GP::ClearPerformancing:
      // A normal stage shows its result already during the clear performance; a boss stage gets it
      // only once that is complete.
      if (kind == StageType::normalStage) {
        SetShown(smallResult, true);
        SetShown(stageProUI.stageStackParent, true);
        StageUIRefresh();
      }
      break;
    case GP::ClearPerformanceComplete:
      SetShown(nextStageButton, true);
      if (kind == StageType::bossStage) {
        SetShown(clearPerformanceCompletePanel_BossPanel, true);
        SetShown(smallResult, true);
      }
      // The strip appears with its marks as last drawn, since this state does not refresh them.
      SetShown(stageProUI.stageStackParent, true);
      break;
    default:
      break;
  }
}

std::vector<Ref<UiImage>> UiManager::GetUiimages(GP m_gp) const {
  for (const auto& p : presets)
    if (p.gp == m_gp) return p.uiImages;
  return {};
}

// A boss list that is present but empty is still used, so the state then shows no preset images on
// a boss stage.
std::vector<Ref<UiImage>> UiManager::GetUiimages(GP m_gp, StageType kind) const {
  for (const auto& p : presets)
    if (p.gp == m_gp) return kind == StageType::bossStage && p.hasBossStageUiImages ? p.bossStageUiImages : p.uiImages;
  return {};
}

// Without saved data the strip stays as it was. Otherwise all marks are cleared and set again from
// the small stage: at y = 2, clear marks 0 and 1 and now mark 2 are shown.
void UiManager::StageUIRefresh() {
  DataController* data = allSingleTone.dataController.get();
  if (!data) return;
  const Vec2i stage = data->RecentStageV2i();
  // The title takes its number from the user-facing coordinate, while the marks below follow the
  // stored one.
  if (UiText* title = stageProUI.StageText.get())
    title->SetText("STAGE " + std::to_string(data->RecentStageV2iForUser().x));
  SetShown(stageProUI.bossStageUi, false);
  SetShown(stageProUI.bossAlarm, false);
  for (std::size_t i = 0; i < 4; ++i) {
    if (i < stageProUI.clearStageCheckUi.size()) SetShown(stageProUI.clearStageCheckUi[i], false);
    if (i < stageProUI.nowStageCheckUi.size()) SetShown(stageProUI.nowStageCheckUi[i], false);
  }
  // A small stage the game never writes (below 0, above 4) marks nothing rather than
  // reading past the marks.
  for (int i = 0; i < stage.y && i < 4; ++i)
    if (static_cast<std::size_t>(i) < stageProUI.clearStageCheckUi.size())
      SetShown(stageProUI.clearStageCheckUi[static_cast<std::size_t>(i)], true);
  if (stage.y >= 0 && stage.y <= 3) {
    if (static_cast<std::size_t>(stage.y) < stageProUI.nowStageCheckUi.size())
      SetShown(stageProUI.nowStageCheckUi[static_cast<std::size_t>(stage.y)], true);
  } else if (stage.y == StageCoordinate::kBossSmallStage) {
    SetShown(stageProUI.bossStageUi, true);
    SetShown(stageProUI.bossAlarm, true);
  }
}

void UiManager::CrystalRefresh() {
  DataController* data = allSingleTone.dataController.get();
  // Shows 0 when there is no data controller.
  if (UiText* text = crystalAmount.get()) text->SetText(std::to_string(data ? data->Diamond_Local() : 0));
}

}  // namespace unearth
