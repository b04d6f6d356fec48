// A small block model in our own text format (*.voxels), meshed once at load into one
// triangle mesh with vertex colours and baked ambient occlusion.
//
//   unearth-voxels 1
//   size 3 2 2          width (x), height (y), depth (z) in voxels
//   voxel 0.25          edge of one voxel in world units
//   color a #c08040     palette: one character -> "#rrggbb" or "#rrggbbaa"
//   slice               one per layer, bottom (y = 0) first, each `depth` rows:
//   aaa                 the first row is the back (largest z), columns run along +x,
//   a.a                 '.' is empty
//   slice
//   ...
// A word starting with '#' (but a colour) begins a comment; blank lines are ignored.
// See docs/content-format.md.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace platform {

class Mesh;

class VoxelModel {
 public:
  // Throws ContentError naming `fileName` and the line ("line 7") on any problem.
  static VoxelModel Parse(const std::string& text, const std::string& fileName);
  // An empty model of the given size (for code that builds models).
  VoxelModel(int width, int height, int depth, float voxelSize);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  float VoxelSize() const { return voxelSize_; }
  bool Filled(int x, int y, int z) const;
  // Colour of a filled voxel; meaningless for empty ones.
  Rgba8 ColorAt(int x, int y, int z) const;
  void Set(int x, int y, int z, Rgba8 color);
  void Clear(int x, int y, int z);
  std::size_t FilledCount() const;

  // Faces between a filled voxel and an empty one (or the outside) only; neighbouring
  // faces with the same colour and the same corner occlusion merge into one rectangle.
  // The model's box is centred on the origin.
  std::shared_ptr<Mesh> ToMesh(const std::string& name) const;

  // Corner occlusion from the three voxels touching a face corner on its open side:
  // 1 when none is filled, less with each, lowest when both sides are filled.
  static float Occlusion(bool side1, bool side2, bool corner);

 private:
  std::size_t Index(int x, int y, int z) const;
  bool InRange(int x, int y, int z) const;

  int width_, height_, depth_;
  float voxelSize_;
  std::vector<Rgba8> colors_;
  std::vector<unsigned char> filled_;
};

}  // namespace platform
