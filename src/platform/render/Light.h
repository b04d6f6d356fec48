// Lights of the scene. The renderer uses the first active directional light (with a
// shadow map when `shadows` is on), up to four spot or point lights, and the first
// active ambient light (sky colour above, ground colour below). A scene with no
// directional light at all gets a soft default sun without shadows, and one with no
// ambient light a default sky; a directional light switched off gives no sun.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/SceneList.h"
#include "platform/Math.h"

namespace platform {

class Scene;
class FieldReader;

enum class LightType { Directional, Spot, Point, Ambient };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Rgba8 color{255, 255, 255, 255};
  float intensity = 1.0f;
  float range = 10.0f;      // spot and point: distance where the light has faded out
  float spotAngle = 40.0f;  // spot: full cone angle in degrees
  bool shadows = true;      // directional: cast shadows
  Rgba8 groundColor{90, 80, 100, 255};  // ambient: colour from below

  // Shines along its object's forward (+z).
  Vec3 Direction() const;
  // Colour times intensity, linear.
  Vec3 Radiance() const;

  // Content fields: lightType ("directional", "spot", "point", "ambient"), color,
  // intensity, range, spotAngle, shadows, groundColor.
  void Load(FieldReader& r);
  void OnCreate() override;
  void OnDestroyed() override;
  static const std::vector<Light*>& AllIn(const Scene& scene) { return SceneList<Light>::In(scene); }

 private:
  SceneList<Light> listed_;
};

}  // namespace platform
