// Holder of the scene's two lights; nothing in the game reads them yet.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace platform {
class Light;
}

namespace unearth {

class LightManager : public Singleton<LightManager> {
 public:
  Ref<Light> directionaLight;
  Ref<Light> spotLight;

  void Load(FieldReader& r);
};

}  // namespace unearth
