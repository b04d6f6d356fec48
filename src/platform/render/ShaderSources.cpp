#include "platform/render/ShaderSources.h"

namespace platform::shaders {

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
uniform mat4 uShadowMatrix;
uniform float uUseVertexColor;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vOcclusion;
out vec4 vShadowPos;

void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec3 wp = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  // Inverse-transpose of rotation * scale without a matrix inverse.
  vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 m = aNormal / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-8));
  vNormal = m.x * c0 + m.y * c1 + m.z * c2;
  vWorldPos = wp;
  vUv = aUv;
  vColor = iColor * mix(vec4(1.0), aColor, uUseVertexColor);
  vOcclusion = aOcclusion;
  vShadowPos = uShadowMatrix * vec4(wp, 1.0);
  gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

// Shading: 0 unlit, 1 lit (soft diffuse + highlight), 2 toon (soft bands + rim).
const char* const kSurfaceFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vOcclusion;
in vec4 vShadowPos;

uniform int uShading;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform float uUseTexture;
uniform sampler2D uTexture;

uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uLightDir;      // direction the light travels
uniform vec3 uLightColor;    // zero without a directional light
uniform float uUseShadow;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

uniform int uSpotCount;
uniform vec4 uSpotPos[4];    // xyz position, w range
uniform vec4 uSpotDir[4];    // xyz direction, w cos of the outer half angle (-2 for a point light)
uniform vec3 uSpotColor[4];

uniform vec3 uFogColor;
uniform vec2 uFog;           // start and end distance; end <= start turns it off

layout(location = 0) out vec4 fragColor;

float Shadow(vec3 n) {
  if (uUseShadow < 0.5) return 1.0;
  vec3 s = vShadowPos.xyz / vShadowPos.w;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z <= 0.0) return 1.0;
  // Receivers past the casters' far side (the ground) still test against them.
  s.z = min(s.z, 1.0);
  // Slope-scaled bias: faces turned away from the light need more.
  float ndl = clamp(dot(n, -uLightDir), 0.0, 1.0);
  float bias = mix(0.004, 0.0012, ndl);
  float z = s.z - bias;
  float sum = 0.0;
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, -0.5) * uShadowTexel * 1.5, z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, -0.5) * uShadowTexel * 1.5, z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, 0.5) * uShadowTexel * 1.5, z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, 0.5) * uShadowTexel * 1.5, z));
  return sum * 0.25;
}

void main() {
  vec4 base = uColor * vColor;
  if (uUseTexture > 0.5) base *= texture(uTexture, vUv);
  if (base.a < 0.004) discard;
  vec3 rgb;
  if (uShading == 0) {
    rgb = base.rgb;
  } else {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    float occ = vOcclusion;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) * occ;
    float ndl = dot(n, -uLightDir);
    float sh = Shadow(n);
    vec3 direct;
    vec3 extra = vec3(0.0);
    if (uShading == 2) {
      // Soft toon: a wide, smooth terminator and a gentle lift in the shade.
      float band = smoothstep(-0.05, 0.35, ndl) * sh;
      direct = uLightColor * (0.18 + 0.82 * band) * mix(0.85, 1.0, occ);
      float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0);
      extra = rim * 0.28 * (uAmbientSky + uLightColor * 0.35);
    } else {
      float wrap = clamp(ndl * 0.8 + 0.2, 0.0, 1.0) * sh;
      direct = uLightColor * wrap;
      vec3 h = normalize(v - uLightDir);
      extra = uLightColor * pow(max(dot(n, h), 0.0), 32.0) * 0.18 * sh;
    }
    vec3 spots = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
      if (i >= uSpotCount) break;
      vec3 toL = uSpotPos[i].xyz - vWorldPos;
      float d = length(toL);
      vec3 l = toL / max(d, 1e-4);
      float fall = clamp(1.0 - d / uSpotPos[i].w, 0.0, 1.0);
      fall *= fall;
      float cone = 1.0;
      if (uSpotDir[i].w > -1.5) {
        float c = dot(-l, uSpotDir[i].xyz);
        cone = smoothstep(uSpotDir[i].w, mix(uSpotDir[i].w, 1.0, 0.35), c);
      }
      float diff = uShading == 2 ? smoothstep(-0.1, 0.4, dot(n, l)) : max(dot(n, l), 0.0);
      spots += uSpotColor[i] * diff * fall * cone;
    }
    rgb = base.rgb * (ambient + direct + spots) + extra * base.a;
  }
  rgb += uEmission.rgb;
  if (uFog.y > uFog.x) {
    float f = clamp((distance(uCameraPos, vWorldPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    rgb = mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, base.a);
}
)";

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

}  // namespace platform::shaders
