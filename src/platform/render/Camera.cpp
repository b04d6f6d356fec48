/*
 * Converts between world space and screen pixels using the object's pose, the vertical field of
 * view and the app's current screen size. ScreenPointToRay goes from pixel to world, and
 * Projection captures the values for the opposite way.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace platform {

Vec2 Camera::ScreenSize() const {
  auto& app = GetScene().App();
  return Vec2(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
}

float Camera::Aspect() const {
  const Vec2 s = ScreenSize();
  // A screen of zero height gives 1, which avoids a division by zero.
  return s.y > 0 ? s.x / s.y : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  // The object's scale is left out, so scaling it does not distort the view.
  const Mat4 rigid = glm::translate(Mat4(1.0f), Object().Position()) * glm::mat4_cast(Object().Rotation());
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(rigid);
}

Mat4 Camera::ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }

Mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
  const Vec2 size = ScreenSize();
  const float nx = size.x > 0 ? 2.0f * screen.x / size.x - 1.0f : 0.0f;
  const float ny = size.y > 0 ? 2.0f * screen.y / size.y - 1.0f : 0.0f;
  const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
  // On an 800x600 screen at 60 degrees, pixel (800, 300) gives nx 1, ny 0 and t 0.577, so the
  // direction before normalising is (0.77, 0, 1).
  const Vec3 local = glm::normalize(Vec3(nx * t * Aspect(), ny * t, 1.0f));
  return Ray{Object().Position(), glm::normalize(Object().Rotation() * local)};
}

Camera::ScreenProjection Camera::Projection() const {
  ScreenProjection p;
  p.inverseRotation = glm::inverse(Object().Rotation());
  p.position = Object().Position();
  p.size = ScreenSize();
  p.tanHalfFov = std::tan(glm::radians(fieldOfView) * 0.5f);
  p.aspect = Aspect();
  return p;
}

Vec3 Camera::ScreenProjection::operator()(const Vec3& world) const {
  const Vec3 v = inverseRotation * (world - position);
  const float t = tanHalfFov;
  // A point level with the camera has no finite projection, so it gets the screen centre.
  if (std::fabs(v.z) < 1e-6f) return Vec3(size * 0.5f, v.z);
  const float nx = v.x / (v.z * t * aspect);
  const float ny = v.y / (v.z * t);
  return Vec3((nx + 1.0f) * 0.5f * size.x, (ny + 1.0f) * 0.5f * size.y, v.z);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return Projection()(world); }

}  // namespace platform
