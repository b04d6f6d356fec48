// Scales a screen-space canvas from its reference resolution to the screen: by width,
// by height, or a blend of the two in log space (the common engines' width-or-height
// match), so a 720 x 1280 layout keeps its proportions on any phone.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class FieldReader;

class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{720.0f, 1280.0f};
  float matchWidthOrHeight = 0.0f;  // 0: scale by width, 1: by height

  float MatchWidthOrHeight() const { return matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float w) { matchWidthOrHeight = w; }
  // Canvas units to screen pixels for the given screen size (log-space blend); 1 when
  // the screen or the reference has no area.
  float ScaleFactor(const Vec2& screen) const;

  // Content fields: referenceResolution, match.
  void Load(FieldReader& r);
};

}  // namespace platform
