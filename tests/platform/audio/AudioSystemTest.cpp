// Where the mix goes: a WAV file as long as the scene time handed to Advance, or an SDL
// device whose own thread pulls the mixer (SDL's disk driver writing to /dev/null).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavFile.h"

namespace audio = platform::audio;

TEST(AudioSystem, WavFollowsSceneTimeToTheSample) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("unearth-audio-" + std::to_string(::getpid()) + ".wav")).string();
  audio::SoundBuffer beep;
  beep.samples.assign(480, 0.5f);
  {
    audio::AudioSystem::Options o;
    o.wavPath = path;
    audio::AudioSystem system(o);
    EXPECT_FALSE(system.HasDevice());
    EXPECT_TRUE(system.Outputs());
    const audio::SoundBuffer* b = system.Add(beep);
    system.Advance(0.01);  // 480 frames of silence
    system.GetMixer().Play(b, {});
    // 1/7 s a frame does not divide into whole samples; the remainder carries over.
    for (int i = 0; i < 70; ++i) system.Advance(1.0 / 7.0);
    EXPECT_TRUE(system.Finish());
  }
  const audio::WavData w = audio::ReadWav(path);
  std::filesystem::remove(path);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.sampleRate, 48000);
  EXPECT_NEAR(static_cast<double>(w.Frames()), 480.0 + 10.0 * 48000.0, 1.0);
  EXPECT_EQ(w.samples[2 * 479], 0.0f);
  EXPECT_NEAR(w.samples[2 * 480], 0.5f, 1e-4f);
  EXPECT_NEAR(w.samples[2 * 959 + 1], 0.5f, 1e-4f);
  EXPECT_EQ(w.samples[2 * 960], 0.0f);
}

TEST(AudioSystem, WithNeitherDeviceNorFileNothingIsHeard) {
  audio::AudioSystem::Options o;
  o.openDevice = false;
  audio::AudioSystem silent(o);
  EXPECT_FALSE(silent.Outputs());
  EXPECT_EQ(silent.Describe(), "none");
  // A device that opens on the first gesture will be heard from then on.
  o.openDevice = true;
  o.waitForGesture = true;
  audio::AudioSystem waiting(o);
  EXPECT_FALSE(waiting.HasDevice());
  EXPECT_TRUE(waiting.Outputs());
}

TEST(AudioSystem, ADevicePullsTheMixOnItsOwnThread) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  audio::AudioSystem::Options o;
  audio::AudioSystem system(o);
  if (!system.HasDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
  EXPECT_TRUE(system.Outputs());
  audio::SoundBuffer tone;
  tone.samples.assign(2400, 0.25f);  // 50 ms
  system.GetMixer().Play(system.Add(tone), {});
  // Advance does nothing with a device: its callback renders as the device asks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (system.GetMixer().FramesRendered() < 48000 && std::chrono::steady_clock::now() < deadline) {
    system.Advance(0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(system.GetMixer().FramesRendered(), 48000u);
  EXPECT_EQ(system.GetMixer().ActiveVoices(), 0);
  EXPECT_GE(system.GetMixer().LastStartLatencyMicros(), 0);
}
