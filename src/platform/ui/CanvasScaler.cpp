#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include "platform/content/FieldReader.h"

namespace platform {

float CanvasScaler::ScaleFactor(const Vec2& screen) const {
  const Vec2& ref = referenceResolution;
  if (!(screen.x > 0.0f && screen.y > 0.0f && ref.x > 0.0f && ref.y > 0.0f)) return 1.0f;
  const float match = std::isfinite(matchWidthOrHeight) ? math::Clamp01(matchWidthOrHeight) : 0.0f;
  // Blending the logs keeps a half-and-half match fair: a screen twice as wide and half
  // as tall as the reference scales by 1, not by 1.25.
  const float logW = std::log2(screen.x / ref.x);
  const float logH = std::log2(screen.y / ref.y);
  return std::exp2(logW + (logH - logW) * match);
}

void CanvasScaler::Load(FieldReader& r) {
  r.Opt("referenceResolution", referenceResolution);
  r.Opt("match", matchWidthOrHeight);
  if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f))
    r.Fail("referenceResolution", "expected two positive numbers");
  if (!(matchWidthOrHeight >= 0.0f && matchWidthOrHeight <= 1.0f)) r.Fail("match", "expected a number from 0 to 1");
}

}  // namespace platform
