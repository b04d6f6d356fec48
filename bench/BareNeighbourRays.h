// The reference the neighbour-ray benchmarks compare against: the six face rays of 0.2
// from a cube centre cast straight through Bullet, with no layer filter and no game code.
#pragma once

#include "platform/Math.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace bench {

inline constexpr int kFaceDirections[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};

// How many of the six rays from `centre` hit something.
inline int BareNeighbourRays(btCollisionWorld& world, const platform::Vec3& centre, float length = 0.2f) {
  const btVector3 from = platform::ToBt(centre);
  int hits = 0;
  for (const auto& d : kFaceDirections) {
    const btVector3 to = from + btVector3(d[0], d[1], d[2]) * length;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world.rayTest(from, to, cb);
    hits += cb.hasHit();
  }
  return hits;
}

}  // namespace bench
