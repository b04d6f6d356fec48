#include "core/LightManager.h"

#include "platform/content/FieldReader.h"
#include "platform/render/Light.h"

namespace unearth {

void LightManager::Load(FieldReader& r) {
  // Nothing in the game reads the lights; the scene names them so they are one place to tune.
  r.ComponentRef<Light>("directionaLight", directionaLight);
  r.ComponentRef<Light>("spotLight", spotLight);
}

}  // namespace unearth
