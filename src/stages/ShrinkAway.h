// The shrink that dug and falling cubes go through before they are parked in the trash
// box: every 0.1 s the object's scale moves toward zero by a factor that grows by
// `rate` times the frame time, until the factor passes 1. Ends at once when the object is
// gone. Once it is below a hundredth of its starting size it is below a pixel at the
// play camera: a dug cube (out of play) then ends its shrink there, with `endWhenUnseen`;
// a fallen cube stays in play (it can still be dug and yield crystals) to the end of its
// shrink, but is no longer drawn.
#pragma once

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Sequence.h"

namespace unearth {

inline constexpr float kShrinkParkScale = 0.01f;

// `scene` gives the frame time: the scene the calling component lives in.
platform::Sequence ShrinkAway(const platform::Scene& scene, platform::Ref<platform::SceneObject> target, float rate,
                              bool endWhenUnseen);

}  // namespace unearth
