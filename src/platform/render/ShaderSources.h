// GLSL bodies of the renderer's programs (the version and precision lines are added
// by GlProgram). Only GLSL ES 3.00 features: no geometry stages, no texture gathers.
#pragma once

#include <string>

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

// Surface program variants by key: bits 0-1 shading (0 unlit, 1 lit, 2 toon), 2 texture,
// 3 cutout (may discard), 4 shadow map, 5-7 spot light count (0..4), 8 sun and sky lit
// per vertex. Full sources of a variant's stages, without the version line.
std::string SurfaceVertex(unsigned key);
std::string SurfaceFragment(unsigned key);

}  // namespace platform::shaders
