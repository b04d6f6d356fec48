/*
 * Checks two readers that turn text into numbers. ParseFloat must accept or refuse whole strings
 * as a table says, while ExactDecimal may decline a number but must match strtod bit for bit when
 * it answers. The second is tried on chosen edge cases and then on seeded random numbers, with
 * strtod as the reference in both.
 */
#include "platform/Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

struct Case {
  const char* text;
  bool ok;
  float value;
};

TEST(Decimal, ReadsPlainDecimalsAndRefusesEverythingElse) {
  const Case cases[] = {
      {"0", true, 0.0f},          {"-0.25", true, -0.25f},  {"3", true, 3.0f},
      {"1e-3", true, 0.001f},     {".5", true, 0.5f},       {"0.1", true, 0.1f},
      {"", false, 0},             {" 1", false, 0},         {"1 ", false, 0},
      {"+1", false, 0},           {"1,5", false, 0},        {"abc", false, 0},
      {"inf", false, 0},          {"nan", false, 0},        {"1e39", false, 0},
      {"0x10", false, 0},         {"1.5x", false, 0},       {"-", false, 0},
  };
  for (const Case& c : cases) {
    // No accepted case has this value, so a success that leaves the output unwritten is caught.
    float out = -99.0f;
    EXPECT_EQ(platform::ParseFloat(c.text, out), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(out, c.value) << '"' << c.text << '"';
    }
  }
}

// Compares representations because == treats 0.0 and -0.0 as equal, and the sign of "-0" has to
// survive.
bool SameBits(double a, double b) {
  std::uint64_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof a);
  std::memcpy(&y, &b, sizeof b);
  return x == y;
}

// The refusals sit next to limits of double: 9007199254740993 is 2^53 + 1, which a double cannot
// hold, and 1e22 is the largest power of ten it holds exactly, so 1e22 is taken and 1e23 is not.
TEST(Decimal, ExactDecimalIsStrtodWhereItAnswers) {
  // taken: whether the one-step path must answer (the rest is left to strtod).
  const struct {
    const char* text;
    bool taken;
  } cases[] = {
      {"0", true},         {"-0", true},           {"-0.0", true},        {"0.5", true},
      {"-12.25", true},    {"3.14159", true},      {"1e-3", true},        {"2.5E+2", true},
      {"0.1", true},       {"0.000001", true},     {"123456789012345", true}, {"9007199254740993e0", false},
      {"1e22", true},      {"1e23", false},        {"1e-22", true},       {"1e-23", false},
      {"0.1234567890123456789", false},             {"1e300", false},      {"0e500", false},
      {"1.", false},       {"-", false},           {"1e", false},         {"1x", false},
      {".5", false},       {"", false},            {"1.50000000000000000000", false},
  };
  for (const auto& c : cases) {
    const char* end = c.text + std::strlen(c.text);
    double v = -99.0;
    EXPECT_EQ(platform::ExactDecimal(c.text, end, v), c.taken) << '"' << c.text << '"';
    if (c.taken) {
      EXPECT_TRUE(SameBits(v, std::strtod(c.text, nullptr))) << '"' << c.text << '"';
    }
  }
  // Numbers as content has them, and many more digits than it has: wherever it answers,
  // bit for bit the correctly rounded value.
  std::mt19937_64 rng(20261225);
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s = (rng() % 3 == 0) ? "-" : "";
    // The modulus is a power of two from 2^0 to 2^59, so short and long numbers both turn up
    // often, and it is at least 1, so the remainder is always defined.
    s += std::to_string(rng() % (std::uint64_t{1} << (rng() % 60)));
    if (rng() % 4 != 0) s += "." + std::to_string(rng() % 100000000000ULL);
    // Exponents run from -30 to 30, past both sides of the 22 limit.
    if (rng() % 3 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
    double v = 0.0;
    if (!platform::ExactDecimal(s.data(), s.data() + s.size(), v)) continue;
    ++taken;
    ASSERT_TRUE(SameBits(v, std::strtod(s.c_str(), nullptr))) << s;
  }
  // Without this floor, a reader that declined everything would skip each comparison and pass.
  EXPECT_GT(taken, 5000);
}

}  // namespace
