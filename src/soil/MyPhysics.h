// A soil cube's record: its six neighbours and the flags through which spawning,
// preparation, digging and the support analysis tell one another about it.
#pragma once

#include "core/GameTypes.h"
#include "soil/SixFaceObj.h"

namespace unearth {

class MyPhysics : public Component {
 public:
  SixFaceObj sixFaceObj;
  Vec3 coord{0.0f};
  bool checkSpreadComplete = false;
  bool isBroken = false;
  bool foundation = false;
  bool connectFoundation = false;

  // Fills sixFaceObj by six rays of 0.2 from the cube's centre; the ground plane is no
  // down neighbour.
  void GetInfoThisCubeSoil();

  void Load(FieldReader& r);
};

}  // namespace unearth
