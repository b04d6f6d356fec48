// Application services the game asks of the platform: screen size, platform kind,
// memory reclaim, log, haptics, sound. The driver (window or headless) owns one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class PrefsStore;
namespace audio {
class AudioSystem;
}

enum class LogLevel { Info, Warning, Error };

class AppServices {
 public:
  // Screen size in drawable pixels; follows window resizes.
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }
  bool IsAndroid() const { return false; }

  // The save store the driver opened (file or memory); null until set.
  PrefsStore* Prefs() const { return prefs_; }
  void SetPrefs(PrefsStore* p) { prefs_ = p; }

  // The sound output the driver opened (a device, a WAV file or none); null until set.
  audio::AudioSystem* Audio() const { return audio_; }
  void SetAudio(audio::AudioSystem* a) { audio_ = a; }

  // Returns freed heap pages to the system; counted so runs can see it.
  void ReclaimMemory();
  int ReclaimCount() const { return reclaimCount_; }

  // Log to stderr and to every sink (the event trace listens here).
  void Log(LogLevel level, const std::string& message);
  void SetQuiet(bool q) { quiet_ = q; }
  std::vector<std::function<void(LogLevel, const std::string&)>> logSinks;

  // Haptics: phones vibrate; desktop only counts, so tests and traces can see it.
  void Vibrate(std::int64_t milliseconds);
  int VibrateCount() const { return vibrateCount_; }
  std::int64_t VibrateTotalMs() const { return vibrateTotalMs_; }
  std::vector<std::function<void(std::int64_t)>> vibrateSinks;

 private:
  int screenWidth_ = 720;
  int screenHeight_ = 1280;
  int reclaimCount_ = 0;
  int vibrateCount_ = 0;
  std::int64_t vibrateTotalMs_ = 0;
  bool quiet_ = false;
  PrefsStore* prefs_ = nullptr;
  audio::AudioSystem* audio_ = nullptr;
};

}  // namespace platform
