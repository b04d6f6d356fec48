#include "core/DataController.h"

#include <algorithm>
#include <limits>

#include "platform/PrefsStore.h"

namespace unearth {

DataController::DataController() = default;
DataController::~DataController() = default;

void DataController::Load(FieldReader&) {}

PrefsStore& DataController::Store() const {
  if (PrefsStore* p = Object().GetScene().App().Prefs()) return *p;
  // Without a store from the driver the game still runs; progress lasts this run only.
  if (!fallback_) {
    Object().GetScene().App().Log(LogLevel::Warning, "no save store opened: progress is kept in memory only");
    fallback_ = std::make_unique<PrefsStore>(PrefsStore::OpenMemory());
  }
  return *fallback_;
}

// Values no game writes (a hand-edited save) read as the nearest sound one, as the small
// stage does: no big stage before the first, no count of crystals below none.
int DataController::RecentBigStage() const { return std::max(0, Store().Get(kRecentBigStage, 0)); }
void DataController::SetRecentBigStage(int v) { Store().Set(kRecentBigStage, v); }
int DataController::RecentSmallStage() const { return Store().Get(kRecentSmallStage, 0); }
void DataController::SetRecentSmallStage(int v) { Store().Set(kRecentSmallStage, v); }

Vec2i DataController::RecentStageV2i() const {
  const int x = RecentBigStage();
  const int y = RecentSmallStage();
  return Vec2i(x, y);
}

void DataController::SetRecentStageV2i(const Vec2i& v) {
  SetRecentBigStage(v.x);
  SetRecentSmallStage(v.y);
}

int DataController::Diamond_Local() const { return std::max(0, Store().Get(kDiamondLocal, 0)); }
void DataController::SetDiamond_Local(int v) { Store().Set(kDiamondLocal, v); }

Vec2i DataController::RecentStageV2iForUser() const {
  const Vec2i c = RecentStageV2i();
  const int max = std::numeric_limits<int>::max();
  return Vec2i(c.x == max ? max : c.x + 1, c.y == max ? max : c.y + 1);
}

std::int32_t DataController::TotalStageCount(const Vec2i& vec2Int) {
  const std::int64_t total = static_cast<std::int64_t>(vec2Int.x) * 5 + vec2Int.y;
  if (total > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (total < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(total);
}

Vec2i DataController::VectorStage(std::int32_t totalStage) { return Vec2i(totalStage / 5, totalStage % 5); }

}  // namespace unearth
