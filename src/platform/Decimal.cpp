/*
 * Turns decimal text into numbers in two independent ways: ParseFloat goes through a stream fixed
 * to the classic locale, while ExactDecimal gathers the digits into an integer and scales it once
 * by a power of ten. Both write their result only on success.
 */
#include "platform/Decimal.h"

#include <cmath>
#include <cstdint>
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
  // The peek refuses leftovers such as the "x" in "1.5x".
  if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(d)) return false;
  // A value such as 1e39 is finite as a double but too large for a float.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

bool ExactDecimal(const char* p, const char* end, double& out) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kMaxExact = std::uint64_t{1} << 53;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const auto digit = [&] { return p < end && *p >= '0' && *p <= '9'; };
  if (!digit()) return false;
  std::uint64_t w = 0;
  int exponent = 0;
  int significant = 0;  // digits in w once the leading zeros are passed; 19 cannot overflow
  const auto take = [&] {
    // Leading zeros use up no digits, yet the fraction loop still lowers the exponent for them:
    // "0.0025" ends with w = 25 and exponent -4, so 25 / 10^4.
    if (w == 0 && *p == '0') return;
    if (++significant > 19) return;
    w = w * 10 + static_cast<std::uint64_t>(*p - '0');
  };
  for (; digit(); ++p) take();
  if (p < end && *p == '.') {
    ++p;
    if (!digit()) return false;
    for (; digit(); ++p, --exponent) take();
  }
  if (significant > 19 || w > kMaxExact) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (!digit()) return false;
    int e = 0;
    for (; digit(); ++p) {
      // Stops a long exponent before e can overflow an int.
      if (e > 1000) return false;
      e = e * 10 + (*p - '0');
    }
    exponent += minus ? -e : e;
  }
  if (p != end || exponent < -22 || exponent > 22) return false;
  const double v = static_cast<double>(w);
  // Negative powers divide, because 10^2 is exact in a double and 0.01 is not.
  const double magnitude = exponent >= 0 ? v * kPowers[exponent] : v / kPowers[-exponent];
  out = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace platform
