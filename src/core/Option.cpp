/*
 * Reads the five tuning records, each from its own named sub-record, so equal field names cannot
 * clash between them.
 */
#include "core/Option.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void Option::Load(FieldReader& r) {
  digToolOption.Load(r.Sub("digToolOption"));
  stageOption.Load(r.Sub("stageOption"));
  complimentOption.Load(r.Sub("complimentOption"));
  ingameManagerOption.Load(r.Sub("ingameManagerOption"));
  rotateOption.Load(r.Sub("rotateOption"));
}

}  // namespace unearth
