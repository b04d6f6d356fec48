/*
 * Keeps stage coordinates in range with pure arithmetic, sharing one range check and one
 * saturating increment.
 */
#include "core/StageCoordinate.h"

#include <limits>

namespace unearth {

int StageCoordinate::SmallStage(int y) { return (y < 0 || y > kBossSmallStage) ? 0 : y; }

Vec2i StageCoordinate::Sanitized(const Vec2i& c) { return Vec2i(c.x, SmallStage(c.y)); }

int StageCoordinate::CatalogueIndex(int bigStage, int count) {
  if (count <= 0) return 0;
  // The remainder takes the dividend's sign: -1 % 3 is -1, and adding 3 gives record 2.
  const int r = bigStage % count;
  return r < 0 ? r + count : r;
}

int StageCoordinate::NextBigStage(int x) {
  return x == std::numeric_limits<int>::max() ? x : x + 1;
}

Vec2i StageCoordinate::Next(const Vec2i& c) {
  // (7, 9) first reads as (7, 0), so its successor is (7, 1).
  const int n = SmallStage(c.y) + 1;
  if (n > kBossSmallStage) return Vec2i(NextBigStage(c.x), 0);
  return Vec2i(c.x, n);
}

int StageCoordinate::CountedFromOne(int v) { return NextBigStage(v); }

}  // namespace unearth
