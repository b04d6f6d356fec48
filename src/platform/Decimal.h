// Reading a decimal number from text the same way on every toolchain and in every locale:
// the browser's C++ library has no from_chars for floats, and strtod follows the locale's
// decimal separator.
#pragma once

#include <string>

namespace platform {

// A plain decimal in "C" notation ("-0.25", "3", "1e-3"), the whole text and nothing else
// (no space, no '+', no hex, no inf or nan), that fits a float.
bool ParseFloat(const std::string& s, float& out);

}  // namespace platform
