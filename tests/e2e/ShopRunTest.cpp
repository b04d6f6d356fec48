// The shop through the game binary: a recorded tap buys the trowel, the save keeps it,
// and a second run, with the same taps, finds it owned and charges nothing.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"
#include "platform/PrefsStore.h"

namespace {

const std::string kPointer = std::string(UNEARTH_SOURCE_DIR) + "/tests/e2e/shop-buy.pointer";

int Purchases(const std::vector<nlohmann::json>& trace, bool bought) {
  int n = 0;
  for (const auto& j : trace)
    if (j["event"] == "purchase" && j["bought"] == bought) ++n;
  return n;
}

}  // namespace

TEST(E2eShop, ABoughtToolIsKeptAcrossARestartAndNotChargedAgain) {
  const e2e::fs::path dir = e2e::FreshDir("e2e-shop");
  const std::string save = (dir / "unearth.sqlite3").string();
  { platform::PrefsStore::OpenFile(save).Set("Diamond_Local", 120); }
  for (int run = 0; run < 2; ++run) {
    const e2e::fs::path trace = dir / ("trace-" + std::to_string(run) + ".jsonl");
    std::string out;
    ASSERT_EQ(e2e::RunGame("--headless --no-render --prefs '" + save + "' --replay '" + kPointer +
                               "' --frames 290 --trace '" + trace.string() + "'",
                           out),
              0)
        << out;
    const auto lines = e2e::ReadTrace(trace);
    EXPECT_EQ(Purchases(lines, true), run == 0 ? 1 : 0) << "run " << run;
    EXPECT_EQ(Purchases(lines, false), 0) << "run " << run;
    platform::PrefsStore prefs = platform::PrefsStore::OpenFile(save);
    EXPECT_EQ(prefs.Get("Diamond_Local", -1), 90) << "run " << run;
    EXPECT_EQ(prefs.Get("DigToolOwned1", 0), 1) << "run " << run;
    EXPECT_EQ(prefs.Get("DigToolSelected", 0), 1) << "run " << run;
  }
}
