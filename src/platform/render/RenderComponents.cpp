// Content registration of the render components and their fields.
#include <string>
#include <vector>

#include "platform/SceneObject.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/FieldReader.h"
#include "platform/content/PlatformComponents.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticlePlayer.h"

namespace platform {

namespace {
Vec4 ToVec4(const Rgba8& c) { return c.ToVec4(); }

// Reads "#rrggbb" or "#rrggbbaa" in either letter case; "#ff8000" gives 255, 128, 0 with alpha
// 255. On failure out is left untouched.
bool ParseHexColor(const std::string& s, Rgba8& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  auto nibble = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::uint8_t v[4] = {0, 0, 0, 255};
  // Seven characters give three rounds and nine give four, so without alpha digits v[3] keeps its
  // 255.
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const int hi = nibble(s[1 + i * 2]), lo = nibble(s[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    v[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  out = Rgba8{v[0], v[1], v[2], v[3]};
  return true;
}
}  // namespace

// Mesh, material and tint are replaced only when their key is present, so a renderer can keep what
// it already had.
void MeshRenderer::Load(FieldReader& r) {
  if (r.Has("mesh")) mesh = r.MeshRef("mesh");
  if (r.Has("material")) material = r.MaterialRef("material");
  r.Opt("enabled", enabled);
  r.Opt("castShadows", castShadows);
  if (r.Has("tint")) tint = ToVec4(r.Color("tint"));
}

void Camera::Load(FieldReader& r) {
  r.Opt("fieldOfView", fieldOfView);
  r.Opt("near", nearClip);
  r.Opt("far", farClip);
  r.Opt("main", isMain);
  r.Opt("background", background);
  // There is no separate switch for the gradient: naming a bottom colour turns it on, and the
  // renderer's SkyPass draws only when that flag is set.
  if (r.Has("backgroundBottom")) {
    backgroundBottom = r.Color("backgroundBottom");
    gradientBackground = true;
  }
  // The mask is read as a signed integer, so -1 becomes all 32 bits set, which shows every layer.
  if (r.Has("cullingMask")) cullingMask = static_cast<std::uint32_t>(r.Int("cullingMask"));
  // These checks are written as negated conditions so that a NaN, which fails every comparison, is
  // refused too.
  if (!(fieldOfView > 0.0f && fieldOfView < 180.0f)) r.Fail("fieldOfView", "expected degrees between 0 and 180");
  if (!(nearClip > 0.0f)) r.Fail("near", "expected a distance above 0");
  // Checked after both distances are read, so content that sets just one of them is still tested
  // against the other's current value.
  if (!(farClip > nearClip)) r.Fail("far", "expected a distance beyond near");
}

// The result of the lightType lookup is cast straight to LightType, so the order of the names
// there must stay in step with the enum's values.
void Light::Load(FieldReader& r) {
  // Not "type": in content that key already names the component.
  if (r.Has("lightType"))
    type = static_cast<LightType>(r.Enum("lightType", {"directional", "spot", "point", "ambient"}));
  r.Opt("color", color);
  r.Opt("intensity", intensity);
  r.Opt("range", range);
  r.Opt("spotAngle", spotAngle);
  r.Opt("shadows", shadows);
  r.Opt("groundColor", groundColor);
  // Zero is allowed; the renderer's LightsPass then asks for no shadows from such a sun.
  if (intensity < 0.0f) r.Fail("intensity", "expected a value of 0 or more");
  if (!(range > 0.0f)) r.Fail("range", "expected a distance above 0");
  if (!(spotAngle > 0.0f && spotAngle < 180.0f)) r.Fail("spotAngle", "expected degrees between 0 and 180");
}

void ParticlePlayer::Load(FieldReader& r) {
  r.Opt("count", count);
  r.Opt("bursts", bursts);
  r.Opt("burstInterval", burstInterval);
  r.Opt("burstRadius", burstRadius);
  r.Opt("speedMin", speedMin);
  r.Opt("speedMax", speedMax);
  r.Opt("spread", spread);
  r.Opt("lifetimeMin", lifetimeMin);
  r.Opt("lifetimeMax", lifetimeMax);
  r.Opt("startSize", startSize);
  r.Opt("endSize", endSize);
  r.Opt("startColor", startColor);
  r.Opt("endColor", endColor);
  if (r.Has("palette")) {
    // A palette in content replaces the earlier one instead of adding to it.
    palette.clear();
    const std::vector<std::string> hex = r.StringArray("palette");
    for (std::size_t i = 0; i < hex.size(); ++i) {
      Rgba8 c;
      if (!ParseHexColor(hex[i], c)) r.Fail("palette/" + std::to_string(i), "expected \"#rrggbb\" or \"#rrggbbaa\"");
      palette.push_back(c);
    }
  }
  r.Opt("gravity", gravity);
  r.Opt("drag", drag);
  r.Opt("worldSpace", worldSpace);
  r.Opt("additive", additive);
  r.Opt("playOnCreate", playOnCreate);
  r.Opt("loop", loop);
  int s = 0;
  if (r.Has("seed")) {
    r.Opt("seed", s);
    // Going through 32 bits first avoids sign extension: a seed of -1 becomes 4294967295. Without
    // the key the 64-bit default stays.
    seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(s));
  }
  // The limits come after all fields are read because some compare two of them. Two full bursts of
  // 10000 just fit the 20000 particles Emit allows per player.
  if (count < 0 || count > 10000) r.Fail("count", "expected 0 to 10000 particles per burst");
  if (bursts < 0 || bursts > 100) r.Fail("bursts", "expected 0 to 100 bursts");
  // Zero is accepted because Simulate takes at least 0.0001 s off its clock for each burst.
  if (burstInterval < 0.0f) r.Fail("burstInterval", "expected seconds of 0 or more");
  if (lifetimeMin <= 0.0f || lifetimeMax < lifetimeMin)
    r.Fail("lifetimeMax", "expected lifetimes above 0 with lifetimeMax >= lifetimeMin");
  if (speedMax < speedMin) r.Fail("speedMax", "expected speedMax >= speedMin");
}

// Content picks a component by these strings, so they must stay the same even if a class is
// renamed.
void RegisterRenderComponents(ComponentRegistry& r) {
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<Camera>("Camera");
  r.Register<Light>("Light");
  r.Register<ParticlePlayer>("ParticlePlayer");
}

}  // namespace platform
