#include "platform/physics/DebrisContact.h"

#include <LinearMath/btMatrix3x3.h>

namespace platform::debris {

namespace {

// The debris seen from the obstacle: centre and axes in the obstacle's frame, and how far
// it reaches along each of the obstacle's axes.
struct Seen {
  btVector3 centre;
  btMatrix3x3 axes;  // columns: the debris' axes in the obstacle's frame
  btVector3 reach;
};

Seen SeenFrom(const btTransform& box, const btTransform& debris, const btVector3& half) {
  Seen s;
  const btMatrix3x3 inv = box.getBasis().transpose();
  s.centre = inv * (debris.getOrigin() - box.getOrigin());
  s.axes = inv * debris.getBasis();
  for (int i = 0; i < 3; ++i)
    s.reach[i] = btFabs(s.axes[i][0]) * half.x() + btFabs(s.axes[i][1]) * half.y() + btFabs(s.axes[i][2]) * half.z();
  return s;
}

}  // namespace

bool BoxPush(const btTransform& from, const btTransform& to, const btVector3& half, const btTransform& box,
             const btVector3& boxHalf, Push& out) {
  const Seen now = SeenFrom(box, to, half);
  btScalar depth[3];
  for (int i = 0; i < 3; ++i) {
    depth[i] = now.reach[i] + boxHalf[i] - btFabs(now.centre[i]);
    if (!(depth[i] > 0)) return false;
  }
  // Apart along one of the debris' own axes: a tilted cube beside an edge.
  for (int j = 0; j < 3; ++j) {
    const btScalar along = now.axes[0][j] * now.centre[0] + now.axes[1][j] * now.centre[1] + now.axes[2][j] * now.centre[2];
    const btScalar boxReach =
        btFabs(now.axes[0][j]) * boxHalf.x() + btFabs(now.axes[1][j]) * boxHalf.y() + btFabs(now.axes[2][j]) * boxHalf.z();
    if (!(half[j] + boxReach - btFabs(along) > 0)) return false;
  }
  // The face it came through: of the axes it was clear along at the start, the one whose
  // gap closed last in the step.
  const Seen before = SeenFrom(box, from, half);
  int axis = -1;
  btScalar latest = -1;
  for (int i = 0; i < 3; ++i) {
    const btScalar gap = btFabs(before.centre[i]) - before.reach[i] - boxHalf[i];
    if (!(gap > 0)) continue;
    const btScalar when = gap / (gap + depth[i]);
    if (when > latest) {
      latest = when;
      axis = i;
    }
  }
  if (axis < 0) {  // inside already: out the nearest way
    axis = 0;
    for (int i = 1; i < 3; ++i)
      if (depth[i] < depth[axis]) axis = i;
  }
  btScalar side = now.centre[axis];
  if (side == 0) side = before.centre[axis];
  const btVector3 n = box.getBasis().getColumn(axis);
  out.normal = side < 0 ? -n : n;
  out.depth = depth[axis];
  return true;
}

btVector3 DeepestPoint(const btTransform& pose, const btVector3& half, const btVector3& normal) {
  btVector3 p = pose.getOrigin();
  const btMatrix3x3& m = pose.getBasis();
  for (int j = 0; j < 3; ++j) {
    const btVector3 axis = m.getColumn(j);
    p -= axis * (axis.dot(normal) > 0 ? half[j] : -half[j]);
  }
  return p;
}

}  // namespace platform::debris
