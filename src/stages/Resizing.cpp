#include "stages/Resizing.h"

namespace unearth {

void Resizing::Load(FieldReader&) {}

void Resizing::ResizeThis(StandardAxis m_StandardAxis, Vec3 standardVector) {
  (void)m_StandardAxis;
  (void)standardVector;
  // pending: local scale := standardVector / the collider's world extent along the axis.
}

}  // namespace unearth
