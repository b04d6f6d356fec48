// Contacts of a box body with a compound of boxes (a chunk of a block): the box-box test
// with each child the body's bounds overlap, found through the compound's tree, each
// child with its own manifold as in Bullet's compound algorithm. That one also keeps an
// algorithm object per touching child, walks every child slot twice per pair and step,
// and rebuilds everything when a child is added or removed (a dig does that): for
// hundreds of small cubes on a block of 128-cube chunks it was most of a step's contact
// work. Queries (closest points) keep Bullet's algorithm.
#pragma once

#include <btBulletCollisionCommon.h>

namespace platform {

// Registers the algorithm for box against compound, both ways round.
void UseBoxCompoundAlgorithm(btCollisionDispatcher& dispatcher);

}  // namespace platform
