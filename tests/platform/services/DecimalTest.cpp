#include "platform/Decimal.h"

#include <gtest/gtest.h>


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
    float out = -99.0f;
    EXPECT_EQ(platform::ParseFloat(c.text, out), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(out, c.value) << '"' << c.text << '"';
    }
  }
}

}  // namespace
