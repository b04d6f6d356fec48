/*
 * Reads, writes and queries a recording of pointer input, held as a list of entries sorted by
 * frame. Load checks the file and hands its text to Parse, which builds the list line by line;
 * ToText turns the list back into text and Write puts that on disk. Parse and Append both refuse a
 * frame that does not come after the last entry, and the binary searches in SampleAt and
 * FrameTimeAt depend on that order. Bad files and text raise TimelineError, wrong arguments to
 * Append and SetLength raise std::invalid_argument.
 */
#include "platform/input/PointerTimeline.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>

#include "platform/Decimal.h"

namespace platform {

namespace {

bool ParseUnsigned(const std::string& s, std::uint64_t& out) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // The whole string has to be digits: "12x" stops before the end and a value above 2^64 - 1 sets
  // ec, so both fail. `out` may already hold 12 in the first case, so use it only on true.
  return ec == std::errc() && ptr == end;
}

// The shortest plain decimal that reads back as the same float.
std::string FormatFloat(float v) {
  // Tries ever more decimals until the text reads back equal: 360 passes with none, 372.5 needs
  // one. The classic locale keeps the decimal point a '.' whatever the user's locale is.
  for (int digits = 0; digits <= 12; ++digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(digits);
    out << v;
    float back = 0;
    if (ParseFloat(out.str(), back) && back == v) return out.str();
  }
  // Reached when twelve decimals are not enough, as for 1.2345678e-8. max_digits10 significant
  // digits tell any two floats apart.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(std::numeric_limits<float>::max_digits10);
  out << v;
  return out.str();
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave `start` at the end of the line, and this test keeps them from adding
    // an empty token.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Quoted for a message, cut short so one bad line cannot flood it.
std::string Quote(const std::string& s) {
  constexpr std::size_t kMax = 60;
  return "'" + (s.size() > kMax ? s.substr(0, kMax) + "..." : s) + "'";
}

}  // namespace

PointerTimeline PointerTimeline::Parse(const std::string& text, const std::string& name) {
  PointerTimeline timeline;
  // A frame line takes 8 bytes at least ("1 0 0 0\n"): reserved once for that many, the
  // entries never take more than three times the text.
  timeline.entries_.reserve(text.size() / 8 + 1);
  bool haveMagic = false, haveSeed = false, haveDt = false, haveLength = false;
  std::uint64_t version = 0;
  std::size_t lineNo = 0;
  // Builds the error but leaves the throw to the caller. lineNo is captured by reference, so the
  // message names the line being read at that moment.
  auto fail = [&](const std::string& reason) -> TimelineError {
    return TimelineError(name + ":" + std::to_string(lineNo) + ": " + reason);
  };

  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // editors may add a BOM
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline still counts; pos then becomes size + 1 and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t hash = line.find('#');
    // Comments go before the line is split, so "30 360 640 1 # tap" still has four fields.
    if (hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> t = Tokens(line);
    if (t.empty()) continue;

    // The first line with any content has to be the magic line; comments and blank lines may stand
    // above it. The version read here decides below whether 'frames' and a fifth field are
    // accepted.
    if (!haveMagic) {
      if (t[0] != kMagic) {
        throw fail("not a pointer timeline (expected " + Quote(std::string(kMagic) + " " + std::to_string(kFormatVersion)) +
                   " as the first line)");
      }
      if (t.size() != 2 || !ParseUnsigned(t[1], version)) {
        throw fail("expected " + Quote(std::string(kMagic) + " VERSION") + ", got " + Quote(line));
      }
      if (version < kOldestFormatVersion || version > kFormatVersion) {
        throw fail("format version " + t[1] + " is not one this build reads (" + std::to_string(kOldestFormatVersion) +
                   " to " + std::to_string(kFormatVersion) + ")");
      }
      haveMagic = true;
      continue;
    }

    if (t[0] == "seed" || t[0] == "dt") {
      const bool isSeed = t[0] == "seed";
      if (!timeline.entries_.empty()) throw fail(Quote(t[0]) + " must come before the first frame line");
      if (isSeed ? haveSeed : haveDt) throw fail(Quote(t[0]) + " given twice");
      if (t.size() != 2) throw fail("expected " + Quote(t[0] + (isSeed ? " S" : " T")) + ", got " + Quote(line));
      if (isSeed) {
        if (!ParseUnsigned(t[1], timeline.seed_)) throw fail("seed must be a whole number, got " + Quote(t[1]));
        haveSeed = true;
      } else {
        // Written as !(dt > 0) rather than dt <= 0 so that NaN is refused too.
        if (!ParseFloat(t[1], timeline.dt_) || !(timeline.dt_ > 0.0f)) {
          throw fail("dt must be a frame time in seconds above 0, got " + Quote(t[1]));
        }
        haveDt = true;
      }
      continue;
    }

    // In a version 1 file this word falls through to the test for a number below and is reported
    // as an unknown line.
    if (t[0] == "frames" && version >= 2) {
      if (!timeline.entries_.empty()) throw fail("'frames' must come before the first frame line");
      if (haveLength) throw fail("'frames' given twice");
      // 0 is refused because length_ uses it for "unknown".
      if (t.size() != 2 || !ParseUnsigned(t[1], timeline.length_) || timeline.length_ < 1) {
        throw fail("frames must be a whole number from 1, got " + Quote(line));
      }
      haveLength = true;
      continue;
    }

    const char first = t[0].front();
    // Deliberately loose: "-3" or ".5" passes here and gets the more exact message about frame
    // numbers from the next check.
    const bool numeric = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    if (!numeric) throw fail("unknown line " + Quote(line) + " (expected 'frame x y held')");
    std::uint64_t frame = 0;
    if (!ParseUnsigned(t[0], frame)) throw fail("frame must be a whole number from 1, got " + Quote(t[0]));
    // Checked at each frame line, so no entry is stored before both header fields are known.
    if (!haveSeed) throw fail("the header field 'seed' must come before the first frame line");
    if (!haveDt) throw fail("the header field 'dt' must come before the first frame line");
    if (t.size() != 4 && !(version >= 2 && t.size() == 5)) {
      throw fail(std::string(version >= 2 ? "expected 'frame x y held [dt]', got " : "expected 'frame x y held', got ") +
                 std::to_string(t.size()) + " fields");
    }
    if (frame < 1) throw fail("frames are counted from 1, got 0");
    // LastEntryFrame is 0 while there are no entries, so frame 1 passes as the first. After "30
    // ..." a second 30 or a 29 is refused.
    if (frame <= timeline.LastEntryFrame()) {
      throw fail("frame " + t[0] + " does not come after frame " + std::to_string(timeline.LastEntryFrame()) +
                 " (frames must strictly increase)");
    }
    Entry e;
    e.frame = frame;
    if (!ParseFloat(t[1], e.sample.position.x)) throw fail("x must be a decimal number, got " + Quote(t[1]));
    if (!ParseFloat(t[2], e.sample.position.y)) throw fail("y must be a decimal number, got " + Quote(t[2]));
    if (t[3] != "0" && t[3] != "1") throw fail("held must be 0 or 1, got " + Quote(t[3]));
    e.sample.held = t[3] == "1";
    // An explicit 0 is refused, since a frameTime of 0 in an entry means that the header's dt
    // applies.
    if (t.size() == 5 && (!ParseFloat(t[4], e.frameTime) || !(e.frameTime > 0.0f))) {
      throw fail("the frame's dt must be a frame time in seconds above 0, got " + Quote(t[4]));
    }
    // 'frames' cannot follow a frame line, so the length is already known here if the file gives
    // one. With "frames 900", frame 900 is accepted and 901 refused.
    if (haveLength && frame > timeline.length_) {
      throw fail("frame " + t[0] + " comes after the last frame (frames " + std::to_string(timeline.length_) + ")");
    }
    timeline.entries_.push_back(e);
  }

  if (!haveMagic) {
    throw TimelineError(name + ": empty, expected " + Quote(std::string(kMagic) + " " + std::to_string(kFormatVersion)) +
                        " as the first line");
  }
  // Only a file without frame lines gets this far with a field missing. With both fields present,
  // such a file is a valid, empty timeline.
  if (!haveSeed || !haveDt) {
    throw TimelineError(name + ":" + std::to_string(lineNo) + ": missing the header field " +
                        (haveSeed ? "'dt'" : "'seed'"));
  }
  return timeline;
}

PointerTimeline PointerTimeline::Load(const std::string& path) {
  // Only a regular file of a sane size is read: a device (/dev/zero), a pipe or a folder
  // would otherwise be read until memory runs out, or read as empty.
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file is accepted.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    throw TimelineError(path + ": cannot read (" + (ec ? ec.message() : std::string("No such file or directory")) + ")");
  }
  if (std::filesystem::is_directory(status)) throw TimelineError(path + ": is a folder, expected a pointer timeline file");
  if (!std::filesystem::is_regular_file(status)) {
    throw TimelineError(path + ": is not a regular file (a device, pipe or socket), expected a pointer timeline file");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw TimelineError(path + ": cannot read (" + ec.message() + ")");
  // Refused before the buffer is allocated, as the buffer is sized from this number.
  if (size > kMaxFileBytes) {
    throw TimelineError(path + ": " + std::to_string(size) + " bytes is larger than a pointer timeline may be (" +
                        std::to_string(kMaxFileBytes) + ")");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TimelineError(path + ": cannot read (" + std::strerror(errno) + ")");
  // At most one byte past the cap, so a file that grows while it is read is still bounded.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Asking for one byte more than the size normally hits the end of the file, which sets eof and
  // fail. Only bad() tells a real read error from that.
  if (in.bad()) throw TimelineError(path + ": cannot read (" + std::strerror(errno) + ")");
  // Cut to what was really read: this drops the spare byte, and more if the file shrank meanwhile.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    throw TimelineError(path + ": grew past the largest a pointer timeline may be (" + std::to_string(kMaxFileBytes) +
                        " bytes) while it was read");
  }
  return Parse(text, path);
}

std::string PointerTimeline::ToText() const {
  // Always the current version, so a timeline parsed from version 1 is written as version 2.
  std::string out = std::string(kMagic) + " " + std::to_string(kFormatVersion) + "\n";
  out += "seed " + std::to_string(seed_) + "\n";
  out += "dt " + FormatFloat(dt_) + "\n";
  if (length_ > 0) out += "frames " + std::to_string(length_) + "\n";
  out += "# frame x y held [dt of that frame] (pixels from the bottom left)\n";
  for (const Entry& e : entries_) {
    out += std::to_string(e.frame) + " " + FormatFloat(e.sample.position.x) + " " + FormatFloat(e.sample.position.y) +
           (e.sample.held ? " 1" : " 0");
    if (e.frameTime > 0.0f) out += " " + FormatFloat(e.frameTime);
    out += "\n";
  }
  return out;
}

void PointerTimeline::Write(const std::string& path) const {
  // Written beside the target and renamed over it, so a failed write keeps the old file.
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw TimelineError(path + ": cannot write (" + std::strerror(errno) + ")");
    const std::string text = ToText();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the check, because buffered bytes may only reach the disk now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
      // Saved first, since std::remove may change errno.
      const std::string reason = std::strerror(errno);
      std::remove(temp.c_str());
      throw TimelineError(path + ": cannot write (" + reason + ")");
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    throw TimelineError(path + ": cannot write (" + reason + ")");
  }
}

PointerSample PointerTimeline::SampleAt(std::uint64_t frame) const {
  // Finds the first entry after `frame`; the one before it is in effect. With entries at 1, 30 and
  // 31, frame 29 finds 30 and returns the sample of 1, while frame 500 finds the end and returns
  // that of 31.
  const auto after = std::upper_bound(entries_.begin(), entries_.end(), frame,
                                      [](std::uint64_t f, const Entry& e) { return f < e.frame; });
  if (after == entries_.begin()) return PointerSample{};
  return std::prev(after)->sample;
}

bool PointerTimeline::Append(std::uint64_t frame, const PointerSample& sample, float frameTime) {
  // Both are needed: lastAppended_ remembers frames that were dropped as unchanged, while parsed
  // entries are known only through LastEntryFrame. If 5 was kept and 6 dropped, 6 is still refused
  // a second time.
  const std::uint64_t last = std::max(LastEntryFrame(), lastAppended_);
  if (frame < 1 || frame <= last) {
    throw std::invalid_argument("PointerTimeline::Append: frame " + std::to_string(frame) +
                                " does not come after frame " + std::to_string(last));
  }
  lastAppended_ = frame;
  if (!std::isfinite(sample.position.x) || !std::isfinite(sample.position.y)) {
    throw std::invalid_argument("PointerTimeline::Append: position is not finite");
  }
  // The negated comparison also catches NaN.
  if (!(frameTime >= 0.0f) || !std::isfinite(frameTime)) {
    throw std::invalid_argument("PointerTimeline::Append: frame time is not a time");
  }
  // A frame time of its own is kept only where it differs from the header's.
  const float own = frameTime > 0.0f && frameTime != dt_ ? frameTime : 0.0f;
  // A frame with its own time is kept even if the pointer stood still, or that time would be lost.
  // Frames that match dt_ store no time and follow any later SetFrameTime, so set the header's dt
  // before appending.
  if (own == 0.0f && SampleAt(frame) == sample) return false;
  entries_.push_back(Entry{frame, sample, own});
  return true;
}

float PointerTimeline::FrameTimeAt(std::uint64_t frame) const {
  // Needs an entry at exactly this frame, unlike SampleAt: a time stored for frame 31 does not
  // carry over to 32.
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), frame,
                                   [](const Entry& e, std::uint64_t f) { return e.frame < f; });
  if (at != entries_.end() && at->frame == frame && at->frameTime > 0.0f) return at->frameTime;
  return dt_;
}

bool PointerTimeline::HasOwnFrameTimes() const {
  for (const Entry& e : entries_)
    if (e.frameTime > 0.0f) return true;
  return false;
}

void PointerTimeline::SetLength(std::uint64_t frames) {
  // A length equal to the last entry's frame is fine. 0 passes only without entries and makes the
  // length unknown again.
  if (frames < LastEntryFrame()) {
    throw std::invalid_argument("PointerTimeline::SetLength: " + std::to_string(frames) + " frames end before frame " +
                                std::to_string(LastEntryFrame()));
  }
  length_ = frames;
}

}  // namespace platform
