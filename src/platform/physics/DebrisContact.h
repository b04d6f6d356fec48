// How flown debris (a box) meets a box it cannot pass through: a block's cube or a static
// box. Private to the physics module.
//
// The debris is pushed out along one of the obstacle's face normals: the face it crossed
// during the step (the axis whose gap closed last, as a swept box test finds it), or,
// if it was already inside at the step's start, the face it is least deep behind. Only
// the obstacle's faces push: debris lands on the tops of cubes and hits their sides,
// and a cube's edges are no sharper than the faces around them at this scale.
#pragma once

#include <LinearMath/btTransform.h>

namespace platform::debris {

struct Push {
  btVector3 normal{0, 0, 0};  // world space, from the obstacle towards the debris
  btScalar depth = 0;         // how far along it the debris must move to touch only
};

// Whether the debris box (half extents `half`), moved this step from `from` to `to`,
// overlaps the obstacle box at `box` (half extents `boxHalf`) and, if so, how to push it out.
bool BoxPush(const btTransform& from, const btTransform& to, const btVector3& half, const btTransform& box,
             const btVector3& boxHalf, Push& out);

// Where a box at `pose` reaches furthest against `normal` (its deepest point when pushed
// along it).
btVector3 DeepestPoint(const btTransform& pose, const btVector3& half, const btVector3& normal);

}  // namespace platform::debris
