#include "presentation/MySlider.h"

#include "core/GameProgressionManager.h"
#include "platform/content/FieldReader.h"

namespace unearth {

void MySlider::Load(FieldReader& r) {
  // pending: the bar's parts and star pictures become required with the play screens.
  r.ObjectRef("sliderBackground", sliderBackground, false);
  r.ObjectRef("fillGuage", fillGuage, false);
  r.ObjectRef("percent20Star", percent20Star, false);
  r.ObjectRef("percent50Star", percent50Star, false);
  r.ObjectRef("percent80Star", percent80Star, false);
  r.ObjectRef("sliderPointer", sliderPointer, false);
  if (r.Has("percentStarOffImage")) percentStarOffImage = r.SpriteRef("percentStarOffImage");
  if (r.Has("percentStarOnImage")) percentStarOnImage = r.SpriteRef("percentStarOnImage");
  r.Opt("sliderPointerYOffset", sliderPointerYOffset);
}

void MySlider::OnCreate() {
  // pending: fillGuageWidth and sliderPointerWidth from their rects.
}

void MySlider::SetMySlider() {
  // pending: one easing step of lerpValue, the pointer and the fill.
}

void MySlider::PercentStarRefresh() {
  // pending: the three stars from lerpValue.
}

void MySlider::PercentStarSet(SceneObject* percentStar, bool On) {
  (void)percentStar;
  (void)On;
  // pending: the star's picture.
}

Sequence MySlider::MySliderOn() {
  // pending: SetMySlider and PercentStarRefresh each frame.
  for (;;) {
    GameProgressionManager* gpm = GameProgressionManager::Instance();
    if (!gpm || !gpm->NowGpEquals(GP::ingame)) co_return;
    co_await NextFrame();
  }
}

}  // namespace unearth
