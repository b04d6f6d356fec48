#include "soil/MyPhysics.h"

namespace unearth {

void MyPhysics::Load(FieldReader&) {}

void MyPhysics::GetInfoThisCubeSoil() {
  // pending: the six neighbour rays (down, up, back, left, forward, right) and the
  // ground-plane rule for downObj.
}

}  // namespace unearth
