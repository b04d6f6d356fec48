/*
 * Works out how a canvas's own units map to its output. ScaleFactor picks the factor for the mode,
 * Size divides the screen by it, and CanvasToOutput builds the matrix from it. UiRegistry holds
 * the canvas from OnCreate until OnDestroyed.
 */
#include "platform/ui/Canvas.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/content/FieldReader.h"
#include "platform/ui/UiRegistry.h"

namespace platform {

namespace {
Vec2 ScreenSize(const Component& c) {
  auto& app = c.GetScene().App();
  return Vec2(static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight()));
}
}  // namespace

float Canvas::ScaleFactor() const {
  switch (mode) {
    case CanvasMode::ScreenScaled:
      if (const auto* scaler = Object().GetComponent<CanvasScaler>()) {
        const float f = scaler->ScaleFactor(ScreenSize(*this));
        // Size divides by this factor, so zero, negative and NaN become 1.
        return f > 0.0f ? f : 1.0f;
      }
      return 1.0f;
    case CanvasMode::ScreenPixels:
      return 1.0f;
    case CanvasMode::World:
      return pixelsPerUnit > 0.0f ? 1.0f / pixelsPerUnit : 1.0f;
  }
  return 1.0f;
}

Vec2 Canvas::Size() const {
  if (mode == CanvasMode::World) return worldSize;
  return ScreenSize(*this) / ScaleFactor();
}

Mat4 Canvas::CanvasToOutput() const {
  const float f = ScaleFactor();
  if (mode != CanvasMode::World) return glm::scale(Mat4(1.0f), Vec3(f, f, 1.0f));
  // Applies right to left: centre, scale, then place. With the defaults, corner (0, 0) moves to
  // (-360, -640), then shrinks by 0.01 to (-3.6, -6.4) in the object's space.
  return Object().LocalToWorld() * glm::scale(Mat4(1.0f), Vec3(f, f, 1.0f)) *
         glm::translate(Mat4(1.0f), Vec3(-worldSize * 0.5f, 0.0f));
}

void Canvas::OnCreate() { UiRegistry::Add(this); }
void Canvas::OnDestroyed() { UiRegistry::Remove(this); }

void Canvas::Load(FieldReader& r) {
  if (r.Has("mode")) mode = static_cast<CanvasMode>(r.Enum("mode", {"screenScaled", "screenPixels", "world"}));
  r.Opt("sortOrder", sortOrder);
  r.Opt("worldSize", worldSize);
  r.Opt("pixelsPerUnit", pixelsPerUnit);
  // Written as a negated test so that NaN fails too.
  if (!(worldSize.x > 0.0f && worldSize.y > 0.0f)) r.Fail("worldSize", "expected two positive numbers");
  if (!(pixelsPerUnit > 0.0f)) r.Fail("pixelsPerUnit", "expected a positive number");
}

}  // namespace platform
