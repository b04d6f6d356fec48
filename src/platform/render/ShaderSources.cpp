#include "platform/render/ShaderSources.h"

#include <string>

namespace platform::shaders {

// Surface programs come in variants chosen by defines put before the body (see
// Renderer): SHADING (0 unlit, 1 lit, 2 toon), USE_TEXTURE, CUTOUT, USE_SHADOW,
// SPOT_COUNT (0..4) and VERTEX_LIGHT. A software rasteriser runs both sides of a branch
// on a uniform, so what a material does not use is compiled out, not skipped.
//
// VERTEX_LIGHT (toon, one-sided) lights the sun and the sky per vertex: on the flat
// faces of cubes and voxel models the normal is the same over a face, so this looks the
// same and leaves the fragments only the shadow and the spot lights. FOLDED (vertex
// light without texture or spots) hands the fragments the finished colour, plus the
// sunlit part the shadow may take away.
const char* const kSurfaceLighting = R"(
#if SHADING != 0
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uLightDir;      // direction the light travels
uniform vec3 uLightColor;    // zero without a directional light

// Sun and sky on a surface: `steady` is what no shadow takes away, `direct` what the
// shadow does, `extra` (rim or highlight) goes on top.
void SunAndSky(vec3 n, vec3 v, float occ, out vec3 steady, out vec3 direct, out vec3 extra) {
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) * occ;
  float ndl = dot(n, -uLightDir);
#if SHADING == 2
  // Soft toon: a wide, smooth terminator, a gentle lift in the shade and a rim.
  float occMix = mix(0.85, 1.0, occ);
  steady = ambient + uLightColor * (0.18 * occMix);
  direct = uLightColor * (0.82 * occMix * smoothstep(-0.05, 0.35, ndl));
  float rim = 1.0 - clamp(dot(n, v), 0.0, 1.0);
  extra = rim * rim * rim * 0.28 * (uAmbientSky + uLightColor * 0.35);
#else
  steady = ambient;
  direct = uLightColor * clamp(ndl * 0.8 + 0.2, 0.0, 1.0);
  vec3 h = normalize(v - uLightDir);
  extra = uLightColor * (pow(max(dot(n, h), 0.0), 32.0) * 0.18);
#endif
}
#endif
)";

// Faces of a box-shaped mesh that a neighbour covers collapse to a point outside the clip
// volume, so their triangles are dropped before they are set up or rasterised: a cube in
// a block's surface costs only its open faces. The face is told by the vertex normal
// (bit 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z); a mesh with no covered faces is untouched.
const char* const kCoveredFace = R"(
layout(location = 9) in float iCovered;
bool Covered(vec3 n) {
  int mask = int(iCovered + 0.5);
  if (mask == 0) return false;
  vec3 a = abs(n);
  int bit = a.x > 0.5 ? (n.x > 0.0 ? 1 : 0) : a.y > 0.5 ? (n.y > 0.0 ? 3 : 2) : a.z > 0.5 ? (n.z > 0.0 ? 5 : 4) : 6;
  return ((mask >> bit) & 1) != 0;
}
const vec4 kDropped = vec4(0.0, 0.0, 2.0, 1.0);
)";

// Per-instance placement arrives as the three rows of the affine model matrix.
const char* const kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aOcclusion;
layout(location = 5) in vec4 iRow0;
layout(location = 6) in vec4 iRow1;
layout(location = 7) in vec4 iRow2;
layout(location = 8) in vec4 iColor;

uniform mat4 uViewProj;
uniform vec4 uColor;
uniform float uUseVertexColor;

#if FOLDED
uniform vec4 uEmission;
out vec4 vLit;  // everything but the sunlight a shadow can take
#if USE_SHADOW
out vec3 vSunlit;
#endif
#else
out vec4 vColor;  // material colour * tint * vertex colour
#endif
#if USE_TEXTURE
uniform vec2 uTiling;  // repeats of the texture across the mesh's uv square
out vec2 vUv;
#endif
#if SHADING != 0
#if FOLDED
#elif VERTEX_LIGHT
out vec3 vSteady;
out vec3 vDirect;
out vec3 vExtra;
#else
out float vOcclusion;
#endif
#if !VERTEX_LIGHT || SPOT_COUNT > 0
out vec3 vWorldPos;
out vec3 vNormal;
#endif
#if USE_SHADOW
uniform mat4 uShadowMatrix;
out vec4 vShadowPos;
#endif
#endif

void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec3 wp = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  vec4 color = uColor * iColor * mix(vec4(1.0), aColor, uUseVertexColor);
#if !FOLDED
  vColor = color;
#endif
#if USE_TEXTURE
  vUv = aUv * uTiling;
#endif
#if SHADING != 0
  // Inverse-transpose of rotation * scale without a matrix inverse.
  vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 m = aNormal / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-8));
  vec3 n = normalize(m.x * c0 + m.y * c1 + m.z * c2);
#if FOLDED
  vec3 steady, direct, extra;
  SunAndSky(n, normalize(uCameraPos - wp), aOcclusion, steady, direct, extra);
#if USE_SHADOW
  vLit = vec4(color.rgb * steady + extra * color.a + uEmission.rgb, color.a);
  vSunlit = color.rgb * direct;
#else
  vLit = vec4(color.rgb * (steady + direct) + extra * color.a + uEmission.rgb, color.a);
#endif
#elif VERTEX_LIGHT
  SunAndSky(n, normalize(uCameraPos - wp), aOcclusion, vSteady, vDirect, vExtra);
#else
  vOcclusion = aOcclusion;
#endif
#if !VERTEX_LIGHT || SPOT_COUNT > 0
  vWorldPos = wp;
  vNormal = n;
#endif
#if USE_SHADOW
  vShadowPos = uShadowMatrix * vec4(wp, 1.0);
  // Slope-scaled bias: faces turned away from the light need more.
  vShadowPos.z -= mix(0.004, 0.0012, clamp(dot(n, -uLightDir), 0.0, 1.0)) * vShadowPos.w;
#endif
#endif
  gl_Position = Covered(aNormal) ? kDropped : uViewProj * vec4(wp, 1.0);
}
)";

const char* const kSurfaceFragment = R"(
#if FOLDED
in vec4 vLit;
#if USE_SHADOW
in vec3 vSunlit;
#endif
#else
in vec4 vColor;
#endif
#if USE_TEXTURE
in vec2 vUv;
uniform sampler2D uTexture;
#endif
uniform vec4 uEmission;

#if SHADING != 0
#if FOLDED
#elif VERTEX_LIGHT
in vec3 vSteady;
in vec3 vDirect;
in vec3 vExtra;
#else
in float vOcclusion;
#endif
#if !VERTEX_LIGHT || SPOT_COUNT > 0
in vec3 vWorldPos;
in vec3 vNormal;
#endif
#if USE_SHADOW
in vec4 vShadowPos;
uniform sampler2DShadow uShadowMap;
#endif
#if SPOT_COUNT > 0
uniform vec4 uSpotPos[4];    // xyz position, w range
uniform vec4 uSpotDir[4];    // xyz direction, w cos of the outer half angle (-3 for a point light)
uniform vec3 uSpotColor[4];
#endif

float Shadow() {
#if USE_SHADOW
  vec3 s = vShadowPos.xyz / vShadowPos.w;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z <= 0.0) return 1.0;
  // Receivers past the casters' far side (the ground) still test against them.
  s.z = min(s.z, 1.0);
  // One filtered tap (the sampler compares four texels): edges a texel soft; more taps
  // cost a software rasteriser more than the whole shadow pass.
  return texture(uShadowMap, s);
#else
  return 1.0;
#endif
}
#endif

layout(location = 0) out vec4 fragColor;

void main() {
#if FOLDED
  vec4 lit = vLit;
#if CUTOUT
  if (lit.a < 0.004) discard;
#endif
#if USE_SHADOW
  lit.rgb += vSunlit * Shadow();
#endif
  fragColor = lit;
#else
  vec4 base = vColor;
#if USE_TEXTURE
  base *= texture(uTexture, vUv);
#endif
#if CUTOUT
  if (base.a < 0.004) discard;
#endif
#if SHADING == 0
  vec3 rgb = base.rgb;
#else
#if VERTEX_LIGHT
  vec3 steady = vSteady, direct = vDirect, extra = vExtra;
#if SPOT_COUNT > 0
  vec3 n = normalize(vNormal);
#endif
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 steady, direct, extra;
  SunAndSky(n, normalize(uCameraPos - vWorldPos), vOcclusion, steady, direct, extra);
#endif
  float sh = Shadow();
#if SHADING == 1
  extra *= sh;
#endif
  vec3 spots = vec3(0.0);
#if SPOT_COUNT > 0
  for (int i = 0; i < SPOT_COUNT; ++i) {
    vec3 toL = uSpotPos[i].xyz - vWorldPos;
    float d = length(toL);
    vec3 l = toL / max(d, 1e-4);
    float fall = clamp(1.0 - d / uSpotPos[i].w, 0.0, 1.0);
    fall *= fall;
    float c = dot(-l, uSpotDir[i].xyz);
    float cone = smoothstep(uSpotDir[i].w, mix(uSpotDir[i].w, 1.0, 0.35), c);
#if SHADING == 2
    float diff = smoothstep(-0.1, 0.4, dot(n, l));
#else
    float diff = max(dot(n, l), 0.0);
#endif
    spots += uSpotColor[i] * (diff * fall * cone);
  }
#endif
  vec3 rgb = base.rgb * (steady + direct * sh + spots) + extra * base.a;
#endif
  rgb += uEmission.rgb;
  fragColor = vec4(rgb, base.a);
#endif
}
)";

// The shadow map keeps covered faces: at a dug hole's inner corners the one sample of a
// map texel may pass through the soil on both sides of it, and only the covered faces
// keep the corner in shade.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 iRow0;
layout(location = 6) in vec4 iRow1;
layout(location = 7) in vec4 iRow2;
uniform mat4 uLightViewProj;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  gl_Position = uLightViewProj * vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
}
)";

const char* const kShadowFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// One triangle over the whole screen; depth at the far plane.
const char* const kSkyVertex = R"(
out float vT;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vT = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in float vT;
uniform vec4 uTop;
uniform vec4 uBottom;
layout(location = 0) out vec4 fragColor;
void main() {
  float t = smoothstep(0.0, 1.0, vT);
  fragColor = mix(uBottom, uTop, t);
}
)";

// Camera-facing quads: corner per vertex, centre + size and colour per instance.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenterSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vLocal;
out vec4 vColor;
void main() {
  vec3 wp = iCenterSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iCenterSize.w;
  vLocal = aCorner * 2.0;
  vColor = iColor;
  gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

const char* const kParticleFragment = R"(
in vec2 vLocal;
in vec4 vColor;
uniform float uAdditive;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vLocal);
  // A bright core with a soft halo.
  float a = smoothstep(1.0, 0.2, r) * 0.75 + smoothstep(0.45, 0.0, r) * 0.25;
  a *= vColor.a;
  if (a < 0.003) discard;
  if (uAdditive > 0.5)
    fragColor = vec4(vColor.rgb * a, 1.0);
  else
    fragColor = vec4(vColor.rgb, a);
}
)";

namespace {
std::string SurfaceDefines(unsigned key) {
  auto line = [](const char* name, unsigned v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
  return line("SHADING", key & 3u) + line("USE_TEXTURE", (key >> 2) & 1u) + line("CUTOUT", (key >> 3) & 1u) +
         line("USE_SHADOW", (key >> 4) & 1u) + line("SPOT_COUNT", (key >> 5) & 7u) +
         line("VERTEX_LIGHT", (key >> 8) & 1u) +
         line("FOLDED", ((key >> 8) & 1u) && !((key >> 2) & 1u) && !((key >> 5) & 7u) ? 1u : 0u) + kSurfaceLighting;
}
}  // namespace

std::string SurfaceVertex(unsigned key) { return SurfaceDefines(key) + kCoveredFace + kSurfaceVertex; }
std::string SurfaceFragment(unsigned key) { return SurfaceDefines(key) + kSurfaceFragment; }

}  // namespace platform::shaders
