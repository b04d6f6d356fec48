// The dig progress bar: eases its shown fraction toward `value`, moves its pointer,
// fills the bar and lights a star at 20, 50 and 80 percent.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

class MySlider : public Component {
 public:
  Ref<SceneObject> sliderBackground;
  Ref<SceneObject> fillGuage;
  Ref<SceneObject> percent20Star;
  Ref<SceneObject> percent50Star;
  Ref<SceneObject> percent80Star;
  Ref<SceneObject> sliderPointer;
  std::shared_ptr<Sprite> percentStarOffImage;
  std::shared_ptr<Sprite> percentStarOnImage;
  float value = 0.0f;

 private:
  float lerpValue = 0.0f;

 public:
  float sliderPointerYOffset = 0.0f;

 private:
  float fillGuageWidth = 0.0f;
  float sliderPointerWidth = 0.0f;
  int starsLit_ = 0;  // each star that lights up chimes once

 public:
  void Load(FieldReader& r);
  void OnCreate() override;

  float LerpValue() const { return lerpValue; }
  void SetMySlider();
  void PercentStarRefresh();
  void PercentStarSet(SceneObject* percentStar, bool On);
  // Drives the slider while the game is in `ingame`.
  Sequence MySliderOn();
};

}  // namespace unearth
