// Perspective camera. Looks along its object's +z with +y up; screen points are in
// pixels from the bottom left of the screen (the app's drawable size).
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

class FieldReader;

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  bool isMain = true;
  Rgba8 background{40, 44, 60, 255};
  // With a gradient, `background` is the top of the screen and this the bottom.
  bool gradientBackground = false;
  Rgba8 backgroundBottom{40, 44, 60, 255};
  // Layers this camera draws (bit per layer); every layer by default.
  std::uint32_t cullingMask = 0xffffffffu;

  bool IsMain() const { return isMain; }
  Vec2 ScreenSize() const;
  float Aspect() const;
  // World to view space in OpenGL's convention (the view looks down -z), so the
  // matrix mirrors z: triangle winding as seen on screen flips.
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // Ray from the camera through a screen point (z ignored).
  Ray ScreenPointToRay(const Vec3& screen) const;
  // Screen pixels (x, y) and distance in front of the camera (z, negative behind).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  // WorldToScreenPoint of many points at one moment: the camera's pose, the screen and
  // the field of view read once. The same arithmetic, so the same answers.
  struct ScreenProjection {
    Quat inverseRotation;
    Vec3 position;
    Vec2 size;
    float tanHalfFov;
    float aspect;
    Vec3 operator()(const Vec3& world) const;
  };
  ScreenProjection Projection() const;

  // Content fields: fieldOfView, near, far, main, background, backgroundBottom
  // (turns the gradient on), cullingMask.
  void Load(FieldReader& r);
};

}  // namespace platform
