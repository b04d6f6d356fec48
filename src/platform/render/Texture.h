// RGBA8 picture uploaded to GL on first use, so textures can be made and inspected
// without a GL context (headless --no-render, unit tests). A picture loaded from a file
// reads only its size at load; its pixels are decoded when first needed (a run that
// draws nothing decodes nothing) and freed once uploaded (a phone cannot keep both
// copies); they are decoded again if asked for, or if the GL context is lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Texture {
 public:
  // Rows from the top; pixels RGBA8. Throws std::invalid_argument when the size and the
  // byte count disagree.
  static std::shared_ptr<Texture> FromRgba8(int width, int height, std::vector<std::uint8_t> pixels,
                                            bool smooth = true, std::string name = {});
  // Reads a PNG's size (its pixels come when first needed); throws std::runtime_error
  // naming the file when it is not a picture stb can read.
  static std::shared_ptr<Texture> LoadPng(const std::string& path, bool smooth = true);
  ~Texture();

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Name() const { return name_; }
  // Decodes a file's pixels if they are not in memory; throws std::runtime_error naming
  // the file when it has become unreadable since it was loaded.
  const std::vector<std::uint8_t>& Pixels() const;
  // Whether the pixels are in memory now (for tests and the start-up measurements).
  bool PixelsInMemory() const { return !pixels_.empty(); }
  bool Smooth() const { return smooth_; }
  // Wraps around instead of clamping at its edges (a tiled material's); set before the
  // first draw.
  bool Repeats() const { return repeat_; }
  void SetRepeats(bool r) { repeat_ = r; }
  // GL name, uploading on first call; needs a current GL context.
  unsigned GlHandle();
  // Every pixel fully opaque, as found at the upload (false before it).
  bool Opaque() const { return opaque_; }

 private:
  Texture() = default;

  int width_ = 0, height_ = 0;
  bool smooth_ = true;
  bool repeat_ = false;
  std::string name_;
  std::string path_;  // the file the pixels come from; empty: made in memory, kept
  mutable std::vector<std::uint8_t> pixels_;
  unsigned gl_ = 0;
  std::uint64_t glGeneration_ = 0;
  bool opaque_ = false;
};

// A region of a texture used by UI images, with its size in picture pixels: the units
// the picture was drawn in, one canvas unit each. Art rasterised at 2x has two texture
// pixels per picture pixel, so it lays out as its source and stays sharp when magnified.
struct Sprite {
  std::shared_ptr<Texture> texture;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v from the top
  float pixelWidth = 0, pixelHeight = 0;
  float scale = 1;  // texture pixels per picture pixel
  std::string name;
  // The whole texture, `scale` texture pixels to a picture pixel (1 when it is not > 0).
  static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> t, float scale = 1.0f);
};

}  // namespace platform
