// Removes this test process's scratch folder (edited content, traces) when it ends.
#include <gtest/gtest.h>

#include "CoreTestGame.h"

namespace {

class ScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(coretest::Scratch(), ec);
  }
};

[[maybe_unused]] ::testing::Environment* const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

}  // namespace
