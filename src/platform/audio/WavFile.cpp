/*
 * Writes and reads 16-bit PCM WAV files. WavWriter starts with a header that claims no data,
 * appends converted samples with each Write, and on Close goes back to write the header again with
 * the real length; until then the file reads as empty. WriteWav does all of this for one buffer,
 * while ReadWav loads a whole file and walks its chunks up to the first data chunk.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform::audio {

namespace {
void Put16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>((v >> 8) & 0xff),
                              static_cast<unsigned char>((v >> 16) & 0xff), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
// Always 44 bytes, so Close can overwrite it without touching the samples. The RIFF size leaves
// out its own first 8 bytes, hence 36 plus the data.
void Header(std::FILE* f, int channels, int rate, std::uint32_t dataBytes) {
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, static_cast<std::uint16_t>(channels));
  Put32(f, static_cast<std::uint32_t>(rate));
  Put32(f, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(f, static_cast<std::uint16_t>(channels * 2));
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, dataBytes);
}
std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

WavWriter::WavWriter(const std::string& path, int channels, int sampleRate)
    : path_(path), channels_(channels), sampleRate_(sampleRate) {
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) throw std::runtime_error("cannot create audio file '" + path + "': " + std::strerror(errno));
  Header(f_, channels_, sampleRate_, 0);
}

// The result is dropped here, so a caller who needs to know about a failed write must call Close
// first, as WriteWav does.
WavWriter::~WavWriter() { Close(); }

void WavWriter::Write(const float* samples, std::size_t frames) {
  if (!f_) return;
  const std::size_t n = frames * static_cast<std::size_t>(channels_);
  scratch_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = std::clamp(samples[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both signs symmetric: -1 becomes -32767 and 0.5 becomes 16384.
    // ReadWav divides by the same number.
    scratch_[i] = static_cast<std::int16_t>(std::lround(x * 32767.0f));
  }
  // Little-endian hosts only write the samples as they are (every target we build for).
  if (std::fwrite(scratch_.data(), sizeof(std::int16_t), n, f_) != n) ok_ = false;
  frames_ += frames;
}

bool WavWriter::Close() {
  // A repeated call returns the first result, so the destructor does nothing more after an
  // explicit Close.
  if (!f_) return ok_;
  const std::uint64_t bytes = frames_ * static_cast<std::uint64_t>(channels_) * 2;
  // The length field has 32 bits; the cap leaves room for the 36 that Header adds, which would
  // otherwise wrap round.
  if (std::fseek(f_, 0, SEEK_SET) == 0)
    Header(f_, channels_, sampleRate_, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xffffffffu - 36)));
  else
    ok_ = false;
  // Closing flushes what is still buffered, so a full disk may show up only here.
  if (std::fclose(f_) != 0) ok_ = false;
  f_ = nullptr;
  return ok_;
}

void WriteWav(const std::string& path, const float* samples, std::size_t frames, int channels, int sampleRate) {
  WavWriter w(path, channels, sampleRate);
  w.Write(samples, frames);
  if (!w.Close()) throw std::runtime_error("could not write audio file '" + path + "'");
}

WavData ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open audio file '" + path + "'");
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto fail = [&](const std::string& what) { throw std::runtime_error(path + ": " + what); };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    fail("not a WAV file");
  WavData d;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = Get32(&bytes[at + 4]);
    const std::size_t body = at + 8;
    // Checked before the body is touched, since the size comes from the file.
    if (body + size > bytes.size()) fail("chunk runs past the end of the file");
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      if (size < 16) fail("format chunk too short");
      if (Get16(&bytes[body]) != 1 || Get16(&bytes[body + 14]) != 16) fail("not 16-bit PCM");
      d.channels = Get16(&bytes[body + 2]);
      d.sampleRate = static_cast<int>(Get32(&bytes[body + 4]));
      haveFormat = true;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      if (!haveFormat) fail("data before format");
      d.samples.resize(size / 2);
      // An odd last byte is left out by size / 2. A sample of -32768, which WavWriter does not
      // produce, comes back as about -1.00003.
      for (std::size_t i = 0; i < d.samples.size(); ++i)
        d.samples[i] = static_cast<float>(static_cast<std::int16_t>(Get16(&bytes[body + 2 * i]))) / 32767.0f;
      return d;
    }
    // Chunks are padded to an even length that size does not count: a chunk of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  fail("no data chunk");
  return d;
}

}  // namespace platform::audio
