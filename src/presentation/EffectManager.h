// Short screen effects: the black fades between stages, the crystal flight to the
// counter and the back light behind the buried object.
#pragma once

#include "core/AllSingleTone.h"
#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class EffectManager : public Singleton<EffectManager> {
 public:
  Ref<UiImage> blackPanelOnCanvas;
  Ref<Canvas> mainCanvas;
  AllSingleTone allSingleTone;
  std::shared_ptr<ObjectTemplate> backLightTemplate;
  std::shared_ptr<ObjectTemplate> crystalTemplate;
  Ref<SceneObject> crystalTargetImage;
  Ref<UiImage> crystalPanel;
  float screenWidth = 0.0f;
  float screenHeight = 0.0f;

  // Scene fields: blackPanelOnCanvas, backLightTemplate, crystalTemplate,
  // crystalTargetImage, crystalPanel (all required), mainCanvas.
  void Load(FieldReader& r);
  // Fills the registry record and records the screen size.
  void OnCreate() override;
  // Follows the screen size of a resized window.
  void Tick() override;
  // Screen pixels of the crystal counter's centre, the end of every flight.
  Vec2 CrystalTargetPos() const;

  void BlackIn();
  // Fades the screen to black in about 0.5 s, then hides the panel.
  Sequence BlackInCorou();
  void BlackOut();
  // Fades the black away in about 1 s, then hides the panel.
  Sequence BlackOutCorou();
  Sequence CryStalFind(Vec3 coinPos);
  static Vec2 Bezier(float t, Vec2 a, Vec2 b, Vec2 c);
  void SpawnBackLight();
  Sequence SpawnBackLightCorou();

 private:
  void SetPanel(bool shown, std::uint8_t alpha);
};

}  // namespace unearth
