/*
 * A coroutine that shrinks one object in steps, looking it up again after each wait because it may
 * have been destroyed meanwhile.
 */
#include "stages/ShrinkAway.h"

#include <algorithm>
#include <cmath>

#include "platform/Math.h"
#include "platform/render/MeshRenderer.h"

namespace unearth {

namespace {
float LargestScale(const platform::Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
}  // namespace

platform::Sequence ShrinkAway(const platform::Scene& scene, platform::Ref<platform::SceneObject> target, float rate,
                              bool endWhenUnseen) {
  const float startSize = target ? LargestScale(target->LocalScale()) : 0.0f;
  float factor = 0.0f;
  bool hidden = false;
  while (platform::SceneObject* o = target.get()) {
    factor += rate * scene.DeltaTime();
    if (factor > 1.0f) break;
    // Starts from the current scale, not the original, so steps compound: factors 0.1 then 0.2
    // leave 0.9, then 0.72 of the size.
    o->SetLocalScale(platform::math::Lerp(o->LocalScale(), platform::Vec3(0.0f), factor));
    // A starting size of zero meets this on the first pass.
    if (!hidden && LargestScale(o->LocalScale()) <= kShrinkParkScale * startSize) {
      if (endWhenUnseen) break;
      if (auto* renderer = o->GetComponent<platform::MeshRenderer>()) renderer->SetEnabled(false);
      hidden = true;
    }
    co_await platform::WaitSeconds(0.1);
  }
}

}  // namespace unearth
