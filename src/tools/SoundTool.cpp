// unearth-sound: renders sounds and music of the content folder to WAV files, or plays
// them, so a content author can listen while tuning a description.
//
//   unearth-sound sound/crunch.json --out crunch.wav   one sound (or piece of music)
//   unearth-sound sound/crunch.json --play             through the sound device
//   unearth-sound --all DIR                            every sound and piece in sound/bank.json
//   --content DIR   another content folder (paths are relative to it)
#include <SDL.h>

#include <cstdio>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundContent.h"
#include "platform/audio/Synth.h"
#include "platform/audio/WavFile.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Content.h"

namespace audio = platform::audio;
namespace fs = std::filesystem;

namespace {

// Prints to stderr and returns 2, which main hands on as the exit code; failures while working
// give 1, so a script can tell the two apart.
int Usage() {
  std::fputs(
      "usage: unearth-sound FILE.json (--out FILE.wav | --play) [--content DIR]\n"
      "       unearth-sound --all DIR [--content DIR]\n"
      "FILE.json is a sound or a piece of music, relative to the content folder.\n",
      stderr);
  return 2;
}

// The kind comes from the document, not from its folder or an option: an object with a "tracks"
// key is music, anything else is read as a sound. The file's stem becomes the name, so
// sound/crunch.json is loaded as "crunch".
audio::SoundBuffer RenderFile(platform::Content& content, const std::string& file) {
  const std::string name = fs::path(file).stem().string();
  const nlohmann::json& doc = content.Json(file);
  if (doc.is_object() && doc.contains("tracks")) return audio::Render(audio::LoadMusicDesc(content, file, name));
  return audio::Render(audio::LoadSoundDesc(content, file, name));
}

void Write(const audio::SoundBuffer& b, const std::string& path) {
  audio::WriteWav(path, b.samples.data(), b.Frames(), b.channels, audio::kSampleRate);
  // Largest absolute sample over all channels; it stays 0 for a buffer without samples.
  float peak = 0.0f;
  for (float x : b.samples) peak = std::max(peak, std::fabs(x));
  std::printf("%s: %.3f s, %s, peak %.3f\n", path.c_str(), b.Seconds(), b.channels == 2 ? "stereo" : "mono", peak);
}

int Play(const audio::SoundBuffer& b) {
  audio::AudioSystem::Options o;
  audio::AudioSystem system(o);
  if (!system.HasDevice()) {
    std::fputs("unearth-sound: no sound device here; write a WAV with --out instead\n", stderr);
    return 1;
  }
  const audio::SoundBuffer* sound = system.Add(b);
  // The channel count picks the player: two channels go to the music path, anything else is played
  // as a single sound.
  if (b.channels == 2) {
    system.GetMixer().PlayMusic(sound, 1.0f, 0.01f);
  } else {
    system.GetMixer().Play(sound, {});
  }
  // `system` is destroyed on return, so the thread waits for the sound's length and 0.2 s more; a
  // 1.5 s sound holds it for 1.7 s.
  std::this_thread::sleep_for(std::chrono::duration<double>(b.Seconds() + 0.2));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, out, all, contentDir = UNEARTH_CONTENT_DIR;
  bool play = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last matches no branch, since the file branch refuses
    // a leading '-', and so ends in Usage.
    const bool hasValue = i + 1 < argc;
    if (a == "--out" && hasValue)
      out = argv[++i];
    else if (a == "--all" && hasValue)
      all = argv[++i];
    else if (a == "--content" && hasValue)
      contentDir = argv[++i];
    else if (a == "--play")
      play = true;
    else if (!a.empty() && a[0] != '-' && file.empty())
      file = a;
    else
      return Usage();
  }
  // Exactly one of FILE and --all must be given, and FILE needs exactly one of --out and --play:
  // with neither, true == true leads to Usage; with both, false == false does too.
  if (all.empty() == file.empty() || (!file.empty() && out.empty() == !play)) return Usage();
  try {
    platform::ComponentRegistry registry;
    platform::Content content(contentDir, {}, registry);
    if (!file.empty()) {
      const audio::SoundBuffer b = RenderFile(content, file);
      if (play) return Play(b);
      Write(b, out);
      return 0;
    }
    fs::create_directories(all);
    const nlohmann::json& bank = content.Json("sound/bank.json");
    for (const char* group : {"sounds", "music"}) {
      if (!bank.contains(group)) continue;
      for (auto it = bank.at(group).begin(); it != bank.at(group).end(); ++it) {
        if (!it.value().is_string()) continue;
        const std::string f = content.ResolveName(it.value().get<std::string>(), "sound/bank.json");
        // The output is named by the stem alone: sound/crunch.json goes to crunch.wav in the --all
        // folder.
        Write(RenderFile(content, f), (fs::path(all) / (fs::path(f).stem().string() + ".wav")).string());
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unearth-sound: %s\n", e.what());
    return 1;
  }
}
