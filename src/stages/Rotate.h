// Spins its object about its own up axis at the tuned speed until told to stop.
#pragma once

#include "core/GameTypes.h"
#include "core/RotateOption.h"

namespace unearth {

class Rotate : public Component {
 public:
  RotateOption rotateOption;  // own copy: stopping one spin stops no other

  void Load(FieldReader& r);
  // Copies the option's rotate record.
  void OnCreate() override;
  void Tick() override;
};

}  // namespace unearth
