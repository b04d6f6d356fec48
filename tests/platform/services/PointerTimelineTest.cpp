/*
 * Checks a text recording of pointer input that can be replayed frame by frame. Samples are
 * appended in frame order, and those that change nothing are dropped; the result goes to text or a
 * file and is parsed back, and SampleAt fills the gaps with the last sample kept. Feeding those
 * samples to an Input must give the same state and press and release edges as the live run. The
 * rest covers how malformed text, unsuitable files and failed writes are reported, and that a
 * failed write leaves the earlier recording in place.
 */
#include "platform/input/PointerTimeline.h"

#include <SDL.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/input/SdlPointer.h"
#include "platform/services/TempDir.h"

using platform::Input;
using platform::PointerSample;
using platform::PointerTimeline;
using platform::TimelineError;
using platform::Vec2;
using services_test::WriteBytes;

namespace {

// Takes its arguments in the order of a line in the file, x, y, held, although the sample itself
// stores held first.
PointerSample At(float x, float y, bool held) { return PointerSample{held, Vec2(x, y)}; }

// Returns the parse error's message, or an empty string if the text was accepted. Other exception
// types are not caught, so they fail the calling test.
std::string ErrorOf(const std::string& text, const std::string& name = "drag.timeline") {
  try {
    PointerTimeline::Parse(text, name);
  } catch (const TimelineError& e) {
    return e.what();
  }
  return "";
}

// A valid version 1 header of three lines, to which tests append frame lines.
const std::string kHeader = "unearth-pointer 1\nseed 7\ndt 0.02\n";

}  // namespace

TEST(PointerTimeline, ParsesTheDocumentedExample) {
  // Mixes what hand editing can leave behind: a byte order mark, comments on their own line and
  // after a sample, a blank line, a tab between fields and a Windows line ending. None of these
  // may count as an entry.
  const PointerTimeline t = PointerTimeline::Parse(
      "\xEF\xBB\xBF# a drag, saved by an editor that adds a BOM\n"
      "unearth-pointer 1\n"
      "seed 42\n"
      "dt 0.016666668\n"
      "\n"
      "1 360 640 0\n"
      "30\t360 640 1   # press\n"
      "31 372.5 -610 1\r\n",
      "example");
  EXPECT_EQ(t.Seed(), 42u);
  EXPECT_FLOAT_EQ(t.FrameTime(), 1.0f / 60.0f);
  ASSERT_EQ(t.Entries().size(), 3u);
  // Entries are sparse: index 2 holds frame 31, so an index is not a frame number.
  EXPECT_EQ(t.Entries()[2].frame, 31u);
  EXPECT_EQ(t.Entries()[2].sample, At(372.5f, -610.0f, true));
}

TEST(PointerTimeline, RecordedInputRoundTripsThroughTheFile) {
  // Record a scripted drag frame by frame, write it, load it, replay it: the same state each frame.
  PointerTimeline recorded(123456789012345ull, 1.0f / 60.0f);
  std::vector<PointerSample> live;
  for (int f = 1; f <= 120; ++f) {
    // While held, x moves every frame; otherwise just y moves, one step each tenth frame, because
    // f / 10 is integer division. Counting the first, 76 of the 120 samples differ from the one
    // before: frames 1 and 10, 20 to 89, then 90, 100, 110 and 120.
    const bool held = f >= 20 && f < 90;
    const float x = held ? 100.0f + 0.37f * static_cast<float>(f) : 100.0f;
    live.push_back(At(x, 1279.5f - static_cast<float>(f / 10), held));
    recorded.Append(static_cast<std::uint64_t>(f), live.back());
  }
  EXPECT_LT(recorded.Entries().size(), live.size());  // unchanged frames write no line

  services_test::TempDir dir;
  const std::string path = dir.File("run.timeline");
  recorded.Write(path);
  const PointerTimeline loaded = PointerTimeline::Load(path);
  EXPECT_EQ(loaded.Seed(), recorded.Seed());
  // Exact comparison on purpose: the text must carry enough digits to restore the same float.
  EXPECT_EQ(loaded.FrameTime(), recorded.FrameTime());
  EXPECT_EQ(loaded.Entries(), recorded.Entries());
  EXPECT_EQ(loaded.ToText(), recorded.ToText());

  // Both inputs start equal and are stepped together, since press and release edges depend on the
  // previous frame as well as the current sample.
  Input fromLive, fromFile;
  for (int f = 1; f <= 120; ++f) {
    // Frames count from 1 and the vector from 0, hence the shift.
    fromLive.BeginFrame(live[static_cast<std::size_t>(f - 1)]);
    fromFile.BeginFrame(loaded.SampleAt(static_cast<std::uint64_t>(f)));
    ASSERT_EQ(fromFile.Sample(), fromLive.Sample()) << "frame " << f;
    ASSERT_EQ(fromFile.PointerDown(), fromLive.PointerDown()) << "frame " << f;
    ASSERT_EQ(fromFile.PointerUp(), fromLive.PointerUp()) << "frame " << f;
  }
  EXPECT_EQ(loaded.SampleAt(5000), live.back());  // the last sample holds after the end
  // Also shows that writing left no temporary file beside the result.
  EXPECT_EQ(dir.Listing(), (std::set<std::string>{"run.timeline"}));
}

// A window's frames each take their own time; the file keeps every one that differs from
// the header's, with the recording's length, and reads back the same to the bit.
TEST(PointerTimeline, OwnFrameTimesAndTheLengthRoundTrip) {
  PointerTimeline recorded(9, 1.0f / 60.0f);
  std::vector<float> times;
  for (int f = 1; f <= 50; ++f) {
    // Every seventh frame takes exactly the header's time, so both kinds occur. The others vary
    // from 0.01 to 0.041; frame 5, for example, gets 0.01 + 0.0031 * 5 = 0.0255.
    times.push_back(f % 7 == 0 ? 1.0f / 60.0f : 0.01f + 0.0031f * static_cast<float>(f % 11));
    recorded.Append(static_cast<std::uint64_t>(f), At(10.0f, f < 30 ? 20.0f : 25.0f, f >= 10 && f < 30), times.back());
  }
  // Longer than the 50 appended frames, so the length cannot be inferred from the last line and
  // has to be stored.
  recorded.SetLength(64);
  EXPECT_TRUE(recorded.HasOwnFrameTimes());
  const std::string text = recorded.ToText();
  // rfind with position 0 matches at the start or not at all, so the version must be the first
  // thing written.
  EXPECT_EQ(text.rfind("unearth-pointer 2\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nframes 64\n"), std::string::npos) << text;
  const PointerTimeline loaded = PointerTimeline::Parse(text, "run");
  EXPECT_EQ(loaded.Entries(), recorded.Entries());
  EXPECT_EQ(loaded.LastFrame(), 64u);
  // Looks at all 50 frames, including those whose pointer sample did not change: a new frame time
  // must be kept even then.
  for (int f = 1; f <= 50; ++f) EXPECT_EQ(loaded.FrameTimeAt(static_cast<std::uint64_t>(f)), times[static_cast<std::size_t>(f - 1)]) << f;
  EXPECT_EQ(loaded.FrameTimeAt(60), 1.0f / 60.0f) << "past the lines, the header's";
  // Frame 50 is already recorded, so a length of 40 would cut off existing frames.
  EXPECT_THROW(recorded.SetLength(40), std::invalid_argument);
}

// Files of the first version still play: no own frame times, and they end with their last line.
TEST(PointerTimeline, VersionOneFilesStillRead) {
  const PointerTimeline t = PointerTimeline::Parse(kHeader + "10 5 6 1\n40 5 6 0\n", "old");
  EXPECT_FALSE(t.HasOwnFrameTimes());
  // Frame 12 lies between two lines and falls back to the header's dt.
  EXPECT_EQ(t.FrameTimeAt(12), 0.02f);
  EXPECT_EQ(t.LastFrame(), 40u);
}

TEST(PointerTimeline, BeforeTheFirstLineThePointerIsUpAtTheOrigin) {
  const PointerTimeline t = PointerTimeline::Parse(kHeader + "10 5 6 1\n", "t");
  // A default sample stands for the frames before the first entry; the entry at 10 must not leak
  // backwards to 9.
  EXPECT_EQ(t.SampleAt(1), PointerSample{});
  EXPECT_EQ(t.SampleAt(9), PointerSample{});
  EXPECT_EQ(t.SampleAt(10), At(5, 6, true));
}

// Append returns whether the sample was kept. Frame 4 repeats frame 3 and returns false, yet it
// still moves the last seen frame forward, so the order is checked against what was offered and
// not just against what was stored.
TEST(PointerTimeline, AppendRefusesFramesOutOfOrder) {
  PointerTimeline t(1, 0.01f);
  EXPECT_TRUE(t.Append(3, At(1, 2, true)));
  EXPECT_FALSE(t.Append(4, At(1, 2, true)));
  EXPECT_THROW(t.Append(4, At(3, 3, true)), std::invalid_argument);  // 4 was seen, even if not kept
  EXPECT_THROW(t.Append(2, At(3, 3, true)), std::invalid_argument);
  EXPECT_TRUE(t.Append(5, At(3, 3, false)));
}

struct BadTimeline {
  const char* text;
  // The line is left out when the text holds no content to point at, as with an empty file.
  const char* where;   // "name:line"
  const char* reason;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter. Going
// through std::string prints the text quoted and escaped on one line; a bare pointer would also
// print its address, which can change between runs.
void PrintTo(const BadTimeline& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.text)); }

// Adds no setup; it exists to carry the parameter type.
class PointerTimelineErrors : public testing::TestWithParam<BadTimeline> {};

TEST_P(PointerTimelineErrors, NameTheFileAndLine) {
  const std::string message = ErrorOf(GetParam().text);
  ASSERT_FALSE(message.empty()) << "parsed without complaint";
  EXPECT_EQ(message.rfind(std::string(GetParam().where) + ": ", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PointerTimelineErrors,
    testing::Values(
        BadTimeline{"", "drag.timeline", "empty"},
        BadTimeline{"\n# only a comment\n", "drag.timeline", "empty"},
        BadTimeline{"unearth-mouse 1\n", "drag.timeline:1", "not a pointer timeline"},
        BadTimeline{"\nunearth-pointer 3\nseed 1\ndt 0.1\n", "drag.timeline:2", "format version 3"},
        BadTimeline{"unearth-pointer one\n", "drag.timeline:1", "VERSION"},
        BadTimeline{"unearth-pointer 1\ndt 0.1\n1 0 0 1\n", "drag.timeline:3", "'seed'"},
        BadTimeline{"unearth-pointer 1\nseed 1\n", "drag.timeline:2", "missing the header field 'dt'"},
        BadTimeline{"unearth-pointer 1\nseed -1\ndt 0.1\n", "drag.timeline:2", "seed must be a whole number"},
        BadTimeline{"unearth-pointer 1\nseed 1\nseed 2\n", "drag.timeline:3", "given twice"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0\n", "drag.timeline:3", "dt must be"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 1,5\n", "drag.timeline:3", "dt must be"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 0 0 1\ndt 0.2\n", "drag.timeline:5", "before the first frame"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 2 3\n", "drag.timeline:4", "3 fields"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 2 3 1 9\n", "drag.timeline:4", "5 fields"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n0 2 3 1\n", "drag.timeline:4", "counted from 1"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n-4 2 3 1\n", "drag.timeline:4", "frame must be"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n5 2 3 1\n\n5 2 3 0\n", "drag.timeline:6", "strictly increase"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n5 2 3 1\n4 2 3 0\n", "drag.timeline:5", "strictly increase"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 nan 3 1\n", "drag.timeline:4", "x must be"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 2 1e99 1\n", "drag.timeline:4", "y must be"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 2 3 yes\n", "drag.timeline:4", "held must be 0 or 1"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\npress 2 3 1\n", "drag.timeline:4", "unknown line"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\n1 2 3 1\n2 2 3 1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
                    "drag.timeline:5", "5 fields"},
        // Version 2: a frame's own time and the recording's length.
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\n1 2 3 1 0\n", "drag.timeline:4", "frame's dt must be"},
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\n1 2 3 1 fast\n", "drag.timeline:4", "frame's dt must be"},
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\n1 2 3 1 0.1 7\n", "drag.timeline:4", "6 fields"},
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\nframes 0\n", "drag.timeline:4", "frames must be"},
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\nframes 5\n6 2 3 1\n", "drag.timeline:5", "after the last frame"},
        BadTimeline{"unearth-pointer 2\nseed 1\ndt 0.1\n1 2 3 1\nframes 5\n", "drag.timeline:5", "before the first frame"},
        BadTimeline{"unearth-pointer 1\nseed 1\ndt 0.1\nframes 5\n", "drag.timeline:4", "unknown line"}));

TEST(PointerTimeline, MissingFileNamesThePath) {
  services_test::TempDir dir;
  const std::string path = dir.File("absent.timeline");
  try {
    PointerTimeline::Load(path);
    // Needed because a load that does not throw would otherwise pass without checking anything.
    FAIL() << "loaded a missing file";
  } catch (const TimelineError& e) {
    // There is no line to name here, so the message starts with the path alone.
    EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
  }
}

// What is not a timeline file of a sane size is refused, naming the file and why, before
// anything is read: a device that never ends, a folder, a pipe, a file past the cap.
TEST(PointerTimeline, LoadRefusesWhatIsNotASaneFile) {
  services_test::TempDir dir;
  const std::string folder = dir.File("a-folder");
  std::filesystem::create_directory(folder);
  const std::string fifo = dir.File("a-pipe");
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
  // test; the kind of file has to be checked before that.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir.File("huge.timeline");
  WriteBytes(huge, kHeader);
  // One byte over the limit, the smallest size that must be refused.
  std::filesystem::resize_file(huge, PointerTimeline::kMaxFileBytes + 1);  // sparse: costs no disk
  struct Case {
    std::string path, reason;
  };
  for (const Case& c : {Case{"/dev/zero", "is not a regular file"}, Case{folder, "is a folder"},
                        Case{fifo, "is not a regular file"}, Case{huge, "is larger than a pointer timeline may be"}}) {
    try {
      PointerTimeline::Load(c.path);
      // Unlike FAIL, this does not leave the test, so the remaining paths are still tried.
      ADD_FAILURE() << "loaded " << c.path;
    } catch (const TimelineError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(c.path + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
  // A big file under the cap still loads (the header, a line, then blank lines).
  std::filesystem::resize_file(huge, 0);
  std::string padded = kHeader + "1 2 3 1\n";
  // Pads to 1 MiB, 2^20 bytes, with newlines. These are blank lines to the parser, so the single
  // entry must remain the only one.
  padded.resize(1 << 20, '\n');
  WriteBytes(huge, padded);
  EXPECT_EQ(PointerTimeline::Load(huge).Entries().size(), 1u);
}

TEST(PointerTimeline, FailedWriteKeepsTheOldFile) {
  services_test::TempDir dir;
  const std::string path = dir.File("run.timeline");
  PointerTimeline first(1, 0.5f);
  first.Append(1, At(1, 1, true));
  first.Write(path);
  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directory(path + ".new");
  // Has no entries while the first has one, so the comparison below would notice if the old file
  // had been replaced or emptied.
  PointerTimeline second(2, 0.5f);
  EXPECT_THROW(second.Write(path), TimelineError);
  EXPECT_EQ(PointerTimeline::Load(path).Entries(), first.Entries());
}

TEST(PointerTimeline, LiveSdlInputRecordedAndReplayedGivesTheSameStates) {
  // Mouse events through the live pointer, recorded as the frame loop does, replayed from the file.
  auto button = [](bool down, int x, int y) {
    // Zeroed so that the fields not set below have a known value.
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  };
  auto motion = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  };
  // One list of events per frame; an empty list is a frame in which nothing happened. Index f is
  // recorded as frame f + 1.
  std::vector<std::vector<SDL_Event>> eventsPerFrame(40);
  eventsPerFrame[2] = {motion(100, 100), button(true, 100, 100)};
  for (int f = 3; f < 15; ++f) eventsPerFrame[static_cast<std::size_t>(f)] = {motion(100 + 7 * f, 100 - 3 * f)};
  eventsPerFrame[15] = {button(false, 190, 60)};
  // Press and release arrive in one batch, so reading just the final button state would miss the
  // tap. It has to appear as a press in the live states and survive recording.
  eventsPerFrame[20] = {button(true, 30, 500), button(false, 30, 500)};  // a tap between two frames
  eventsPerFrame[30] = {motion(359, 639)};

  platform::SdlPointer pointer;
  Input live;
  PointerTimeline recording(99, 1.0f / 60.0f);
  std::vector<PointerSample> liveStates;
  std::vector<std::pair<bool, bool>> liveEdges;
  for (std::size_t f = 0; f < eventsPerFrame.size(); ++f) {
    // All events of a frame go in before BeginFrame turns them into one sample, and recording
    // comes after that, so the file holds what the game saw and not the raw events.
    for (const SDL_Event& e : eventsPerFrame[f]) pointer.HandleEvent(e);
    pointer.BeginFrame(live, {360, 640}, {720, 1280});
    recording.Append(f + 1, live.Sample());
    liveStates.push_back(live.Sample());
    // Edges are kept here for comparison because the recording stores samples alone; the replay
    // has to derive them again.
    liveEdges.emplace_back(live.PointerDown(), live.PointerUp());
  }

  const PointerTimeline replay = PointerTimeline::Parse(recording.ToText(), "recorded");
  Input replayed;
  int downs = 0;
  for (std::size_t f = 0; f < eventsPerFrame.size(); ++f) {
    // Asks for every frame, including those the recording dropped, so the held samples are tested
    // along with the stored ones.
    replayed.BeginFrame(replay.SampleAt(f + 1));
    ASSERT_EQ(replayed.Sample(), liveStates[f]) << "frame " << f + 1;
    ASSERT_EQ(std::make_pair(replayed.PointerDown(), replayed.PointerUp()), liveEdges[f]) << "frame " << f + 1;
    downs += replayed.PointerDown() ? 1 : 0;
  }
  // Guards against agreement on nothing: had both runs missed the presses, the comparisons above
  // would still hold.
  EXPECT_EQ(downs, 2);  // the drag and the tap
}
