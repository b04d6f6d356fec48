#include "platform/Decimal.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace platform {

bool ParseFloat(const std::string& s, float& out) {
  if (s.empty() || s.front() == '+') return false;
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double d = 0;
  in >> std::noskipws >> d;
  if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(d)) return false;
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace platform
