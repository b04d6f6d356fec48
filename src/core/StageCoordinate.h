// Safe readings of a saved stage coordinate. The store may hold values the game never
// writes (a hand-edited or foreign save): every place that indexes, counts or shows a
// coordinate goes through these, so no such value can index out of range or overflow.
#pragma once

#include <cstdint>

#include "core/GameTypes.h"

namespace unearth {

class StageCoordinate {
 public:
  static constexpr int kSmallStageCount = 5;  // small stages 0..3 dig, 4 is the boss
  static constexpr int kBossSmallStage = 4;

  // A small stage outside 0..4 reads as 0, the first stage of its big stage.
  static int SmallStage(int y);
  // The coordinate with its small stage read as above; the big stage is kept.
  static Vec2i Sanitized(const Vec2i& c);
  // x modulo count, never negative (big stage -1 of 3 records is record 2); 0 when
  // count is not positive.
  static int CatalogueIndex(int bigStage, int count);
  // x + 1, staying at the largest big stage instead of overflowing.
  static int NextBigStage(int x);
  // The stage after c: (x, y + 1) while y + 1 <= 4, else (x + 1, 0).
  static Vec2i Next(const Vec2i& c);
  // v + 1 for display, without overflow.
  static int CountedFromOne(int v);
};

}  // namespace unearth
