#include "core/LightManager.h"

#include "platform/content/FieldReader.h"
#include "platform/render/Light.h"

namespace unearth {

void LightManager::Load(FieldReader& r) {
  // Nothing in the game reads the lights, and a Light's own "type" field cannot yet be
  // given in content (it shares the component's "type" key), so both may be left out.
  r.ComponentRef<Light>("directionaLight", directionaLight, false);
  r.ComponentRef<Light>("spotLight", spotLight, false);
}

}  // namespace unearth
