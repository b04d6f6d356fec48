#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#ifdef __EMSCRIPTEN__
#include "platform/web/Browser.h"
#endif

namespace platform::audio {

AudioSystem::AudioSystem(const Options& options) : options_(options), mixer_(options.maxVoices) {
  if (!options_.wavPath.empty()) {
    wav_ = std::make_unique<WavWriter>(options_.wavPath, 2, kSampleRate);
    return;
  }
#ifdef __EMSCRIPTEN__
  // A hidden page gets no animation frames, so the game loop cannot hear about it in
  // time; the page's sound goes on, though. SDL tells a watcher at once.
  if (options_.openDevice) {
    SDL_AddEventWatch(&AudioSystem::WatchEvents, this);
    watching_ = true;
  }
#endif
  if (options_.openDevice && !options_.waitForGesture) OpenDevice();
}

AudioSystem::~AudioSystem() {
  if (watching_) SDL_DelEventWatch(&AudioSystem::WatchEvents, this);
  if (device_) SDL_CloseAudioDevice(device_);
  if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Finish();
}

const SoundBuffer* AudioSystem::Add(SoundBuffer sound) {
  sounds_.push_back(std::move(sound));
  return &sounds_.back();
}

void AudioSystem::Callback(void* self, unsigned char* stream, int bytes) {
  auto* system = static_cast<AudioSystem*>(self);
  system->mixer_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void AudioSystem::OpenDevice() {
  const auto say = [this](const std::string& m) {
    if (log)
      log(m);
    else
      std::fprintf(stderr, "unearth: %s\n", m.c_str());
  };
  if (!audioInit_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      say(std::string("no sound: ") + SDL_GetError());
      return;
    }
    audioInit_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(options_.bufferFrames);
  want.callback = &AudioSystem::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, so the mixer
  // always sees 48 kHz stereo float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    say(std::string("no sound device: ") + SDL_GetError());
    return;
  }
  const char* d = SDL_GetCurrentAudioDriver();
  driver_ = d ? d : "?";
  SDL_PauseAudioDevice(device_, 0);
#ifdef __EMSCRIPTEN__
  // Opened before the browser counts a touch as a gesture (it counts the lift, not the
  // press), the page's audio starts suspended: the page resumes it on the next one.
  web::ResumeAudioOnGesture();
#endif
}

int AudioSystem::WatchEvents(void* self, SDL_Event* event) {
  auto* system = static_cast<AudioSystem*>(self);
  if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_HIDDEN ||
                                         event->window.event == SDL_WINDOWEVENT_SHOWN)) {
    system->hidden_ = event->window.event == SDL_WINDOWEVENT_HIDDEN;
    system->ApplyMute();
  }
  return 1;
}

void AudioSystem::Advance(double seconds) {
  if (device_) return;  // the device's thread pulls what it needs
  owedFrames_ += seconds * kSampleRate;
  const double whole = std::floor(owedFrames_);
  std::size_t frames = static_cast<std::size_t>(whole);
  owedFrames_ -= whole;
  constexpr std::size_t kChunk = 1024;
  scratch_.resize(2 * kChunk);
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunk);
    mixer_.Render(scratch_.data(), static_cast<int>(n));
    if (wav_) wav_->Write(scratch_.data(), n);
    frames -= n;
  }
}

void AudioSystem::OnUserGesture() {
  if (gestureSeen_) return;
  gestureSeen_ = true;
  if (options_.openDevice && options_.waitForGesture && options_.wavPath.empty() && !device_) OpenDevice();
}

void AudioSystem::SetBackgrounded(bool background) {
  backgrounded_ = background;
  ApplyMute();
}

void AudioSystem::ApplyMute() { mixer_.SetMuted(backgrounded_ || hidden_); }

std::string AudioSystem::Describe() const {
  if (wav_) return "file " + options_.wavPath;
  if (device_) return "device " + driver_;
  return "none";
}

bool AudioSystem::Finish() {
  if (!wav_) return true;
  const bool ok = wav_->Close();
  wav_.reset();
  return ok;
}

}  // namespace platform::audio
