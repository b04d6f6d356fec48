/*
 * Checks how command lines turn into an Options value or an error message, first in process and
 * then through the built program. ParseOptions hands back both a result and an error string, and
 * an empty error is what marks the options as usable, so tests look at it before the fields. Two
 * tables drive most of the work: accepted lines carry a predicate over the parsed options, refused
 * ones carry the text the message must begin with and a fragment it must contain. The help text is
 * compared with the parser in both directions. The last test starts the binary through the shell,
 * so it needs the program built first and a writable build directory.
 */
#include "app/Options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using unearth::Options;
using unearth::ParseOptions;

namespace {

// One accepted command line. The predicate sees the options only if parsing succeeded, and `what`
// labels the row in a failure, since the predicate itself can only say true or false.
struct GoodLine {
  std::vector<std::string> args;
  std::function<bool(const Options&)> check;
  const char* what;
};

// One refused command line. Matching a prefix and a fragment, not the whole message, lets the
// wording change as long as the named flag and the reason stay.
struct BadLine {
  std::vector<std::string> args;
  const char* start;  // the message starts with this (the flag it names)
  const char* reason;  // and contains this
};

}  // namespace

TEST(Options, NoFlagsMeansTheWindowedGame) {
  const auto r = ParseOptions(std::vector<std::string>{});
  // Fatal, because the defaults below say nothing about a line that failed to parse.
  ASSERT_EQ(r.error, "");
  const Options& o = r.options;
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.noRender);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  // These four have an unset state apart from any number: `--seed=0` further down must give a seed
  // that is set and equal to 0, while here the seed must be absent.
  EXPECT_FALSE(o.frames || o.fixedDt || o.seed || o.stages);
  EXPECT_TRUE(o.prefsPath.empty() && o.contentDir.empty() && o.tracePath.empty() && o.replayPath.empty() &&
              o.recordPath.empty() && o.outDir.empty() && o.screenshotFrames.empty());
  EXPECT_FALSE(o.prefsMemory || o.bot || o.demoScene || o.resourceLoad || o.help);
}

TEST(Options, GoodCommandLines) {
  // Several rows sit on the edge of a range whose other side is in the table of bad lines: a frame
  // time of 0.001 passes and 0.000999 does not, and seed 18446744073709551615 (2^64 - 1) passes
  // while one more is refused. Frame times are compared exactly, so the parser must produce the
  // same float as the literal.
  const GoodLine lines[] = {
      {{"--headless", "--no-render", "--prefs-memory", "--frames", "600"},
       [](const Options& o) { return o.headless && o.noRender && o.prefsMemory && o.frames == 600u; }, "smoke run"},
      {{"--size", "360x640"}, [](const Options& o) { return o.width == 360 && o.height == 640; }, "size"},
      {{"--size=1X2"}, [](const Options& o) { return o.width == 1 && o.height == 2; }, "size with = and X"},
      {{"--fixed-dt", "0.016666"}, [](const Options& o) { return o.fixedDt && *o.fixedDt == 0.016666f; }, "dt"},
      {{"--fixed-dt=1"}, [](const Options& o) { return o.fixedDt == 1.0f; }, "dt upper bound"},
      {{"--fixed-dt", "5e-3"}, [](const Options& o) { return o.fixedDt == 0.005f; }, "dt exponent"},
      {{"--fixed-dt", "0.001"}, [](const Options& o) { return o.fixedDt == 0.001f; }, "dt lower bound"},
      {{"--seed", "18446744073709551615"}, [](const Options& o) { return o.seed == 18446744073709551615ull; },
       "largest seed"},
      {{"--seed=0"}, [](const Options& o) { return o.seed == 0u; }, "seed zero"},
      {{"--prefs", "saves/u.sqlite3"}, [](const Options& o) { return o.prefsPath == "saves/u.sqlite3"; }, "prefs"},
      {{"--content", "/tmp/c", "--trace", "-"},
       [](const Options& o) { return o.contentDir == "/tmp/c" && o.TraceToStdout(); }, "content, trace to stdout"},
      {{"--trace", "run.jsonl"}, [](const Options& o) { return o.tracePath == "run.jsonl" && !o.TraceToStdout(); },
       "trace to a file"},
      {{"--profile=frames.tsv"}, [](const Options& o) { return o.profilePath == "frames.tsv"; }, "profile"},
      {{"--quality", "auto"}, [](const Options& o) { return o.quality == "auto"; }, "quality"},
      {{"--headless", "--screenshot-at", "30,10,30,20", "--out", "shots", "--frames", "30"},
       [](const Options& o) {
         // 30,10,30,20 comes out as 10, 20, 30. The row's `--frames 30` also shows that a
         // screenshot on the last frame is allowed; 50 with only 40 frames is refused in the other
         // table.
         return o.screenshotFrames == std::vector<std::uint64_t>{10, 20, 30} && o.outDir == "shots";
       },
       "screenshots sorted, repeats dropped"},
      {{"--replay", "a.timeline", "--seed", "3"}, [](const Options& o) { return o.replayPath == "a.timeline"; },
       "replay"},
      {{"--bot", "--record", "bot.timeline", "--stages", "5"},
       [](const Options& o) { return o.bot && o.recordPath == "bot.timeline" && o.stages == 5; },
       "recording the bot"},
      {{"--demo-scene", "--headless"}, [](const Options& o) { return o.demoScene && o.headless; }, "demo"},
      {{"--resource-load"}, [](const Options& o) { return o.resourceLoad; }, "editor command"},
      {{"--prefs=--odd-name"}, [](const Options& o) { return o.prefsPath == "--odd-name"; },
       "a value that looks like a flag, given with ="},
      {{"--frames", "3", "--bogus", "--help"}, [](const Options& o) { return o.help; }, "help wins"},
  };
  for (const GoodLine& line : lines) {
    const auto r = ParseOptions(line.args);
    EXPECT_EQ(r.error, "") << line.what;
    // A refused line has already failed above, so its predicate is not run on options that mean
    // nothing.
    if (r.error.empty()) {
      EXPECT_TRUE(line.check(r.options)) << line.what;
    }
  }
}

TEST(Options, BadCommandLinesGetOneLineNamingTheFlag) {
  // Some rows fix which of several possible complaints is given. `0x100` is read as width 0 and
  // height 100, not as a hexadecimal number, so the message is about the range and not the WxH
  // shape. `--prefs --headless` must suggest the `=` form, which the good table shows taking a
  // value that begins with dashes. For two flags that clash, the row also pins which one is named
  // first. Paths are compared by the file they lead to: `run/x` and `run/../run/x` count as the
  // same.
  const BadLine lines[] = {
      {{"--fly"}, "unearth: unknown flag '--fly'", "--help"},
      {{"headless"}, "unearth: unexpected argument 'headless'", ""},
      {{"-x"}, "unearth: unexpected argument '-x'", ""},
      {{"--frames"}, "unearth: --frames:", "got nothing"},
      {{"--frames", "0"}, "unearth: --frames:", "1 or more"},
      {{"--frames", "-5"}, "unearth: --frames:", "got '-5'"},
      {{"--frames", "12abc"}, "unearth: --frames:", "got '12abc'"},
      {{"--frames", "99999999999999999999999"}, "unearth: --frames:", ""},
      {{"--frames", "10", "--frames", "20"}, "unearth: --frames:", "given twice"},
      {{"--headless=yes"}, "unearth: --headless:", "takes no value"},
      {{"--size", "720"}, "unearth: --size:", "WxH"},
      {{"--size", "0x100"}, "unearth: --size:", "from 1 to"},
      {{"--size", "100000x100"}, "unearth: --size:", "from 1 to"},
      {{"--size", " 7x7"}, "unearth: --size:", "WxH"},
      {{"--fixed-dt", "0"}, "unearth: --fixed-dt:", "0.001 <= T <= 1"},
      {{"--fixed-dt", "2"}, "unearth: --fixed-dt:", "0.001 <= T <= 1"},
      // so small a frame time that scene time never reaches the run's timed rules
      {{"--fixed-dt", "1e-30"}, "unearth: --fixed-dt:", "0.001 <= T <= 1"},
      {{"--fixed-dt", "0.000999"}, "unearth: --fixed-dt:", "got '0.000999'"},
      {{"--fixed-dt", "nan"}, "unearth: --fixed-dt:", ""},
      {{"--fixed-dt", "0,016"}, "unearth: --fixed-dt:", "got '0,016'"},
      {{"--seed", "-1"}, "unearth: --seed:", "whole number"},
      {{"--seed", "18446744073709551616"}, "unearth: --seed:", "whole number"},
      {{"--stages", "0"}, "unearth: --stages:", "from 1 to"},
      {{"--stages", "1000001"}, "unearth: --stages:", "from 1 to"},
      {{"--screenshot-at", "1,,2", "--out", "d"}, "unearth: --screenshot-at:", "separated by commas"},
      {{"--screenshot-at", "0", "--out", "d"}, "unearth: --screenshot-at:", "1 or more"},
      {{"--prefs", ""}, "unearth: --prefs:", "expected a path"},
      {{"--prefs", "--headless"}, "unearth: --prefs:", "--prefs=--headless"},
      {{"--seed", "1\n2"}, "unearth: --seed:", "got '1\\x0A2'"},
      // Combinations that make no sense.
      {{"--no-render"}, "unearth: --no-render:", "needs --headless"},
      {{"--headless", "--screenshot-at", "5"}, "unearth: --screenshot-at:", "needs --out"},
      {{"--headless", "--no-render", "--screenshot-at", "5", "--out", "d"}, "unearth: --screenshot-at:",
       "--no-render"},
      {{"--screenshot-at", "50", "--out", "d", "--frames", "40"}, "unearth: --screenshot-at:", "after the last frame"},
      {{"--out", "d"}, "unearth: --out:", "needs --screenshot-at"},
      {{"--prefs", "a", "--prefs-memory"}, "unearth: --prefs:", "--prefs-memory"},
      {{"--record", "a", "--replay", "b"}, "unearth: --record:", "--replay"},
      {{"--bot", "--replay", "b"}, "unearth: --replay:", "--bot"},
      {{"--stages", "3"}, "unearth: --stages:", "needs --bot"},
      {{"--demo-scene", "--bot"}, "unearth: --demo-scene:", "--bot"},
      {{"--demo-scene", "--record", "r"}, "unearth: --demo-scene:", "--record"},
      {{"--prefs", "run/x", "--trace", "run/../run/x"}, "unearth: --trace:", "same file as --prefs"},
      {{"--trace", "./t.timeline", "--replay", "t.timeline"}, "unearth: --replay:", "same file as --trace"},
      {{"--trace", "run.out", "--profile", "./run.out"}, "unearth: --profile:", "same file as --trace"},
      {{"--profile", ""}, "unearth: --profile:", "expected a path"},
      {{"--quality", "ultra"}, "unearth: --quality:", "expected low, medium, high or auto"},
      {{"--headless", "--no-render", "--quality", "low"}, "unearth: --quality:", "--no-render"},
  };
  for (const BadLine& line : lines) {
    std::string shown;
    // Brackets keep empty arguments and stray spaces visible in a failure, as in ` [--size] [
    // 7x7]`.
    for (const std::string& a : line.args) shown += " [" + a + "]";
    const auto r = ParseOptions(line.args);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(r.error.rfind(line.start, 0), 0u) << shown << " -> " << r.error;
    EXPECT_NE(r.error.find(line.reason), std::string::npos) << shown << " -> " << r.error;
    // The parser's message has no line break of its own, even when the bad value contains one:
    // `1\n2` is shown with `\x0A` in its place.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << shown << " -> " << r.error;
  }
}

// The count of 4 includes the program name. Were it not skipped, "unearth" would be refused as an
// unexpected argument, just as the bare word "headless" is.
TEST(Options, ArgvSkipsTheProgramName) {
  const char* argv[] = {"unearth", "--headless", "--frames", "2"};
  const auto r = ParseOptions(4, argv);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 2u);
}

// Looks for each known flag in the help, then feeds the flags found in the help back to the
// parser, so a flag listed there but not parsed fails too.
TEST(Options, HelpListsEveryFlag) {
  const std::string help = unearth::HelpText();
  for (const char* flag : {"--headless", "--no-render", "--size WxH", "--frames N", "--fixed-dt T", "--seed S",
                           "--prefs PATH", "--prefs-memory", "--content DIR", "--trace FILE", "--profile FILE", "--quality LEVEL", "--record FILE",
                           "--replay FILE", "--screenshot-at", "--out DIR", "--bot", "--stages N", "--demo-scene",
                           "--resource-load", "--help"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
  // Every line the help lists is a flag the parser takes.
  std::size_t pos = 0;
  while ((pos = help.find("\n  --", pos)) != std::string::npos) {
    // Skips the newline and two spaces, so `start` is at the first dash; a line beginning `
    // --size WxH` yields `--size`.
    const std::size_t start = pos + 3;
    const std::size_t end = help.find_first_of(" \n", start);
    const std::string flag = help.substr(start, end - start);
    const auto r = ParseOptions(std::vector<std::string>{flag});
    // The flag is passed without its value, so complaints about a missing value or a missing
    // companion flag are fine here; only "unknown flag" counts as a failure.
    EXPECT_EQ(r.error.find("unknown flag"), std::string::npos) << flag << ": " << r.error;
    // Resumes at the character that ended the flag, not after it: when that is a newline, the next
    // search needs it to match the following line.
    pos = end;
  }
}

// The built program itself: a wrong line exits 2 with one line on stderr, --help exits 0.
TEST(Options, ProgramExitsTwoOnAWrongLine) {
  const std::string program = std::string(UNEARTH_BINARY_DIR) + "/unearth";
  ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not built";
  const std::string out = std::string(UNEARTH_BINARY_DIR) + "/options-test.out";
  const std::string err = std::string(UNEARTH_BINARY_DIR) + "/options-test.err";
  auto run = [&](const std::string& args) {
    // The program and file paths are quoted against spaces, but `args` is left bare so that the
    // shell splits it into separate arguments. Each run truncates both files, so a later read sees
    // that run's output alone.
    const int status = std::system(("'" + program + "' " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    // -1 stands for anything but a normal exit and can equal neither of the expected codes, 0 and
    // 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const char* args : {"--fly", "--frames 0", "--no-render", "--size 1x", "--record a --replay b"}) {
    EXPECT_EQ(run(args), 2) << args;
    const std::string message = read(err);
    EXPECT_EQ(message.rfind("unearth: ", 0), 0u) << args << ": " << message;
    // The first newline must be the last character, which means exactly one line, properly ended.
    // An empty message would slip through, because npos equals 0 - 1 in size_t; the prefix check
    // above is what catches it.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << args << ": " << message;
    EXPECT_EQ(read(out), "") << args;
  }
  EXPECT_EQ(run("--help"), 0);
  // The help goes to standard output, byte for byte the text the function returns, while
  // complaints leave that stream empty.
  EXPECT_EQ(read(out), unearth::HelpText());
  std::remove(out.c_str());
  std::remove(err.c_str());
}
