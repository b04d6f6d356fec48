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

  // Local scale := standardVector / the collider's world extent along the axis. An axis
  // other than x, y, z, or an extent that is not positive, changes nothing.
  void ResizeThis(StandardAxis m_StandardAxis, Vec3 standardVector);

  // The largest axis of a collider size (own units): x over y and z, else y over z,
  // ties going to the later axis (a cube gives z).
  static StandardAxis LargestAxis(const Vec3& s);

  void Load(FieldReader& r);
};

}  // namespace unearth
