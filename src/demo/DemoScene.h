// The renderer's showcase: every kind of thing the engine draws, in one frame.
#pragma once

namespace platform {
class Scene;
class Content;
}  // namespace platform

namespace unearth {

// Builds, from code, a lit block of a few thousand instanced cubes in two materials on a
// ground under a gradient sky, a directional light with shadows and a spot light,
// looping firework bursts, a world-space canvas with a picture, and a screen canvas with
// an image, a filled bar, a text and a button. Pictures come from `content` when it is
// given and holds them, else they are painted here.
void BuildDemoScene(platform::Scene& scene, platform::Content* content);

}  // namespace unearth
