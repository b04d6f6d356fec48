/*
 * Turns command-line words into one Options record, or into a single error line, without printing
 * or exiting. One table drives name lookup, the rule whether a flag takes a value, and the help
 * text, so these stay in step. ParseOptions walks the words from left to right, finds each flag's
 * row, settles its value and passes both to Apply, which checks and stores it. Parsing stops at
 * the first error. Rules between flags run only after every word has been stored, so the order of
 * flags on the line does not affect them.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <set>
#include <sstream>

namespace unearth {

namespace {

constexpr int kMaxFrameSide = 16384;  // GL_MAX_RENDERBUFFER_SIZE of common drivers
// A thousand frames a second, beyond any screen; below it a run's scene time crawls so
// slowly that its timed rules (the bot's stage budget, the clear show) never come due.
constexpr double kMinFixedDt = 0.001;

// Succeeds only if the whole string is decimal digits that fit in 64 bits. On false, out may still
// have been written ("12x" leaves 12 there), so callers must not use it.
bool ParseUnsigned(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;  // no sign, no space
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // The error code catches overflow, and the pointer test catches trailing text such as the "x" in
  // "12x".
  return ec == std::errc() && ptr == end;
}

// A decimal in the "C" notation whatever the user's locale.
bool ParseDecimal(const std::string& s, double& out) {
  // Skipping of white space is turned off below, so a leading tab fails in the extraction itself.
  // A minus sign does parse here; the caller's range check has to reject it.
  if (s.empty() || s.front() == ' ' || s.front() == '+') return false;
  std::istringstream in(s);
  // Must come before the extraction: a stream starts with the global locale, which could expect
  // "0,5" where this flag wants "0.5".
  in.imbue(std::locale::classic());
  in >> std::noskipws >> out;
  // Peeking for the end makes "0.5s" fail, since the extraction alone would stop happily at the
  // "s".
  return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(out);
}

// The value as the user typed it, control characters escaped so the error stays one line.
std::string Shown(const std::string& value) {
  std::string out;
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test. The
    // cast keeps them out of it, so UTF-8 text is shown as typed.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Got(const std::string& value) { return "got '" + Shown(value) + "'"; }

// Two spellings of one file ("a/../b", "./b") count as the same file.
std::string SameFileKey(const std::string& path) {
  // The error_code overload keeps a failure from throwing; the path as given is then normalised
  // instead. The comparison works on the text of the paths, so files that do not exist yet can be
  // compared. From /home/u, both "a/../b" and "./b" become "/home/u/b".
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// Links a table row to its case in Apply and serves as the key for spotting repeats. A new flag
// needs an entry here, a row in kFlags and a case in Apply.
enum class Id {
  Headless, NoRender, Size, Frames, FixedDt, Seed, Prefs, PrefsMemory, Content, Trace, Profile, Quality, AudioOut, Replay, Record,
  ScreenshotAt, Out, Bot, Stages, DemoScene, ResourceLoad, Help
};

struct Flag {
  Id id;
  const char* name;
  const char* value;  // what the value looks like; null for a switch
  const char* help;
};

// Rows appear in --help in this order.
constexpr Flag kFlags[] = {
    {Id::Headless, "--headless", nullptr, "no window, no display needed; renders offscreen"},
    {Id::NoRender, "--no-render", nullptr, "with --headless: do not render at all"},
    {Id::Size, "--size", "WxH", "frame size in pixels (default 720x1280)"},
    {Id::Frames, "--frames", "N", "stop after N frames"},
    {Id::FixedDt, "--fixed-dt", "T", "fixed frame time of T seconds (0.001 <= T <= 1) instead of the wall clock"},
    {Id::Seed, "--seed", "S", "seed of the random numbers (a whole number), for a repeatable run"},
    {Id::Prefs, "--prefs", "PATH", "the save file (default: unearth.sqlite3 in the per-user data folder)"},
    {Id::PrefsMemory, "--prefs-memory", nullptr, "keep the save in memory; nothing is written to disk"},
    {Id::Content, "--content", "DIR", "load the game content from DIR"},
    {Id::Trace, "--trace", "FILE", "write the event trace (one JSON object a line) to FILE, - for stdout"},
    {Id::Profile, "--profile", "FILE", "write each frame's phase times, bodies awake and cubes drawn to FILE (tab-separated)"},
    {Id::Quality, "--quality", "LEVEL", "low, medium, high or auto (lowers and raises render scale, multisampling and shadows to hold 60 fps); wins over the settings' choice, a window's default; headless draws high without multisampling unless asked"},
    {Id::AudioOut, "--audio-out", "FILE.wav", "write the mixed sound of the run to FILE.wav (16-bit PCM, as long as the run's scene time; no device)"},
    {Id::Replay, "--replay", "FILE", "play the pointer timeline FILE ('unearth-pointer 2', seed, dt, 'frame x y held [dt]' lines); headless, it ends with the timeline's last frame"},
    {Id::Record, "--record", "FILE", "record the pointer input to the timeline FILE (in a window, with the time of every frame)"},
    {Id::ScreenshotAt, "--screenshot-at", "F1,F2,...", "save each listed frame as DIR/frame-NNNNNN.png (needs --out)"},
    {Id::Out, "--out", "DIR", "folder for screenshots"},
    {Id::Bot, "--bot", nullptr, "let the autoplay player play: tap start, dig, solve the boss puzzles; one line per cleared stage"},
    {Id::Stages, "--stages", "N", "with --bot: stop once N stages are cleared (exit 0); a stage not cleared in 120 s of play exits 1"},
    {Id::DemoScene, "--demo-scene", nullptr, "show the renderer's showcase instead of the game"},
    {Id::ResourceLoad, "--resource-load", nullptr, "rebuild the stored stage catalogue from the Stage folder"},
    {Id::Help, "--help", nullptr, "show this text and exit"},
};

// Matches the full name exactly, so "--frame" does not stand for "--frames". Null means the flag
// is unknown.
const Flag* FindFlag(const std::string& name) {
  for (const Flag& f : kFlags) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Applies one flag's value; returns the reason it is wrong, or "" when it is fine.
std::string Apply(Id id, const std::string& value, Options& o) {
  switch (id) {
    // Switches ignore the value: ParseOptions has already refused one written with "=", and passes
    // an empty string.
    case Id::Headless: o.headless = true; return "";
    case Id::NoRender: o.noRender = true; return "";
    case Id::PrefsMemory: o.prefsMemory = true; return "";
    case Id::Bot: o.bot = true; return "";
    case Id::DemoScene: o.demoScene = true; return "";
    case Id::ResourceLoad: o.resourceLoad = true; return "";
    case Id::Help: o.help = true; return "";
    case Id::Size: {
      const std::size_t x = value.find_first_of("xX");
      std::uint64_t w = 0, h = 0;
      // For "720x1280" the split is at index 3, giving "720" and "1280". "720x" leaves an empty
      // height and "1x2x3" leaves "2x3"; ParseUnsigned rejects both.
      if (x == std::string::npos || !ParseUnsigned(value.substr(0, x), w) || !ParseUnsigned(value.substr(x + 1), h)) {
        return "expected WxH, " + Got(value);
      }
      // Checked while still 64 bits wide, so the casts to int below cannot lose anything.
      if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) {
        return "expected a width and height from 1 to " + std::to_string(kMaxFrameSide) + ", " + Got(value);
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      o.sizeAsked = true;
      return "";
    }
    case Id::Frames: {
      std::uint64_t n = 0;
      if (!ParseUnsigned(value, n) || n < 1) return "expected a frame count of 1 or more, " + Got(value);
      o.frames = n;
      return "";
    }
    case Id::FixedDt: {
      double t = 0;
      // Negative numbers and zero, which ParseDecimal lets through, stop here.
      if (!ParseDecimal(value, t) || !(t >= kMinFixedDt) || t > 1.0) {
        return "expected a frame time in seconds (0.001 <= T <= 1), " + Got(value);
      }
      o.fixedDt = static_cast<float>(t);
      return "";
    }
    case Id::Seed: {
      std::uint64_t s = 0;
      // Zero is a valid seed. The upper limit is that of 64 bits, enforced by ParseUnsigned's
      // overflow check.
      if (!ParseUnsigned(value, s)) return "expected a whole number from 0 to 18446744073709551615, " + Got(value);
      o.seed = s;
      return "";
    }
    case Id::Stages: {
      std::uint64_t n = 0;
      if (!ParseUnsigned(value, n) || n < 1 || n > 1000000) {
        return "expected a stage count from 1 to 1000000, " + Got(value);
      }
      o.stages = static_cast<int>(n);
      return "";
    }
    case Id::ScreenshotAt: {
      std::vector<std::uint64_t> frames;
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = value.find(',', start);
        // An empty item fails to parse, so "5,", ",5" and an empty value are all errors, and a
        // list that gets stored has at least one frame.
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::uint64_t f = 0;
        if (!ParseUnsigned(item, f) || f < 1) {
          return "expected frame numbers of 1 or more separated by commas, " + Got(value);
        }
        frames.push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // Sorting comes first because unique drops only neighbouring repeats: "30,5,30" becomes
      // 5,30,30 and then 5,30. CheckCombination relies on the order when it takes the last element
      // as the highest frame.
      std::sort(frames.begin(), frames.end());
      frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
      o.screenshotFrames = std::move(frames);
      return "";
    }
    case Id::Quality:
      // Case matters, and an empty value is refused because an empty quality in Options means the
      // flag was not given.
      if (value != "low" && value != "medium" && value != "high" && value != "auto")
        return "expected low, medium, high or auto, " + Got(value);
      o.quality = value;
      return "";
    case Id::Prefs:
    case Id::Content:
    case Id::Trace:
    case Id::Profile:
    case Id::AudioOut:
    case Id::Replay:
    case Id::Record:
    case Id::Out: {
      // An empty path in Options means the flag was not given, so accepting one would silently
      // drop the request.
      if (value.empty()) return "expected a path, got nothing";
      // The last branch catches whatever is not named before it. A path flag added to the cases
      // above needs its own branch here, or its value would land in outDir.
      std::string* field = id == Id::Prefs     ? &o.prefsPath
                           : id == Id::Content ? &o.contentDir
                           : id == Id::Trace   ? &o.tracePath
                           : id == Id::Profile ? &o.profilePath
                           : id == Id::AudioOut ? &o.audioOutPath
                           : id == Id::Replay  ? &o.replayPath
                           : id == Id::Record  ? &o.recordPath
                                               : &o.outDir;
      *field = value;
      return "";
    }
  }
  // Every Id has a case that returns. One added without a case would end up here and be accepted
  // with no effect.
  return "";
}

std::string Error(const std::string& flag, const std::string& reason) { return "unearth: " + flag + ": " + reason; }

// Flags that parse one by one but make no sense together.
std::string CheckCombination(const Options& o) {
  // The checks run in sequence and the first conflict found is the one reported.
  if (!o.prefsPath.empty() && o.prefsMemory) return Error("--prefs", "cannot be used with --prefs-memory");
  if (o.noRender && !o.headless) return Error("--no-render", "needs --headless (a window always draws)");
  if (o.noRender && !o.quality.empty()) return Error("--quality", "cannot be used with --no-render (nothing is drawn)");
  if (!o.screenshotFrames.empty()) {
    if (o.outDir.empty()) return Error("--screenshot-at", "needs --out DIR");
    if (o.noRender) return Error("--screenshot-at", "cannot be used with --no-render (nothing is drawn)");
    // With frames 5,300 and --frames 200, the last element 300 is past the end and is refused. A
    // screenshot of the final frame itself is allowed.
    if (o.frames && o.screenshotFrames.back() > *o.frames) {
      return Error("--screenshot-at", "frame " + std::to_string(o.screenshotFrames.back()) +
                                          " comes after the last frame (--frames " + std::to_string(*o.frames) + ")");
    }
  }
  if (!o.outDir.empty() && o.screenshotFrames.empty()) return Error("--out", "needs --screenshot-at F1,F2,...");
  if (o.stages && !o.bot) return Error("--stages", "needs --bot (it counts the autoplay player's stages)");
  if (o.bot && !o.replayPath.empty()) return Error("--replay", "cannot be used with --bot (both drive the pointer)");
  if (!o.replayPath.empty() && !o.recordPath.empty()) {
    return Error("--record", "cannot be used with --replay (a replay already has its timeline)");
  }
  // Files the run writes must not be one another, nor the timeline it reads.
  struct NamedPath {
    const char* flag;
    const std::string* path;
  };
  // Order decides the wording: of two clashing flags, the later in this list is blamed and the
  // earlier is named as the one it matches.
  const NamedPath files[] = {{"--prefs", &o.prefsPath}, {"--trace", &o.tracePath}, {"--profile", &o.profilePath},
                             {"--record", &o.recordPath}, {"--audio-out", &o.audioOutPath},
                             {"--replay", &o.replayPath}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    for (std::size_t j = i + 1; j < std::size(files); ++j) {
      const std::string& a = *files[i].path;
      const std::string& b = *files[j].path;
      // Two paths that were not given would otherwise compare as equal.
      if (a.empty() || b.empty() || a == "-" || b == "-") continue;
      if (SameFileKey(a) == SameFileKey(b)) {
        return Error(files[j].flag, std::string("names the same file as ") + files[i].flag + " ('" + Shown(b) + "')");
      }
    }
  }
  if (o.demoScene) {
    // Picks the first conflicting flag in this order, or null when there is none.
    const char* other = o.bot                    ? "--bot"
                        : !o.replayPath.empty()  ? "--replay"
                        : !o.recordPath.empty()  ? "--record"
                        : o.stages               ? "--stages"
                        : o.resourceLoad         ? "--resource-load"
                                                 : nullptr;
    if (other) return Error("--demo-scene", std::string("cannot be used with ") + other + " (the showcase is not the game)");
  }
  return "";
}

}  // namespace

// Callers must test error before using options: after a failure, options still hold the flags
// stored before it.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  // --help wins over everything else on the line, wrong flags included.
  for (const std::string& a : args) {
    // Matches the word anywhere, even where another flag expects its value, as in "--out --help".
    // The returned options hold defaults apart from help.
    if (a == "--help" || a == "-h") {
      result.options.help = true;
      return result;
    }
  }

  // Keyed by Id, so "--frames 5 --frames=6" counts as a repeat whichever spelling is used.
  std::set<Id> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      result.error = "unearth: unexpected argument '" + Shown(arg) + "' (see --help)";
      return result;
    }
    // Only the first "=" splits, so "--out=a=b" gives the value "a=b". With no "=", eq is npos and
    // substr returns the whole word.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const Flag* flag = FindFlag(name);
    if (!flag) {
      result.error = "unearth: unknown flag '" + Shown(name) + "' (see --help)";
      return result;
    }
    if (!seen.insert(flag->id).second) {
      result.error = Error(name, "given twice");
      return result;
    }
    std::string value;
    if (!flag->value) {
      // Tests for the "=" rather than for text after it, so "--bot=" is refused too.
      if (eq != std::string::npos) {
        result.error = Error(name, "takes no value, " + Got(arg.substr(eq + 1)));
        return result;
      }
    } else if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
      // Advancing i consumes the word, so the loop does not read it again as a flag. Only a
      // leading "--" bars a word here: "--trace -" works, and "--seed -5" gets as far as Apply,
      // which rejects it.
      value = args[++i];
    } else if (i + 1 < args.size()) {
      // "--prefs --headless": the next word is a flag, not this flag's value.
      result.error = Error(name, std::string("expected ") + flag->value + ", " + Got(args[i + 1]) +
                                     " (write " + name + "=" + Shown(args[i + 1]) + " if that is meant)");
      return result;
    } else {
      result.error = Error(name, std::string("expected ") + flag->value + ", got nothing");
      return result;
    }
    const std::string reason = Apply(flag->id, value, result.options);
    if (!reason.empty()) {
      result.error = Error(name, reason);
      return result;
    }
  }
  // An empty string from the check is also what marks the whole parse as successful.
  result.error = CheckCombination(result.options);
  return result;
}

ParseResult ParseOptions(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starting at 1 skips the program name, and an argc of 0 gives an empty list.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseOptions(args);
}

std::string HelpText() {
  std::string text =
      "Usage: unearth [flags]\n"
      "Dig the buried object out of each block of soil. Without flags the game opens a window.\n"
      "\n";
  // A first pass finds the widest "name value" pair so the help texts line up. At present that is
  // "--screenshot-at F1,F2,..." with 15 + 1 + 9 = 25 characters.
  std::size_t width = 0;
  for (const Flag& f : kFlags) {
    width = std::max(width, std::string(f.name).size() + (f.value ? 1 + std::string(f.value).size() : 0));
  }
  for (const Flag& f : kFlags) {
    std::string left = std::string("  ") + f.name + (f.value ? std::string(" ") + f.value : std::string());
    // The 4 covers the two leading spaces plus a gap of at least two, so the help text starts
    // after 29 characters and resize only pads, never cuts.
    left.resize(width + 4, ' ');
    text += left + f.help + "\n";
  }
  text += "\nA wrong flag or value stops with a one-line message and exit code 2.\n";
  return text;
}

}  // namespace unearth
