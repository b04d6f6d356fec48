/*
 * Turns voxel text into a filled-and-colour grid and the grid into a triangle mesh. Parse reads
 * line by line through three stages (header, settings, slices of rows), and keeps the rows as text
 * until every count has been checked. Only then does it build the model and fill it through Set.
 * ToMesh copies the filled flags into a padded grid and sweeps it once per axis and direction.
 * Each layer's exposed faces are collected in a mask, and equal neighbours merge into rectangles.
 * Corner shading comes from the same level and value helpers that the public Occlusion uses.
 */
#include "platform/content/VoxelModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/Decimal.h"
#include "platform/content/ContentError.h"
#include "platform/render/Mesh.h"

namespace platform {

namespace {

// Large enough for any prop; the edges alone still allow 16.7 million voxels.
constexpr int kMaxEdge = 256;
// What bounds the cost: filled voxels. Each may need up to six faces of four vertices
// when nothing merges, so this many is at most 1.6 million vertices (about 60 MB); a
// shipped prop has under two thousand. A dense 256-cubed model would ask for gigabytes.
constexpr std::size_t kMaxFilled = 65536;

std::string Trim(const std::string& s) {
  // Both ends move inward over [b, e), so a string of blanks ends with b == e and gives an empty
  // result. Removing '\r' lets files with Windows line ends parse the same way.
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// A comment runs from a word starting with '#' to the end of the line; the colour of a
// "color" line is the one word that may start with '#'.
std::string WithoutComment(const std::string& line) {
  // Counts words from 0, because only word 2 of a "color" line may start with '#'. In "color a
  // #c08040 # wood" the colour is word 2 and stays, while the lone '#' is word 3 and cuts the line
  // there.
  std::size_t word = 0;
  bool colorLine = false;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Only the first character of a word is tested, so a '#' inside a word does not begin a
    // comment.
    if (line[start] == '#' && !(colorLine && word == 2)) return line.substr(0, start);
    if (word == 0) colorLine = line.compare(start, i - start, "color") == 0;
    ++word;
  }
  return line;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Succeeds only if the whole word is one integer that fits: "3x" stops early and "+3" is not
// accepted by from_chars. "3x" still leaves 3 in out, so callers must not use out after a false
// result.
bool ParseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseColor(const std::string& s, Rgba8& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha starts at 255, so a six-digit colour is opaque.
  std::uint8_t ch[4] = {255, 255, 255, 255};
  // Reads digit pairs at i = 1, 3, 5 and, for nine characters, 7; i / 2 maps these to channels 0
  // to 3. "#c08040" gives 192, 128, 64, 255. A bad digit returns before out is written.
  for (std::size_t i = 1; i + 1 < s.size(); i += 2) {
    const int hi = Hex(s[i]), lo = Hex(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    ch[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  out = Rgba8{ch[0], ch[1], ch[2], ch[3]};
  return true;
}

std::string Printable(char c) {
  // The range leaves out space and control characters, which would be invisible in an error
  // message. The cast below keeps a byte above 0x7f from turning into a negative int and printing
  // as more than two digits.
  if (c >= 0x21 && c < 0x7f) return std::string("'") + c + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", static_cast<unsigned char>(c));
  return buf;
}

// One face cell of a slice in the greedy mesher.
struct Cell {
  // True while an exposed face still waits to be meshed; cleared once a rectangle has covered it.
  bool present = false;
  Rgba8 color;
  std::uint8_t ao[4] = {3, 3, 3, 3};  // corners (-u,-v), (+u,-v), (+u,+v), (-u,+v)
  // A rectangle has one colour and four corner levels, so cells must agree in all of them to share
  // it. Requiring both to be present keeps covered cells and gaps out of a merge.
  bool SameAs(const Cell& o) const {
    return present && o.present && color == o.color && ao[0] == o.ao[0] && ao[1] == o.ao[1] &&
           ao[2] == o.ao[2] && ao[3] == o.ao[3];
  }
};

// 0 (darkest) .. 3 (open).
std::uint8_t AoLevel(bool side1, bool side2, bool corner) {
  // Two filled sides hide the corner voxel, so its state must not matter. Without this case, two
  // sides with an empty corner would give 1 instead of 0.
  if (side1 && side2) return 0;
  return static_cast<std::uint8_t>(3 - (side1 ? 1 : 0) - (side2 ? 1 : 0) - (corner ? 1 : 0));
}

// Levels 0, 1, 2, 3 become 0.4, 0.6, 0.8, 1.0, so even the darkest corner keeps some light.
float AoValue(std::uint8_t level) { return 0.4f + 0.2f * static_cast<float>(level); }

}  // namespace

VoxelModel::VoxelModel(int width, int height, int depth, float voxelSize)
    : width_(width), height_(height), depth_(depth), voxelSize_(voxelSize) {
  // Checked before the product below, which these bounds keep to at most 16,777,216 cells.
  if (width < 1 || height < 1 || depth < 1 || width > kMaxEdge || height > kMaxEdge || depth > kMaxEdge)
    throw std::invalid_argument("voxel model size must be 1.." + std::to_string(kMaxEdge) + " on each axis");
  // Written as a negated comparison so that NaN is rejected too; infinity needs the separate test.
  if (!(voxelSize > 0.0f) || !std::isfinite(voxelSize))
    throw std::invalid_argument("voxel size must be a positive number");
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                        static_cast<std::size_t>(depth);
  colors_.assign(n, Rgba8{});
  filled_.assign(n, 0);
}

// x varies fastest, then z, then y, so one horizontal layer is contiguous. In a 3 x 2 x 2 model,
// (1, 1, 0) is (1 * 2 + 0) * 3 + 1 = 7. No range check is made here; callers must pass coordinates
// inside the model.
std::size_t VoxelModel::Index(int x, int y, int z) const {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(depth_) + static_cast<std::size_t>(z)) *
             static_cast<std::size_t>(width_) +
         static_cast<std::size_t>(x);
}

bool VoxelModel::InRange(int x, int y, int z) const {
  return x >= 0 && y >= 0 && z >= 0 && x < width_ && y < height_ && z < depth_;
}

// Coordinates outside the model count as empty instead of being an error, unlike in Set and Clear.
bool VoxelModel::Filled(int x, int y, int z) const { return InRange(x, y, z) && filled_[Index(x, y, z)] != 0; }

Rgba8 VoxelModel::ColorAt(int x, int y, int z) const { return InRange(x, y, z) ? colors_[Index(x, y, z)] : Rgba8{}; }

void VoxelModel::Set(int x, int y, int z, Rgba8 color) {
  if (!InRange(x, y, z)) throw std::out_of_range("voxel outside the model");
  filled_[Index(x, y, z)] = 1;
  colors_[Index(x, y, z)] = color;
}

void VoxelModel::Clear(int x, int y, int z) {
  if (!InRange(x, y, z)) throw std::out_of_range("voxel outside the model");
  // Only the flag changes; the old colour stays in colors_, so ask Filled before relying on
  // ColorAt.
  filled_[Index(x, y, z)] = 0;
}

std::size_t VoxelModel::FilledCount() const {
  std::size_t n = 0;
  for (unsigned char f : filled_) n += f ? 1 : 0;
  return n;
}

float VoxelModel::Occlusion(bool side1, bool side2, bool corner) { return AoValue(AoLevel(side1, side2, corner)); }

VoxelModel VoxelModel::Parse(const std::string& text, const std::string& fileName) {
  int lineNo = 0;
  // Captures lineNo by reference, so each error names the line being read at that moment. It
  // always throws, which is why the checks below need no return after it.
  auto fail = [&](const std::string& what) -> void {
    throw ContentError(fileName, "line " + std::to_string(lineNo), what);
  };

  enum class Stage { Header, Settings, Rows };
  Stage stage = Stage::Header;
  // Zero doubles as "not given yet" for both the size and the voxel edge; the duplicate and
  // missing checks rely on it, as valid values are above zero.
  int w = 0, h = 0, d = 0;
  float voxel = 0.0f;
  std::map<char, Rgba8> palette;
  std::vector<std::string> rows;  // every row of every slice, in file order
  std::vector<int> rowLines;
  int slices = 0, rowsInSlice = 0;
  std::size_t filled = 0;

  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    // The comment goes first so that blanks in front of it are trimmed as well: "aaa # top"
    // becomes "aaa", which the exact row width check needs.
    const std::string line = Trim(WithoutComment(raw));
    if (line.empty()) continue;
    const std::vector<std::string> words = Words(line);
    // Other white space (a vertical tab, a form feed) is no word either: a blank line.
    if (words.empty()) continue;
    if (stage == Stage::Header) {
      if (words.size() != 2 || words[0] != "unearth-voxels")
        fail("expected the header line \"unearth-voxels 1\"");
      if (words[1] != "1") fail("unsupported version " + words[1] + " (this game reads version 1)");
      stage = Stage::Settings;
      continue;
    }
    if (words[0] == "size") {
      if (stage == Stage::Rows) fail("size must come before the first slice");
      if (w) fail("size given twice");
      if (words.size() != 4 || !ParseInt(words[1], w) || !ParseInt(words[2], h) || !ParseInt(words[3], d))
        fail("expected \"size <width> <height> <depth>\" with whole numbers");
      if (w < 1 || h < 1 || d < 1 || w > kMaxEdge || h > kMaxEdge || d > kMaxEdge)
        fail("each size must be 1.." + std::to_string(kMaxEdge));
      continue;
    }
    if (words[0] == "voxel") {
      if (stage == Stage::Rows) fail("voxel must come before the first slice");
      if (voxel > 0.0f) fail("voxel given twice");
      // The negated comparison turns away zero, negative numbers and NaN alike.
      if (words.size() != 2 || !ParseFloat(words[1], voxel) || !(voxel > 0.0f))
        fail("expected \"voxel <edge length>\" with a positive number");
      continue;
    }
    if (words[0] == "color") {
      if (stage == Stage::Rows) fail("palette colours must come before the first slice");
      if (words.size() != 3 || words[1].size() != 1)
        fail("expected \"color <one character> #rrggbb\"");
      const char c = words[1][0];
      if (c == '.' || c == '#') fail("'" + std::string(1, c) + "' cannot be a palette character");
      if (palette.count(c)) fail("palette character '" + std::string(1, c) + "' given twice");
      Rgba8 col;
      if (!ParseColor(words[2], col)) fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found '" + words[2] + "'");
      palette[c] = col;
      continue;
    }
    if (words[0] == "slice" && words.size() == 1) {
      // Rows are checked against w and d as they arrive, so the size must be known by now.
      if (!w) fail("size must come before the first slice");
      if (!(voxel > 0.0f)) fail("voxel must come before the first slice");
      // A slice's row count can only be judged when the next one starts; the last slice is judged
      // after the loop. Messages number slices from 0, matching y, hence slices - 1.
      if (stage == Stage::Rows && rowsInSlice != d)
        fail("slice " + std::to_string(slices - 1) + " has " + std::to_string(rowsInSlice) + " rows, expected " +
             std::to_string(d));
      if (slices == h) fail("more slices than the height " + std::to_string(h));
      stage = Stage::Rows;
      ++slices;
      rowsInSlice = 0;
      continue;
    }
    if (stage != Stage::Rows)
      fail("unknown line '" + words[0] + "' (expected size, voxel, color or slice)");
    if (rowsInSlice == d)
      fail("slice " + std::to_string(slices - 1) + " has more than " + std::to_string(d) + " rows");
    if (static_cast<int>(line.size()) != w)
      fail("row has " + std::to_string(line.size()) + " characters, expected the width " + std::to_string(w));
    // Every character is checked against the palette here, so the fill loop at the end can look
    // colours up without a miss. Columns in messages count from 1 within the trimmed line.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '.') continue;
      if (!palette.count(line[i]))
        fail("unknown palette character " + Printable(line[i]) + " at column " + std::to_string(i + 1));
      // Counting while reading stops an oversized model at its first voxel over the limit, before
      // the grid is allocated.
      if (++filled > kMaxFilled)
        fail("more than " + std::to_string(kMaxFilled) + " filled voxels, the most a model may have");
    }
    rows.push_back(line);
    rowLines.push_back(lineNo);
    ++rowsInSlice;
  }
  ++lineNo;  // problems found at the end point past the last line
  if (stage == Stage::Header) fail("empty file (expected the header line \"unearth-voxels 1\")");
  if (!w) fail("missing \"size <width> <height> <depth>\"");
  if (!(voxel > 0.0f)) fail("missing \"voxel <edge length>\"");
  // The stage test leaves a file without any slice to the next check, which reports 0 slices
  // found.
  if (stage == Stage::Rows && rowsInSlice != d)
    fail("slice " + std::to_string(slices - 1) + " has " + std::to_string(rowsInSlice) + " rows, expected " +
         std::to_string(d));
  // Surplus slices were refused inside the loop, so only too few can arrive here.
  if (slices != h) fail("found " + std::to_string(slices) + " slices, expected the height " + std::to_string(h));

  VoxelModel m(w, h, d, voxel);
  for (int y = 0; y < h; ++y) {
    for (int r = 0; r < d; ++r) {
      // Slice y starts at row y * d. With d = 2, the first row of slice 1 is rows[2] and lands at
      // z = 1, the second is rows[3] at z = 0.
      const std::string& row = rows[static_cast<std::size_t>(y * d + r)];
      const int z = d - 1 - r;  // first row is the back
      for (int x = 0; x < w; ++x) {
        const char c = row[static_cast<std::size_t>(x)];
        if (c != '.') m.Set(x, y, z, palette[c]);
      }
    }
  }
  return m;
}

std::shared_ptr<Mesh> VoxelModel::ToMesh(const std::string& name) const {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  const int dims[3] = {width_, height_, depth_};
  // Minus half the box, which centres the mesh: size 3 2 2 with voxel 0.25 starts at (-0.375,
  // -0.25, -0.25).
  const Vec3 origin = -Vec3(static_cast<float>(width_), static_cast<float>(height_), static_cast<float>(depth_)) *
                      (0.5f * voxelSize_);
  // Occupancy with an empty border, so neighbour lookups need no range checks.
  const int pw = width_ + 2, pd = depth_ + 2;
  // The vector starts zeroed and only the inner cells are copied in, so the border stays empty.
  std::vector<unsigned char> occ(static_cast<std::size_t>(pw) * static_cast<std::size_t>(height_ + 2) *
                                 static_cast<std::size_t>(pd));
  // Index distance to the next voxel along each axis; it must match the layout in padded. For size
  // 3 2 2 the padded width and depth are 5 and 4, giving strides 1, 20 and 5.
  const long stride[3] = {1, static_cast<long>(pw) * pd, pw};  // x, y, z
  auto padded = [&](int x, int y, int z) {
    return (static_cast<long>(y + 1) * pd + (z + 1)) * pw + (x + 1);
  };
  for (int y = 0; y < height_; ++y)
    for (int z = 0; z < depth_; ++z)
      for (int x = 0; x < width_; ++x) occ[static_cast<std::size_t>(padded(x, y, z))] = filled_[Index(x, y, z)];
  auto at = [&](long i) { return occ[static_cast<std::size_t>(i)] != 0; };
  static const int kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

  std::vector<Cell> mask;
  for (int axis = 0; axis < 3; ++axis) {
    // Taking the axes in cyclic order keeps u cross v pointing along +axis for all three, so a
    // single winding rule serves them all.
    const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    const int nu = dims[ua], nv = dims[va];
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 normal(0.0f);
      normal[axis] = static_cast<float>(sign);
      // Offsets of the three voxels beside each corner, on the open side of the face.
      long side1[4], side2[4], corner[4];
      for (int k = 0; k < 4; ++k) {
        side1[k] = kCorner[k][0] * stride[ua];
        side2[k] = kCorner[k][1] * stride[va];
        corner[k] = side1[k] + side2[k];
      }
      for (int layer = 0; layer < dims[axis]; ++layer) {
        // Cleared for each layer, since faces of different layers lie in different planes and must
        // not merge.
        mask.assign(static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv), Cell{});
        for (int v = 0; v < nv; ++v) {
          for (int u = 0; u < nu; ++u) {
            int p[3];
            p[axis] = layer;
            p[ua] = u;
            p[va] = v;
            const long pi = padded(p[0], p[1], p[2]);
            if (!at(pi)) continue;
            // The neighbour the face looks towards. At the model's edge this lands in the border
            // and reads as empty, so outer faces are kept.
            const long qi = pi + sign * stride[axis];
            if (at(qi)) continue;
            Cell& cell = mask[static_cast<std::size_t>(v * nu + u)];
            cell.present = true;
            cell.color = colors_[Index(p[0], p[1], p[2])];
            // Sampled around the open neighbour, not the voxel itself. Even at an edge of the
            // model these offsets reach no further than the one-cell border.
            for (int k = 0; k < 4; ++k) cell.ao[k] = AoLevel(at(qi + side1[k]), at(qi + side2[k]), at(qi + corner[k]));
          }
        }
        // Greedy: grow each unvisited cell along u, then along v while whole rows match.
        for (int v = 0; v < nv; ++v) {
          for (int u = 0; u < nu;) {
            const Cell cell = mask[static_cast<std::size_t>(v * nu + u)];
            if (!cell.present) {
              ++u;
              continue;
            }
            // Width is fixed first, then height grows only by rows that match across that full
            // width. A plain 3 by 2 area gives wu = 3 and hv = 2, one rectangle instead of six.
            int wu = 1;
            while (u + wu < nu && mask[static_cast<std::size_t>(v * nu + u + wu)].SameAs(cell)) ++wu;
            int hv = 1;
            for (; v + hv < nv; ++hv) {
              bool rowMatches = true;
              for (int k = 0; k < wu && rowMatches; ++k)
                rowMatches = mask[static_cast<std::size_t>((v + hv) * nu + u + k)].SameAs(cell);
              if (!rowMatches) break;
            }
            // Marks the covered cells as done; otherwise later rows of the scan would emit them
            // again.
            for (int dv = 0; dv < hv; ++dv)
              for (int du = 0; du < wu; ++du) mask[static_cast<std::size_t>((v + dv) * nu + u + du)].present = false;

            // A voxel in layer n fills n to n + 1 along the axis, so its positive face sits at n +
            // 1 and its negative face at n.
            const float plane = static_cast<float>(sign > 0 ? layer + 1 : layer);
            // us and vs follow the corner order of kCorner, so vertex k takes ao[k].
            const float us[4] = {static_cast<float>(u), static_cast<float>(u + wu), static_cast<float>(u + wu),
                                 static_cast<float>(u)};
            const float vs[4] = {static_cast<float>(v), static_cast<float>(v), static_cast<float>(v + hv),
                                 static_cast<float>(v + hv)};
            // Taken before the four vertices are added, to shift the local indices 0 to 3 to this
            // rectangle.
            const auto base = static_cast<std::uint32_t>(vertices.size());
            for (int k = 0; k < 4; ++k) {
              Vec3 g(0.0f);
              g[axis] = plane;
              g[ua] = us[k];
              g[va] = vs[k];
              MeshVertex mv;
              mv.position = origin + g * voxelSize_;
              mv.normal = normal;
              // Texture coordinates span the whole side of the model, not the rectangle: cells 1
              // to 3 of 4 run from 0.25 to 0.75.
              mv.uv = Vec2(us[k] / static_cast<float>(nu), vs[k] / static_cast<float>(nv));
              mv.color = cell.color;
              mv.occlusion = AoValue(cell.ao[k]);
              vertices.push_back(mv);
            }
            // Split along the brighter diagonal so a dark corner shades only its own triangle.
            const bool diag02 = cell.ao[0] + cell.ao[2] >= cell.ao[1] + cell.ao[3];
            // Clockwise in (u, v) faces +axis viewers (see Mesh.h); the other side reverses.
            std::uint32_t tri[6];
            // With levels {0, 3, 3, 3} the sums are 3 and 6, so the split runs between corners 1
            // and 3, and the dark corner 0 belongs to the first triangle only.
            if (diag02) {
              const std::uint32_t t[6] = {0, 2, 1, 0, 3, 2};
              std::copy(t, t + 6, tri);
            } else {
              const std::uint32_t t[6] = {0, 3, 1, 1, 3, 2};
              std::copy(t, t + 6, tri);
            }
            // Swapping the last two indices of each triangle reverses its winding: {0, 2, 1}
            // becomes {0, 1, 2}.
            if (sign < 0) {
              std::swap(tri[1], tri[2]);
              std::swap(tri[4], tri[5]);
            }
            for (std::uint32_t t : tri) indices.push_back(base + t);
            u += wu;
          }
        }
      }
    }
  }
  return std::make_shared<Mesh>(name, std::move(vertices), std::move(indices));
}

}  // namespace platform
