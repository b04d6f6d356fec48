// GLSL bodies of the renderer's programs (the version and precision lines are added
// by GlProgram). Only GLSL ES 3.00 features: no geometry stages, no texture gathers.
#pragma once

namespace platform::shaders {

// Shared by both stages of a surface program (lighting uniforms and functions).
extern const char* const kSurfaceLighting;
extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace platform::shaders
