// Sound and music descriptions read from content JSON (format in docs/content-format.md).
// Every error names the file, the field and what was expected.
#pragma once

#include <string>

#include "platform/audio/Synth.h"

namespace platform {
class Content;
class FieldReader;
}  // namespace platform

namespace platform::audio {

// A sound file: {"peak", "seed", "layers": [...]}. `name` is what the sound is called.
SoundDesc LoadSoundDesc(Content& content, const std::string& relFile, const std::string& name);
// A music file: {"tempo", "beats", "peak", "instruments": {...}, "tracks": [...]}.
MusicDesc LoadMusicDesc(Content& content, const std::string& relFile, const std::string& name);

// The same from a reader positioned on the record (a sound or an instrument).
SoundDesc ReadSoundDesc(const FieldReader& r, const std::string& name, bool instrument);

}  // namespace platform::audio
