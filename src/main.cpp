// Command line: parses the flags and hands over to the game loop.
#include <cstdio>

#include "app/GameLoop.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  const unearth::ParseResult parsed = unearth::ParseOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(unearth::HelpText().c_str(), stdout);
    return 0;
  }
  return unearth::RunGame(parsed.options);
}
