// The mixer on its own: voices, gains, pan, pitch, the voice cap, master gain, mute and
// the music channel, all rendered on the calling thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"

using platform::audio::Mixer;
using platform::audio::SoundBuffer;
using platform::audio::VoiceParams;

namespace {

SoundBuffer Constant(float value, std::size_t frames, int channels = 1) {
  SoundBuffer b;
  b.channels = channels;
  b.samples.assign(frames * static_cast<std::size_t>(channels), value);
  return b;
}

std::vector<float> Render(Mixer& m, int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames), 99.0f);
  m.Render(out.data(), frames);
  return out;
}

VoiceParams Gain(float g, float pan = 0.0f, float pitch = 1.0f) {
  VoiceParams p;
  p.gain = g;
  p.pan = pan;
  p.pitch = pitch;
  return p;
}

}  // namespace

TEST(Mixer, SilentWithNothingPlaying) {
  Mixer m(8);
  for (float x : Render(m, 64)) EXPECT_EQ(x, 0.0f);
}

TEST(Mixer, GainAndPanSetEachChannel) {
  const SoundBuffer one = Constant(0.5f, 1000);
  struct Case {
    float gain, pan, left, right;
  } cases[] = {
      {1.0f, 0.0f, 0.5f, 0.5f},    // centre: equal power, unity on both at 0 pan
      {0.5f, 0.0f, 0.25f, 0.25f},
      {1.0f, -1.0f, 0.7071f, 0.0f},  // hard left carries the whole power on one side
      {1.0f, 1.0f, 0.0f, 0.7071f},
  };
  for (const Case& c : cases) {
    Mixer m(8);
    m.Play(&one, Gain(c.gain, c.pan));
    const std::vector<float> out = Render(m, 16);
    EXPECT_NEAR(out[20], c.left, 1e-3f) << "gain " << c.gain << " pan " << c.pan;
    EXPECT_NEAR(out[21], c.right, 1e-3f) << "gain " << c.gain << " pan " << c.pan;
  }
}

TEST(Mixer, VoicesAddAndEndWithTheirSound) {
  const SoundBuffer a = Constant(0.25f, 10);
  const SoundBuffer b = Constant(0.125f, 20);
  Mixer m(8);
  m.Play(&a, Gain(1.0f));
  m.Play(&b, Gain(1.0f));
  const std::vector<float> out = Render(m, 30);
  EXPECT_NEAR(out[2 * 5], 0.375f, 1e-6f);
  EXPECT_NEAR(out[2 * 15], 0.125f, 1e-6f);
  EXPECT_EQ(out[2 * 25], 0.0f);
  EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(Mixer, PitchChangesHowLongASoundLasts) {
  const SoundBuffer s = Constant(0.5f, 100);
  for (const float pitch : {0.5f, 1.0f, 2.0f}) {
    Mixer m(4);
    m.Play(&s, Gain(1.0f, 0.0f, pitch));
    const std::vector<float> out = Render(m, 400);
    std::size_t last = 0;
    for (std::size_t i = 0; i < 400; ++i)
      if (out[2 * i] != 0.0f) last = i;
    EXPECT_NEAR(static_cast<float>(last + 1), 100.0f / pitch, 1.0f) << "pitch " << pitch;
  }
}

TEST(Mixer, PitchResamplesBetweenSamples) {
  SoundBuffer ramp;
  for (int i = 0; i < 64; ++i) ramp.samples.push_back(static_cast<float>(i) / 64.0f);
  Mixer m(4);
  m.Play(&ramp, Gain(1.0f, 0.0f, 0.5f));
  const std::vector<float> out = Render(m, 8);
  // Half speed: every other output sample lies halfway between two input samples.
  EXPECT_NEAR(out[2 * 3], 1.5f / 64.0f, 1e-6f);
}

TEST(Mixer, CapDropsTheQuietestVoiceOrOfEqualOnesTheOldest) {
  const SoundBuffer s = Constant(0.01f, 48000);
  {
    Mixer m(4);
    const float gains[] = {0.8f, 0.2f, 0.9f, 0.7f};
    for (float g : gains) m.Play(&s, Gain(g));
    Render(m, 100);
    m.Play(&s, Gain(0.5f));
    Render(m, 1000);  // the stolen voice's short fade is over
    EXPECT_EQ(m.ActiveVoices(), 4);
    EXPECT_EQ(m.VoicesStolen(), 1u);
    // What remains is 0.8 + 0.9 + 0.7 + 0.5: the 0.2 voice went.
    const std::vector<float> out = Render(m, 4);
    EXPECT_NEAR(out[0], 0.01f * (0.8f + 0.9f + 0.7f + 0.5f), 1e-5f);
  }
  {
    Mixer m(3);
    m.Play(&s, Gain(1.0f));  // the oldest
    Render(m, 2000);
    m.Play(&s, Gain(1.0f));
    m.Play(&s, Gain(1.0f));
    Render(m, 2000);
    m.Play(&s, Gain(1.0f));
    // From here the first voice would end at 44000, the middle two at 46000, the newest
    // at 48000: three sounding at 45000 means the first one went.
    const std::vector<float> out = Render(m, 48000);
    const auto level = [&](std::size_t frame) { return out[2 * frame]; };
    EXPECT_NEAR(level(45000), 0.03f, 1e-5f);
    EXPECT_NEAR(level(46500), 0.01f, 1e-5f);
  }
}

TEST(Mixer, MasterGainAndMuteGlideWithoutLosingTheSetting) {
  const SoundBuffer s = Constant(0.5f, 48000);
  Mixer m(4);
  m.Play(&s, Gain(1.0f));
  m.SetMasterGain(0.5f);
  std::vector<float> out = Render(m, 2000);
  EXPECT_GT(out[0], 0.25f);  // gliding, not jumping
  EXPECT_NEAR(out[2 * 1999], 0.25f, 1e-6f);
  m.SetMuted(true);
  out = Render(m, 2000);
  EXPECT_EQ(out[2 * 1999], 0.0f);
  m.SetMuted(false);
  out = Render(m, 2000);
  EXPECT_NEAR(out[2 * 1999], 0.25f, 1e-6f);
}

TEST(Mixer, LoudSumsBendTowardFullScaleWithoutClipping) {
  const struct {
    float level;
    float low, high;
  } cases[] = {{0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f}, {0.9f, 0.89f, 0.9f}, {1.5f, 0.99f, 1.0f}, {2.7f, 0.99f, 1.0f}};
  float last = 0.0f;
  for (const auto& c : cases) {
    const SoundBuffer s = Constant(c.level, 100);
    Mixer m(4);
    m.Play(&s, Gain(1.0f));
    const float x = Render(m, 50)[10];
    EXPECT_GE(x, c.low - 1e-6f) << c.level;
    EXPECT_LE(x, c.high + 1e-6f) << c.level;
    EXPECT_GT(x, last) << "louder in, louder out";
    last = x;
  }
}

TEST(Mixer, MusicLoopsAndCrossFades) {
  SoundBuffer a = Constant(0.4f, 1000, 2);
  SoundBuffer b = Constant(-0.2f, 700, 2);
  Mixer m(4);
  m.PlayMusic(&a, 1.0f, 0.001f);  // 48 frames
  std::vector<float> out = Render(m, 3000);
  EXPECT_NEAR(out[2 * 2500], 0.4f, 1e-6f);  // still there after two loops
  m.PlayMusic(&b, 1.0f, 0.5f);             // 24000 frames of fade
  out = Render(m, 24000);
  // Halfway: half of each.
  EXPECT_NEAR(out[2 * 12000], 0.5f * 0.4f + 0.5f * -0.2f, 2e-3f);
  out = Render(m, 1000);
  EXPECT_NEAR(out[2 * 500], -0.2f, 1e-5f);
  m.StopMusic(0.01f);
  out = Render(m, 1000);
  EXPECT_EQ(out[2 * 999], 0.0f);
}

TEST(Mixer, FullCommandRingRefusesInsteadOfBlocking) {
  const SoundBuffer s = Constant(0.1f, 10);
  Mixer m(4);
  int accepted = 0;
  for (int i = 0; i < 2000; ++i) accepted += m.Play(&s, Gain(1.0f)) ? 1 : 0;
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 2000);
  Render(m, 10);
  EXPECT_TRUE(m.Play(&s, Gain(1.0f)));
}
