// The overlay screens: the preset of each game state, the stage strip, the crystal
// count, and the elements the flow shows and hides.
#pragma once

#include "core/AllSingleTone.h"
#include "core/GP.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"
#include "presentation/StageProgressionUI.h"
#include "presentation/UiPreset.h"
#include "stages/StageType.h"

namespace unearth {

class MySlider;

class UiManager : public Singleton<UiManager> {
 public:
  StageProgressionUI stageProUI;
  AllSingleTone allSingleTone;
  Ref<UiImage> smallStage0mainPanel;
  Ref<UiImage> clearPerformanceCompletePanel_BossPanel;
  Ref<UiImage> ingameBossPanel;
  std::vector<UiPreset> presets;
  Ref<UiText> crystalAmount;
  Ref<MySlider> myslider;
  Ref<UiText> bossNameText;
  Ref<SceneObject> worldCanvasFilm;
  Ref<SceneObject> worldCanvasAssemble;
  Ref<SceneObject> worldCanvasBacklight1;
  Ref<SceneObject> worldCanvasBacklight2;
  Ref<SceneObject> smallResult;
  Ref<SceneObject> nextStageButton;
  Ref<UiImage> alwaysPanel;

  // Scene fields: every reference above but allSingleTone. The world canvases,
  // smallResult and nextStageButton are required: the flow shows and hides them.
  void Load(FieldReader& r);
  void OnCreate() override;

  // Switches the screen to the preset of the state.
  void UiChange(GP gp);
  // The images of the first preset for the state; empty when none matches.
  std::vector<Ref<UiImage>> GetUiimages(GP m_gp) const;
  // The images the state shows on this kind of stage (a preset may list its own for a boss stage).
  std::vector<Ref<UiImage>> GetUiimages(GP m_gp, StageType kind) const;
  // Redraws the stage title and marks from the saved coordinate.
  void StageUIRefresh();
  // Shows the saved crystal count.
  void CrystalRefresh();

  // How many times the screen switched to `initialize`: lets effects that last until the
  // next stage see that it began, though the state itself lasts no whole frame.
  int InitializeCount() const { return initializeCount_; }

 private:
  int initializeCount_ = 0;
};

}  // namespace unearth
