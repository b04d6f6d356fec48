/*
 * Holds the larger box and rotation helpers. Euler and ToEuler share one axis order and must
 * change together. Degenerate input gets a defined result: Nlerp returns its first rotation and
 * LookRotation reports false.
 */
#include "platform/Math.h"

#include <cmath>

namespace platform {

Bounds Bounds::Transformed(const Mat4& m) const {
  const Vec3 c = Vec3(m * Vec4(Center(), 1.0f));
  const Vec3 e = Size() * 0.5f;
  Vec3 r(0.0f);
  // Each new half-extent sums the old ones weighted by absolute matrix entries, which covers all
  // corners: half-extents (1, 2, 3) turned 90 degrees about y become (3, 2, 1).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += std::fabs(m[j][i]) * e[j];
  return {c - r, c + r};
}

namespace math {

Quat Nlerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // A quaternion and its negative are the same rotation; flipping one picks the shorter arc.
  Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
         a.z + (bb.z - a.z) * t);
  const float len = glm::length(r);
  if (len <= 1e-12f) return a;
  return r / len;
}

Quat Euler(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 ToEuler(const Quat& q) {
  // Inverse of Euler(): yaw (y), pitch (x), roll (z).
  const Mat4 m = glm::mat4_cast(q);
  // In the y-x-z order this entry is minus the sine of the pitch. The clamp below keeps rounding
  // from pushing asin out of its domain.
  const float sx = -m[2][1];
  float x = std::asin(std::fmax(-1.0f, std::fmin(1.0f, sx)));
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near a pitch of 90 degrees up or down, yaw and roll turn about the same axis, so roll is set
    // to zero and yaw takes the whole turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  Vec3 deg = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0.0f) deg[i] += 360.0f;
  return deg;
}

bool LookRotation(const Vec3& forward, const Vec3& up, Quat& out) {
  if (!IsFinite(forward) || glm::length(forward) < 1e-6f) return false;
  const Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) return false;
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  out = glm::normalize(glm::quat_cast(m));
  return true;
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Quat q(1, 0, 0, 0);
  // The result can be ignored, since a failed call leaves q at identity.
  LookRotation(forward, up, q);
  return q;
}

bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(const Vec3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
bool IsFinite(const Quat& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

float Angle(const Quat& a, const Quat& b) {
  // The absolute value treats q and -q as equal, and the cap avoids a NaN from acos. A quarter
  // turn has a dot of about 0.707, so 45 degrees doubled gives 90.
  const float d = std::fmin(1.0f, std::fabs(glm::dot(a, b)));
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace math
}  // namespace platform
