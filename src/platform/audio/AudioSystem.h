// The game's sound output: one mixer, the sounds it may play, and where its samples go:
// the SDL audio device (48 kHz stereo float, a small buffer), or no device at all, in
// which case the mixer still runs on scene time and its output is dropped or written
// to a WAV file. Lacking a device is never an error.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/WavFile.h"

union SDL_Event;

namespace platform::audio {

class AudioSystem {
 public:
  struct Options {
    bool openDevice = true;  // false: headless, the null output
    // Browsers let a page make sound only after a touch or click: the device opens on
    // the first one (OnUserGesture) instead of at once.
    bool waitForGesture = false;
    std::string wavPath;     // non-empty: no device; the mix of scene time goes here
    int maxVoices = 32;
    int bufferFrames = 256;  // device buffer: 5.3 ms at 48 kHz
  };
  // Throws std::runtime_error only when the WAV file cannot be created.
  explicit AudioSystem(const Options& options);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Keeps the sound for the life of the system; the pointer stays valid until then.
  const SoundBuffer* Add(SoundBuffer sound);
  Mixer& GetMixer() { return mixer_; }

  // Once per frame from the game thread, with the frame's time: without a device the
  // mixer renders exactly this much (so a WAV's length follows scene time).
  void Advance(double seconds);
  // A touch or click happened (opens the device when it waited for one).
  void OnUserGesture();
  // The window lost focus or the app went to the background: silence until it is back.
  // (A browser page also goes silent by itself while it is hidden.)
  void SetBackgrounded(bool background);

  bool HasDevice() const { return device_ != 0; }
  // Whether what the mixer plays is heard or kept: a device (open, or opening on the
  // first gesture) or a file. Without either nothing need be rendered for it.
  bool Outputs() const { return wav_ != nullptr || options_.openDevice; }
  // "device <driver>", "file <path>", "none": for logs and --help-style reports.
  std::string Describe() const;
  // Where messages go (no device, device refused); stderr when unset.
  std::function<void(const std::string&)> log;
  // Closes the WAV file now; false when the disk refused the data.
  bool Finish();

 private:
  void OpenDevice();
  void ApplyMute();
  static void Callback(void* self, unsigned char* stream, int bytes);
  static int WatchEvents(void* self, SDL_Event* event);

  Options options_;
  Mixer mixer_;
  std::deque<SoundBuffer> sounds_;  // stable addresses
  std::unique_ptr<WavWriter> wav_;
  std::vector<float> scratch_;
  double owedFrames_ = 0.0;  // scene time not yet rendered, in frames
  unsigned device_ = 0;
  bool audioInit_ = false;
  bool gestureSeen_ = false;
  bool backgrounded_ = false;  // SetBackgrounded
  bool hidden_ = false;        // the browser page is hidden
  bool watching_ = false;
  std::string driver_;
};

}  // namespace platform::audio
