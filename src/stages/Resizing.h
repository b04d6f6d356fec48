// Scales an object evenly so its collider's extent along one axis matches a standard size.
#pragma once

#include <cstdint>

#include "core/GameTypes.h"
#include "platform/physics/BoxCollider.h"

namespace unearth {

enum class StandardAxis : std::int32_t { x = 0, y = 1, z = 2 };

class Resizing : public Component {
 public:
  using RequiredComponents = Requires<BoxCollider>;

  void ResizeThis(StandardAxis m_StandardAxis, Vec3 standardVector);

  void Load(FieldReader& r);
};

}  // namespace unearth
