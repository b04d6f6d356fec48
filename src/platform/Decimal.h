// Reading a decimal number from text the same way on every toolchain and in every locale:
// the browser's C++ library has no from_chars for floats, and strtod follows the locale's
// decimal separator.
#pragma once

#include <string>

namespace platform {

// A plain decimal in "C" notation ("-0.25", "3", "1e-3"), the whole text and nothing else
// (no space, no '+', no hex, no inf or nan), that fits a float.
bool ParseFloat(const std::string& s, float& out);

// A number in JSON's form ("-12.5", "3e-2") whose digits fit a double's 53 bits and whose
// power of ten is within 10^22 is one IEEE multiply or divide of two exact doubles: that
// is the correctly rounded value, the same as strtod's. Returns false for anything else
// (the caller reads it the slow way). strtod of the browser's C library works in software
// 128-bit floats, which made it a large part of reading the content there.
bool ExactDecimal(const char* begin, const char* end, double& out);

}  // namespace platform
