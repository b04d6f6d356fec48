// Parking place for objects that have left play: parked objects are moved under it and
// deactivated, and destroyed together when the next stage is initialised.
#pragma once

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace unearth {

class TrashBox : public Singleton<TrashBox> {
 public:
  // Moves the object under the trash box, keeping its world placement, and deactivates it.
  void DripInTrashBox(SceneObject* target);
  // Destroys every parked object, from the last child to the first.
  void TrashCleaning();

  void Load(FieldReader& r);
};

}  // namespace unearth
