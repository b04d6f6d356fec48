// Every test executable starts here. Tests are headless and keep their saves inside the
// build directory, whoever runs them (ctest, an IDE, a shell).
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(UNEARTH_TEST_DRAWS)
// Suites that draw: llvmpipe's shader JIT allocates from generated code that has no
// symbols, so its leaks cannot be suppressed by name. ASAN_OPTIONS still wins.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("XDG_DATA_HOME", UNEARTH_BINARY_DIR "/test-home", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
