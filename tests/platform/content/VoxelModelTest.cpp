/*
 * Feeds voxel text to the parser and checks the error position and reason or the resulting grid,
 * then turns small models into meshes and checks their quads, corner shading, bounds and winding.
 * The mesh tests build their models directly with Set, so a parser fault cannot disturb them. They
 * also lean on one buffer layout: a quad owns four vertices and six indices, and nothing is shared
 * between quads.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>

#include "platform/content/ContentError.h"
#include "platform/content/VoxelModel.h"
#include "platform/render/Mesh.h"

using namespace platform;

namespace {

const char* kHeader = "unearth-voxels 1\n";

// One malformed text and the error it must cause. The line has to match exactly, while the reason
// need only occur somewhere in the message, so a case can quote just the telling part.
struct ParseErrorCase {
  const char* text;
  const char* line;
  const char* reason;
};

const ParseErrorCase kParseErrors[] = {
    {"", "line 1", "empty file"},
    {"# only a comment\n\n", "line 3", "empty file"},
    {"voxels 1\n", "line 1", "expected the header line \"unearth-voxels 1\""},
    {"unearth-voxels 2\n", "line 1", "unsupported version 2"},
    {"unearth-voxels 1\nsize 2 2\n", "line 2", "expected \"size <width> <height> <depth>\""},
    {"unearth-voxels 1\nsize 2 2 2 2\n", "line 2", "expected \"size <width> <height> <depth>\""},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a # white\n", "line 4", "expected \"color <one character> #rrggbb\""},
    {"unearth-voxels 1\nsize 2 0 2\n", "line 2", "each size must be 1..256"},
    {"unearth-voxels 1\nsize 1 1 1\nsize 1 1 1\n", "line 3", "size given twice"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel -1\n", "line 3", "positive number"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor aa #ffffff\n", "line 4", "one character"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor . #ffffff\n", "line 4", "'.' cannot be a palette character"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a #ffffff\ncolor a #000000\n", "line 5", "given twice"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a #ffgfff\n", "line 4", "expected a colour"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\npalette a #ffffff\n", "line 4", "unknown line 'palette'"},
    {"unearth-voxels 1\nvoxel 1\nslice\n", "line 3", "size must come before the first slice"},
    {"unearth-voxels 1\nsize 1 1 1\nslice\n", "line 3", "voxel must come before the first slice"},
    {"unearth-voxels 1\nsize 2 1 1\nvoxel 1\ncolor a #ffffff\nslice\na\n", "line 6",
     "row has 1 characters, expected the width 2"},
    {"unearth-voxels 1\nsize 2 1 1\nvoxel 1\ncolor a #ffffff\nslice\na b\n", "line 6",
     "row has 3 characters"},
    {"unearth-voxels 1\nsize 3 1 1\nvoxel 1\ncolor a #ffffff\nslice\naxa\n", "line 6",
     "unknown palette character 'x' at column 2"},
    {"unearth-voxels 1\nsize 1 1 2\nvoxel 1\ncolor a #ffffff\nslice\na\nslice\n", "line 7",
     "slice 0 has 1 rows, expected 2"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a #ffffff\nslice\na\na\n", "line 7",
     "slice 0 has more than 1 rows"},
    {"unearth-voxels 1\nsize 1 2 1\nvoxel 1\ncolor a #ffffff\nslice\na\n", "line 7",
     "found 1 slices, expected the height 2"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a #ffffff\nslice\na\nslice\na\n", "line 7",
     "more slices than the height 1"},
    {"unearth-voxels 1\nsize 1 1 1\nvoxel 1\ncolor a #ffffff\nslice\na\ncolor b #000000\n", "line 7",
     "palette colours must come before the first slice"},
    {"unearth-voxels 1\nsize 1 1 1\n", "line 3", "missing \"voxel <edge length>\""},
    // white space other than blanks and tabs makes a blank line (found by the fuzzer: it
    // once read the first word of a line that had none)
    {"unearth-voxels 1\n\v\n\f\nsize 1 1 1\n", "line 5", "missing \"voxel <edge length>\""},
};

// A compact name for test listings: the reason with words joined.
void PrintTo(const ParseErrorCase& c, std::ostream* os) {
  for (const char* p = c.reason; *p; ++p) {
    // The cast matters because isalnum is undefined for a negative char. Characters that are
    // neither alphanumeric nor blanks are dropped, so "size must be 1..256" becomes
    // size_must_be_1256.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      *os << *p;
    } else if (*p == ' ') {
      *os << '_';
    }
  }
}

// Needs no state of its own: the table row arrives through GetParam. GoogleTest finds PrintTo by
// argument-dependent lookup, so that function has to stay in the namespace of ParseErrorCase.
class VoxelParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(VoxelParseErrorTest, NamesFileAndLine) {
  const ParseErrorCase& c = GetParam();
  try {
    VoxelModel::Parse(c.text, "props/box.voxels");
    // Reached only when Parse returns normally. An exception of another type passes the handler
    // below and GoogleTest reports it as a failure too.
    FAIL() << "parsed: " << c.text;
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "props/box.voxels");
    EXPECT_EQ(e.JsonPath(), c.line) << e.what();
    EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoxelParseErrorTest, ::testing::ValuesIn(kParseErrors));

// The cap is on filled voxels, what drawing costs: a dense model at the edge limit is
// refused at the row that passes it, and the most a model may have still loads.
TEST(VoxelModelTest, TooManyFilledVoxelsAreRefusedAtTheRowThatPassesTheCap) {
  // Writes a model with every voxel filled: h slices of d rows, each w characters wide.
  auto dense = [](int w, int h, int d) {
    std::string text = "unearth-voxels 1\nsize " + std::to_string(w) + " " + std::to_string(h) + " " +
                       std::to_string(d) + "\nvoxel 0.01\ncolor a #ffffff\ncolor b #000000\n";
    for (int y = 0; y < h; ++y) {
      text += "slice\n";
      for (int z = 0; z < d; ++z) {
        // a checkerboard, so no two faces merge
        for (int x = 0; x < w; ++x) text += ((x + y + z) % 2) ? 'a' : 'b';
        text += '\n';
      }
    }
    return text;
  };
  try {
    VoxelModel::Parse(dense(256, 256, 256), "props/dense.voxels");
    FAIL() << "a dense 256-cubed model was parsed";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.File(), "props/dense.voxels");
    // 256 rows of 256 make 65536: the first row of the second slice passes the cap.
    EXPECT_EQ(e.JsonPath(), "line 264") << e.what();
    EXPECT_NE(e.Reason().find("more than 65536 filled voxels"), std::string::npos) << e.what();
  }
  // 64 * 16 * 64 is exactly 65536, so the cap itself is still allowed.
  const VoxelModel most = VoxelModel::Parse(dense(64, 16, 64), "props/most.voxels");
  EXPECT_EQ(most.FilledCount(), 65536u);
}

TEST(VoxelModelTest, ParsesLayersBottomUpWithTheFirstRowAtTheBack) {
  // Besides the layout, the text mixes in a CRLF ending, trailing blanks, and a '#' that starts a
  // colour in one place and a comment in another. Slices count y up from 0 while rows count z down
  // from depth - 1, so "..b", the second of two rows, fills x = 2 at z = 0.
  const VoxelModel m = VoxelModel::Parse(std::string(kHeader) +
                                             "size 3 2 2\r\n"
                                             "voxel 0.25   # edge in world units\n"
                                             "  # comments and blank lines anywhere\n"
                                             "\n"
                                             "color a #102030 # dark\n"
                                             "color b #405060aa\n"
                                             "slice # bottom\n"
                                             "a..  # back row\n"
                                             "..b\n"
                                             "slice\n"
                                             "...\n"
                                             ".a.   \n",
                                         "m.voxels");
  EXPECT_EQ(m.Width(), 3);
  EXPECT_EQ(m.Height(), 2);
  EXPECT_EQ(m.Depth(), 2);
  EXPECT_FLOAT_EQ(m.VoxelSize(), 0.25f);
  EXPECT_EQ(m.FilledCount(), 3u);
  EXPECT_TRUE(m.Filled(0, 0, 1));  // first row of the bottom slice: back
  EXPECT_TRUE(m.Filled(2, 0, 0));
  EXPECT_TRUE(m.Filled(1, 1, 0));
  // Would be filled if the rows were read front to back, since 'a' stands in the first row.
  EXPECT_FALSE(m.Filled(0, 0, 0));
  // A coordinate outside the grid reads as empty instead of failing.
  EXPECT_FALSE(m.Filled(-1, 0, 0));
  // Six digits leave alpha at ff; with eight, as in the next check, the last pair is the alpha.
  EXPECT_EQ(m.ColorAt(0, 0, 1), (Rgba8{0x10, 0x20, 0x30, 0xff}));
  EXPECT_EQ(m.ColorAt(2, 0, 0), (Rgba8{0x40, 0x50, 0x60, 0xaa}));
}

// Uses an edge length of 1, so mesh positions come out in whole or half units. The default colour
// still counts as filled; the one-voxel case below relies on that for its 6 quads.
VoxelModel FromVoxels(int w, int h, int d, const std::vector<std::array<int, 3>>& filled, Rgba8 c = {}) {
  VoxelModel m(w, h, d, 1.0f);
  for (const auto& p : filled) m.Set(p[0], p[1], p[2], c);
  return m;
}

struct FaceCountCase {
  const char* what;
  VoxelModel model;
  std::size_t quads;
};

TEST(VoxelModelTest, GreedyMeshingMergesCulledFacesOfOneColourAndOcclusion) {
  const Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  VoxelModel twoColours = FromVoxels(2, 1, 1, {{0, 0, 0}}, red);
  twoColours.Set(1, 0, 0, blue);
  VoxelModel full(3, 3, 3, 1.0f), hollow(3, 3, 3, 1.0f);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) {
        full.Set(x, y, z, red);
        // Leaves out the centre voxel alone, which no outer face can reveal.
        if (x != 1 || y != 1 || z != 1) hollow.Set(x, y, z, red);
      }
  VoxelModel apart = FromVoxels(3, 1, 1, {{0, 0, 0}, {2, 0, 0}});
  VoxelModel empty(2, 2, 2, 1.0f);
  // Faces between two filled voxels vanish, even when the colours differ. The two-colour bar thus
  // keeps 2 end faces and 2 * 4 side faces, 10 in all, while in one colour the sides merge and 6
  // remain. The hidden hole adds its own 6 walls to the 6 outer faces.
  const FaceCountCase cases[] = {
      {"one voxel", FromVoxels(1, 1, 1, {{0, 0, 0}}), 6},
      {"a bar of one colour", FromVoxels(4, 1, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), 6},
      {"a bar of two colours", twoColours, 10},
      {"two voxels apart", apart, 12},
      {"a full block", full, 6},
      {"a block with a hidden hole", hollow, 12},
      {"nothing", empty, 0},
  };
  for (const auto& c : cases) {
    auto mesh = c.model.ToMesh(c.what);
    // Two triangles per quad make 6 indices, so 10 quads need 60 indices and 40 vertices. The
    // empty model must still give a mesh, with both buffers empty.
    EXPECT_EQ(mesh->Indices().size(), c.quads * 6) << c.what;
    EXPECT_EQ(mesh->Vertices().size(), c.quads * 4) << c.what;
  }
}

TEST(VoxelModelTest, CornerOcclusionCountsTheVoxelsAroundEachCorner) {
  struct Case {
    bool side1, side2, corner;
    float expected;
  };
  // Each filled neighbour takes 0.2 from full light. When both sides are filled the corner voxel
  // no longer matters: the result is 0.4 with or without it.
  const Case cases[] = {{false, false, false, 1.0f}, {true, false, false, 0.8f}, {false, false, true, 0.8f},
                        {false, true, true, 0.6f},   {true, true, false, 0.4f},  {true, true, true, 0.4f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(VoxelModel::Occlusion(c.side1, c.side2, c.corner), c.expected)
        << c.side1 << c.side2 << c.corner;
}

TEST(VoxelModelTest, AVoxelOnTopShadesTheCornersOfTheFloorBesideIt) {
  // Floor of two voxels along x; one voxel stands on the right one.
  VoxelModel m = FromVoxels(2, 2, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  auto mesh = m.ToMesh("step");
  // The left floor voxel's top lies at y = 0 in the centred model (height 2).
  int seen = 0;
  for (const MeshVertex& v : mesh->Vertices()) {
    // Keeps only upward faces at floor height. The right floor voxel's top is covered and so has
    // no face, which leaves the four corners of the left one.
    if (v.normal != Vec3(0, 1, 0) || std::abs(v.position.y) > 1e-6f) continue;
    ++seen;
    // The grid is 2 wide and centred, so the left voxel spans x = -1 to 0 and its edge at 0
    // touches the standing voxel.
    if (std::abs(v.position.x - 0.0f) < 1e-6f) {
      EXPECT_FLOAT_EQ(v.occlusion, 0.8f) << "corner against the standing voxel";
    } else {
      EXPECT_FLOAT_EQ(v.occlusion, 1.0f) << "open corner";
    }
  }
  EXPECT_EQ(seen, 4);
  // Nothing else is near another voxel on its open side except the floor's top.
  for (const MeshVertex& v : mesh->Vertices()) {
    // Normals along x are left out because the standing voxel's left face rises directly from the
    // floor voxel beside it.
    if (v.normal == Vec3(0, -1, 0) || v.normal == Vec3(0, 0, -1) || v.normal == Vec3(0, 0, 1)) {
      EXPECT_FLOAT_EQ(v.occlusion, 1.0f);
    }
  }
}

TEST(VoxelModelTest, MeshIsCentredColouredAndWoundToFaceOutward) {
  const Rgba8 c{10, 20, 30, 255};
  VoxelModel m(4, 2, 6, 0.5f);
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 6; ++z) m.Set(x, 0, z, c);
  // Fills part of the upper layer; without it no vertex would rise above y = 0. The grid measures
  // 2 by 1 by 3 units at edge 0.5, hence the limits of 1, 0.5 and 1.5 on either side of the
  // origin.
  m.Set(0, 1, 0, c);
  auto mesh = m.ToMesh("slab");
  EXPECT_EQ(mesh->Name(), "slab");
  const Bounds b = mesh->LocalBounds();
  EXPECT_NEAR(b.min.x, -1.0f, 1e-6f);
  EXPECT_NEAR(b.max.x, 1.0f, 1e-6f);
  EXPECT_NEAR(b.min.y, -0.5f, 1e-6f);
  EXPECT_NEAR(b.max.y, 0.5f, 1e-6f);
  EXPECT_NEAR(b.min.z, -1.5f, 1e-6f);
  EXPECT_NEAR(b.max.z, 1.5f, 1e-6f);
  const auto& v = mesh->Vertices();
  const auto& idx = mesh->Indices();
  for (const MeshVertex& mv : v) EXPECT_EQ(mv.color, c);
  // Seen from outside, a front face runs clockwise: the cross product points inward.
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const Vec3 a = v[idx[i]].position, p = v[idx[i + 1]].position, q = v[idx[i + 2]].position;
    const Vec3 n = glm::cross(p - a, q - a);
    // The cross product's length is twice the triangle's area, at least 0.25 for half a voxel face
    // here, so only a collapsed triangle comes near the threshold.
    EXPECT_GT(glm::length(n), 1e-6f) << "degenerate triangle";
    EXPECT_LT(glm::dot(n, v[idx[i]].normal), 0.0f) << "triangle " << i / 3;
  }
}

TEST(VoxelModelTest, SplitsQuadsAlongTheBrighterDiagonal) {
  // The floor voxel's top beside the standing one has two dark corners on one edge and
  // a single dark corner where only the diagonal voxel touches.
  VoxelModel m = FromVoxels(2, 2, 2, {{0, 0, 0}, {1, 1, 1}, {1, 0, 1}});
  auto mesh = m.ToMesh("diag");
  const auto& v = mesh->Vertices();
  const auto& idx = mesh->Indices();
  for (std::size_t q = 0; q < v.size(); q += 4) {
    // The two triangles of a quad share the diagonal's two corners.
    std::vector<std::uint32_t> shared;
    // Vertices and indices of a quad sit at matching places: quad 2 owns vertices 8 to 11 and
    // indices 12 to 17.
    const std::size_t t = q / 4 * 6;
    for (int i = 0; i < 3; ++i)
      for (int j = 3; j < 6; ++j)
        if (idx[t + i] == idx[t + j]) shared.push_back(idx[t + i]);
    // Has to stop the test on failure, because the next line reads both entries.
    ASSERT_EQ(shared.size(), 2u);
    const float diagonal = v[shared[0]].occlusion + v[shared[1]].occlusion;
    float total = 0.0f;
    for (std::size_t k = q; k < q + 4; ++k) total += v[k].occlusion;
    // The remainder of the total is the other diagonal, and a tie is accepted. The top of the
    // voxel at (0, 0, 0) has one corner at 0.8, below the diagonal voxel, and three at 1.0, so the
    // split must take the pair summing to 2.0, not 1.8.
    EXPECT_GE(diagonal + 1e-6f, total - diagonal) << "quad " << q / 4;
  }
}

}  // namespace
