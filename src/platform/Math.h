// Value types and small math helpers the whole game uses (GLM underneath).
#pragma once

#include <cstdint>

#define GLM_FORCE_DEPTH_ZERO_TO_ONE_OFF
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Vec2i = glm::ivec2;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Rgba8 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Rgba8&) const = default;
  Vec4 ToVec4() const { return Vec4(r, g, b, a) / 255.0f; }
};

// Axis-aligned box in world units.
struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
  }
  // Overlap or touch on every axis.
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
  static Bounds FromCenterSize(const Vec3& c, const Vec3& s) { return {c - s * 0.5f, c + s * 0.5f}; }
  // Bounds of this box after an affine transform.
  Bounds Transformed(const Mat4& m) const;
  void Encapsulate(const Bounds& o) {
    min = glm::min(min, o.min);
    max = glm::max(max, o.max);
  }
};

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vec3 PointAt(float d) const { return origin + direction * d; }
};

namespace math {

inline float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
// Linear interpolation with the factor clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec2 Lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
// Normalised linear interpolation of rotations along the shorter arc.
Quat Nlerp(const Quat& a, const Quat& b, float t);
// Rotation from Euler angles in degrees, applied z, then x, then y (a yaw-pitch-roll
// order where a pitch of +x looks down and +y turns to the right).
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
Vec3 ToEuler(const Quat& q);
// Rotation whose forward (+z) looks along `forward` with `up` as up. Returns false and
// leaves `out` alone when forward is zero or parallel to up, so callers keep a good value.
bool LookRotation(const Vec3& forward, const Vec3& up, Quat& out);
// Same, falling back to identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
bool IsFinite(float v);
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);
// Angle between two rotations in degrees.
float Angle(const Quat& a, const Quat& b);

}  // namespace math
}  // namespace platform
