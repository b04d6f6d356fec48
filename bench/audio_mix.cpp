// Sound costs. Mixing: the audio of one 300 fps frame (160 frames of 48 kHz stereo) with
// 32 voices at different pitches and the music channel, set against the 3.33 ms frame
// budget, and against a bare loop that only adds 32 buffers (no pitch, pan or limiter),
// so the report reads as ratios of one run. Latency: a sound asked for on the game
// thread to its first sample in a device buffer, through a real SDL device (the "disk"
// driver writing to /dev/null at the audio clock's pace, as a sound card pulls).
#include <benchmark/benchmark.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Random.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Mixer.h"

namespace audio = platform::audio;

namespace {

constexpr int kFrameSamples = audio::kSampleRate / 300;  // one frame at the target rate
constexpr double kBudgetMs = 1000.0 / 300.0;

audio::SoundBuffer Tone(float hz, float seconds) {
  audio::SoundBuffer b;
  const int n = static_cast<int>(seconds * audio::kSampleRate);
  for (int i = 0; i < n; ++i) b.samples.push_back(0.3f * std::sin(6.2831853f * hz * static_cast<float>(i) / audio::kSampleRate));
  return b;
}

void ReportShare(benchmark::State& state, std::chrono::steady_clock::duration spent) {
  const double perFrameMs = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
  state.counters["frame_us"] = perFrameMs * 1000.0;
  state.counters["share_of_3.33ms_%"] = 100.0 * perFrameMs / kBudgetMs;
}

void BM_Mix32Voices(benchmark::State& state) {
  const audio::SoundBuffer tone = Tone(440.0f, 2.0f);
  audio::SoundBuffer music = Tone(220.0f, 4.0f);
  audio::Mixer mixer(32);
  platform::Random rng(3);
  const auto fill = [&] {
    // Voices that ended are started again, as a long dig keeps the mixer full.
    for (int i = mixer.ActiveVoices(); i < 32; ++i) {
      audio::VoiceParams p;
      p.gain = rng.Range(0.2f, 0.8f);
      p.pan = rng.Range(-1.0f, 1.0f);
      p.pitch = rng.Range(0.8f, 1.25f);
      mixer.Play(&tone, p);
    }
  };
  mixer.PlayMusic(&music, 0.4f, 0.1f);
  std::vector<float> out(2 * kFrameSamples);
  fill();
  mixer.Render(out.data(), kFrameSamples);
  long long voiceFrames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    fill();
    mixer.Render(out.data(), kFrameSamples);
    voiceFrames += mixer.ActiveVoices();
    benchmark::DoNotOptimize(out.data());
  }
  ReportShare(state, std::chrono::steady_clock::now() - start);
  state.counters["mean_voices"] = static_cast<double>(voiceFrames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Mix32Voices);

// The floor: 32 plain buffers added into one, nothing else.
void BM_Add32Buffers(benchmark::State& state) {
  std::vector<std::vector<float>> voices(32, std::vector<float>(2 * kFrameSamples, 0.01f));
  std::vector<float> out(2 * kFrameSamples);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (const auto& v : voices)
      for (std::size_t i = 0; i < out.size(); ++i) out[i] += v[i];
    benchmark::DoNotOptimize(out.data());
  }
  ReportShare(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Add32Buffers);

// Play() at random moments on this thread; the mixer notes when the device's callback
// wrote the first sample. Reported: median and worst in ms, and the buffer's own length.
void BM_PlayToFirstSample(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  audio::AudioSystem::Options o;
  audio::AudioSystem system(o);
  if (!system.HasDevice()) {
    state.SkipWithError("no SDL audio device (disk driver)");
    return;
  }
  const audio::SoundBuffer* click = system.Add(Tone(1000.0f, 0.01f));
  platform::Random rng(5);
  std::vector<double> ms;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng.Range(1000, 9000)));
    const std::uint64_t before = system.GetMixer().FramesRendered();
    system.GetMixer().Play(click, {});
    while (system.GetMixer().FramesRendered() == before) std::this_thread::yield();
    ms.push_back(static_cast<double>(system.GetMixer().LastStartLatencyMicros()) / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["buffer_ms"] = 1000.0 * o.bufferFrames / audio::kSampleRate;
  state.counters["frame_300fps_ms"] = kBudgetMs;
}
BENCHMARK(BM_PlayToFirstSample)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
