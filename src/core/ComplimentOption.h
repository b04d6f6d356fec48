// The compliment texts, copied by CompliementManager on creation. Copies share one
// read-only list.
#pragma once

#include "core/GameTypes.h"

namespace unearth {

struct ComplimentOption {
  std::shared_ptr<const std::vector<std::string>> complimentMent =
      std::make_shared<const std::vector<std::string>>();

  void Load(const FieldReader& r);
};

}  // namespace unearth
