/*
 * Eases a shown fraction toward value and mirrors it in the pointer, the fill and three stars.
 * MySliderOn is the frame loop: it calls SetMySlider once a frame, which moves lerpValue and then
 * has PercentStarRefresh compare it with the star marks. OnCreate has to measure the bar and the
 * pointer first, since the pointer's travel comes from those widths.
 */
#include "presentation/MySlider.h"

#include <cmath>

#include "core/GameProgressionManager.h"
#include "core/SoundCue.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

namespace unearth {

void MySlider::Load(FieldReader& r) {
  r.ObjectRef("sliderBackground", sliderBackground, false);
  r.ObjectRef("fillGuage", fillGuage);
  r.ObjectRef("percent20Star", percent20Star);
  r.ObjectRef("percent50Star", percent50Star);
  r.ObjectRef("percent80Star", percent80Star);
  r.ObjectRef("sliderPointer", sliderPointer);
  percentStarOffImage = r.SpriteRef("percentStarOffImage");
  percentStarOnImage = r.SpriteRef("percentStarOnImage");
  r.Opt("sliderPointerYOffset", sliderPointerYOffset);
}

void MySlider::OnCreate() {
  if (SceneObject* fill = fillGuage.get())
    if (RectTransform* rt = fill->GetComponent<RectTransform>()) fillGuageWidth = rt->RectSize().x;
  if (SceneObject* pointer = sliderPointer.get())
    if (RectTransform* rt = pointer->GetComponent<RectTransform>()) sliderPointerWidth = rt->RectSize().x;
}

void MySlider::SetMySlider() {
  // The shown value lasts across stages: one NaN or infinity would stick for good.
  const float target = std::isfinite(value) ? value : lerpValue;
  // Each call closes a fifth of the remaining gap: when value jumps from 0 to 1, the shown
  // fraction goes 0.2, 0.36, 0.488. The pace follows the number of calls, not the seconds passed.
  lerpValue = math::Lerp(lerpValue, target, 0.2f);
  if (!std::isfinite(lerpValue)) lerpValue = 0.0f;
  if (SceneObject* pointer = sliderPointer.get())
    if (RectTransform* rt = pointer->GetComponent<RectTransform>())
      rt->SetAnchoredPosition(
          Vec2(math::Lerp(0.0f, fillGuageWidth - sliderPointerWidth, lerpValue), sliderPointerYOffset));
  if (SceneObject* fill = fillGuage.get())
    if (UiImage* image = fill->GetComponent<UiImage>()) image->SetFillAmount(lerpValue);
  PercentStarRefresh();
}

void MySlider::PercentStarRefresh() {
  PercentStarSet(percent20Star.get(), lerpValue >= 0.2f);
  PercentStarSet(percent50Star.get(), lerpValue >= 0.5f);
  PercentStarSet(percent80Star.get(), lerpValue >= 0.8f);
  const int lit = (lerpValue >= 0.2f) + (lerpValue >= 0.5f) + (lerpValue >= 0.8f);
  // Going from 0.45 to 0.55 raises lit from 1 to 2 and chimes once. When the fraction falls the
  // loop does nothing, but starsLit_ still drops, so a star passed again chimes again.
  for (int i = starsLit_; i < lit; ++i) SoundCue::Play("sliderStar");
  starsLit_ = lit;
}

void MySlider::PercentStarSet(SceneObject* percentStar, bool On) {
  if (!percentStar) return;
  if (UiImage* image = percentStar->GetComponent<UiImage>())
    image->SetSprite(On ? percentStarOnImage : percentStarOffImage);
}

Sequence MySlider::MySliderOn() {
  for (;;) {
    GameProgressionManager* gpm = GameProgressionManager::Instance();
    // Leaving ingame or hiding the object ends the sequence, so it has to be started anew to move
    // the slider again.
    if (!gpm || !gpm->NowGpEquals(GP::ingame) || !Object().ActiveSelf()) co_return;
    SetMySlider();
    co_await NextFrame();
  }
}

}  // namespace unearth
