// Lays screenshots out on one picture: one row per screen size, one column per game screen,
// each shot scaled to the row's height, with a gap between them. Built and run by
// tools/make-screenshots:
//   contact-sheet OUT.png ROW_HEIGHT ROW1_SHOT1.png,ROW1_SHOT2.png,... ROW2_SHOT1.png,...
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Four bytes per pixel, rows packed with no padding, so row r starts at r * w * 4.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
};

// Any source format is expanded to four channels. The width keeps the picture's shape: 1920 by
// 1080 at height 270 becomes 480 wide.
bool Load(const std::string& path, int height, Picture& out) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!px) {
    std::fprintf(stderr, "contact-sheet: cannot read %s (%s)\n", path.c_str(), stbi_failure_reason());
    return false;
  }
  out.h = height;
  // The division rounds down, so a very narrow picture could reach 0 without the minimum of 1.
  out.w = std::max(1, w * height / h);
  out.rgba.resize(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h) * 4);
  const int ok = stbir_resize_uint8(px, w, h, 0, out.rgba.data(), out.w, out.h, 0, 4);
  stbi_image_free(px);
  if (!ok) std::fprintf(stderr, "contact-sheet: cannot scale %s\n", path.c_str());
  return ok != 0;
}

// Empty parts are dropped, so a trailing comma adds no shot.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) out.push_back(part);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: contact-sheet OUT.png ROW_HEIGHT SHOT,SHOT,... [SHOT,SHOT,...]...\n");
    return 2;
  }
  const int rowHeight = std::atoi(argv[2]);
  // atoi gives 0 for text that is not a number, so this check catches that too.
  if (rowHeight < 16 || rowHeight > 4096) {
    std::fprintf(stderr, "contact-sheet: ROW_HEIGHT must be 16 to 4096, got %s\n", argv[2]);
    return 2;
  }
  constexpr int kGap = 12;
  std::vector<std::vector<Picture>> rows;
  int width = 0;
  for (int a = 3; a < argc; ++a) {
    std::vector<Picture> row;
    // Starts with the left gap, and each shot adds its width and the gap after it: two shots of
    // 480 make 12 + 492 + 492 = 996.
    int w = kGap;
    for (const std::string& path : Split(argv[a])) {
      Picture p;
      // One bad shot ends the run before anything is written.
      if (!Load(path, rowHeight, p)) return 1;
      w += p.w + kGap;
      row.push_back(std::move(p));
    }
    // The widest row sets the sheet's width; shorter rows show background at their right end.
    width = std::max(width, w);
    rows.push_back(std::move(row));
  }
  // Two rows of 270 give 12 + 2 * 282 = 576.
  const int height = kGap + static_cast<int>(rows.size()) * (rowHeight + kGap);
  std::vector<unsigned char> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < sheet.size(); i += 4) {
    sheet[i] = 40, sheet[i + 1] = 36, sheet[i + 2] = 56, sheet[i + 3] = 255;  // the game's dark ink
  }
  int y = kGap;
  for (const auto& row : rows) {
    int x = kGap;
    for (const Picture& p : row) {
      // Sheet rows are longer than picture rows, so pixels are copied one line at a time.
      for (int r = 0; r < p.h; ++r)
        std::copy_n(&p.rgba[static_cast<std::size_t>(r) * p.w * 4], static_cast<std::size_t>(p.w) * 4,
                    &sheet[(static_cast<std::size_t>(y + r) * width + x) * 4]);
      x += p.w + kGap;
    }
    y += rowHeight + kGap;
  }
  if (!stbi_write_png(argv[1], width, height, 4, sheet.data(), width * 4)) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
