// The game's command line: every flag, parsed into one record. The parser never exits
// or prints; it hands back the options or a one-line error, and main() decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace unearth {

struct Options {
  bool headless = false;    // no window; render offscreen
  bool noRender = false;    // with --headless: do not render at all
  int width = 720;          // frame size in pixels (--size WxH)
  int height = 1280;
  bool sizeAsked = false;   // --size given: it wins over the window size the save keeps
  std::optional<std::uint64_t> frames;  // stop after this many frames
  std::optional<float> fixedDt;         // fixed frame time in seconds
  std::optional<std::uint64_t> seed;    // random seed
  std::string prefsPath;                // empty: the default save file
  bool prefsMemory = false;             // keep the save in memory only
  std::string contentDir;               // empty: the built-in content folder
  std::string tracePath;                // empty: no trace; "-": standard output
  std::string profilePath;              // empty: no frame profile
  std::string quality;                  // low, medium, high, auto; empty: auto in a window, high without MSAA headless
  std::string audioOutPath;             // WAV of the mixed sound; empty: the device (or none headless)
  std::string replayPath;               // pointer timeline to play
  std::string recordPath;               // pointer timeline to write
  std::vector<std::uint64_t> screenshotFrames;  // ascending, no repeats
  std::string outDir;                   // where screenshots go
  bool bot = false;                     // autoplay
  std::optional<int> stages;            // stop after this many stages
  bool demoScene = false;               // the renderer's showcase instead of the game
  bool resourceLoad = false;            // rebuild the stored stage catalogue
  bool help = false;

  bool TraceToStdout() const { return tracePath == "-"; }
};

struct ParseResult {
  Options options;
  std::string error;  // empty on success; else "unearth: --flag: what went wrong"
};

// argv[0] is the program name and is skipped. Accepts "--flag value" and "--flag=value".
ParseResult ParseOptions(int argc, const char* const* argv);
inline ParseResult ParseOptions(int argc, char** argv) {
  return ParseOptions(argc, const_cast<const char* const*>(argv));
}
ParseResult ParseOptions(const std::vector<std::string>& args);  // without the program name

// The --help text: a usage line and one line per flag.
std::string HelpText();

}  // namespace unearth
