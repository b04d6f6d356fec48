/*
 * Makes pictures from bytes in memory or from a file, and turns them into GL textures on demand.
 * For a file, LoadPng stores just the path and size; GlHandle later pulls the bytes through
 * Pixels, uploads them and drops the CPU copy. An empty path_ marks a picture that has no file to
 * be read again, so its bytes stay. The GL name is tied to the context generation it was made in,
 * and a changed generation makes GlHandle upload afresh.
 */
#include "platform/render/Texture.h"

#include <cmath>
#include <stdexcept>

#include <stb_image.h>

#include "platform/render/GlContext.h"

namespace platform {

std::shared_ptr<Texture> Texture::FromRgba8(int width, int height, std::vector<std::uint8_t> pixels, bool smooth,
                                            std::string name) {
  if (width < 1 || height < 1)
    throw std::invalid_argument("texture '" + name + "': size " + std::to_string(width) + "x" +
                                std::to_string(height) + " is empty");
  // Both sides are widened to size_t before multiplying, so a large picture cannot overflow int. A
  // 2 x 3 picture needs 2 * 3 * 4 = 24 bytes.
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::invalid_argument("texture '" + name + "': " + std::to_string(pixels.size()) +
                                " bytes for " + std::to_string(width) + "x" + std::to_string(height) +
                                " RGBA pixels");
  auto t = std::shared_ptr<Texture>(new Texture());
  t->width_ = width;
  t->height_ = height;
  t->smooth_ = smooth;
  t->name_ = std::move(name);
  t->pixels_ = std::move(pixels);
  return t;
}

namespace {

[[noreturn]] void CannotLoad(const std::string& path) {
  const char* why = stbi_failure_reason();
  throw std::runtime_error(path + ": cannot load the picture (" + (why ? why : "unknown reason") + ")");
}

}  // namespace

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path, bool smooth) {
  int w = 0, h = 0, n = 0;
  // stbi_info parses the header without decoding, so a file with a good header and damaged pixel
  // data passes here and fails later in Pixels.
  if (!stbi_info(path.c_str(), &w, &h, &n)) CannotLoad(path);
  if (w < 1 || h < 1) throw std::runtime_error(path + ": cannot load the picture (it has no pixels)");
  auto t = std::shared_ptr<Texture>(new Texture());
  t->width_ = w;
  t->height_ = h;
  t->smooth_ = smooth;
  t->name_ = path;
  t->path_ = path;
  return t;
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
  // An empty path_ returns even an empty vector, as there is nothing to decode from.
  if (!pixels_.empty() || path_.empty()) return pixels_;
  int w = 0, h = 0, n = 0;
  stbi_set_flip_vertically_on_load(0);  // rows from the top, whatever another user set
  unsigned char* data = stbi_load(path_.c_str(), &w, &h, &n, 4);
  if (!data) CannotLoad(path_);
  // Width and Height have already been handed out, and the upload passes width_ and height_ to GL
  // with this buffer, so a different size must not get through.
  if (w != width_ || h != height_) {
    stbi_image_free(data);
    throw std::runtime_error(path_ + ": cannot load the picture (it changed size since the start, " +
                             std::to_string(width_) + "x" + std::to_string(height_) + " then, " +
                             std::to_string(w) + "x" + std::to_string(h) + " now)");
  }
  pixels_.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return pixels_;
}

Texture::~Texture() {
  // A name from an earlier generation died with its context, and the same number may now belong to
  // another texture, so it is not deleted.
  if (gl_ && glGeneration_ == gl::Generation() && gl::Available()) glDeleteTextures(1, &gl_);
}

unsigned Texture::GlHandle() {
  if (gl_ && glGeneration_ == gl::Generation()) return gl_;
  glGeneration_ = gl::Generation();
  glGenTextures(1, &gl_);
  glBindTexture(GL_TEXTURE_2D, gl_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The first row uploaded is t = 0, so v counts from the picture's top.
  const std::vector<std::uint8_t>& pixels = Pixels();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  opaque_ = true;
  // Starts at 3, the first pixel's alpha, and steps by 4; the first alpha below 255 ends the scan.
  for (std::size_t i = 3; i < pixels.size() && opaque_; i += 4) opaque_ = pixels[i] == 255;
  if (smooth_) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    // GL's default minifying filter needs mipmaps, which this branch does not build, so the filter
    // has to be set here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  const GLint wrap = repeat_ ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // GL has its copy; a file's pixels can be read again if ever needed.
  if (!path_.empty()) std::vector<std::uint8_t>().swap(pixels_);
  return gl_;
}

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> t, float scale) {
  auto s = std::make_shared<Sprite>();
  // NaN fails the first test and infinity the second; both become 1. A 200 pixel wide texture at
  // scale 2 gives a pixelWidth of 100.
  s->scale = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
  if (t) {
    s->pixelWidth = static_cast<float>(t->Width()) / s->scale;
    s->pixelHeight = static_cast<float>(t->Height()) / s->scale;
    s->name = t->Name();
  }
  s->texture = std::move(t);
  return s;
}

}  // namespace platform
