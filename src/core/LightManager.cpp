#include "core/LightManager.h"

#include "platform/content/FieldReader.h"
#include "platform/render/Light.h"

namespace unearth {

void LightManager::Load(FieldReader& r) {
  r.ComponentRef<Light>("directionaLight", directionaLight);
  r.ComponentRef<Light>("spotLight", spotLight);
}

}  // namespace unearth
