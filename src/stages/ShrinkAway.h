// The shrink that dug and falling cubes go through before they are parked in the trash
// box: every 0.1 s the object's scale moves toward zero by a factor that grows by
// `rate` times the frame time, until the factor passes 1 or the object is below a
// hundredth of its starting size (below a pixel at the play camera: the rest of the
// shrink would only keep a rigid body simulated). Ends at once when the object is gone.
#pragma once

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Sequence.h"

namespace unearth {

inline constexpr float kShrinkParkScale = 0.01f;

// `scene` gives the frame time: the scene the calling component lives in.
platform::Sequence ShrinkAway(const platform::Scene& scene, platform::Ref<platform::SceneObject> target, float rate);

}  // namespace unearth
