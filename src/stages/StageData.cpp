/*
 * Fills a stage record from a field reader; a template list absent from the data keeps its
 * previous contents.
 */
#include "stages/StageData.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void StageData::Load(const FieldReader& r) {
  stageName = r.String("stageName");
  r.Opt("clearMent", clearMent);
  if (r.Has("smallStageTemplate")) smallStageTemplate = r.TemplateArray("smallStageTemplate");
  if (r.Has("soilTemplate")) soilTemplate = r.TemplateArray("soilTemplate");
}

}  // namespace unearth
