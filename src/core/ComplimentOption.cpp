#include "core/ComplimentOption.h"

#include "platform/content/FieldReader.h"

namespace unearth {

void ComplimentOption::Load(const FieldReader& r) {
  auto texts = r.StringArray("complimentMent");
  // A popup draws one text at random: an empty list has nothing to show.
  if (texts.empty()) r.Fail("complimentMent", "expected at least one compliment text");
  complimentMent = std::make_shared<const std::vector<std::string>>(std::move(texts));
}

}  // namespace unearth
