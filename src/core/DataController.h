// The gateway to saved progress: every read and write goes straight to the app's
// PrefsStore, so the store holds the only copy.
#pragma once

#include <cstdint>

#include "core/GameTypes.h"
#include "core/Singleton.h"

namespace platform {
class PrefsStore;
}

namespace unearth {

class DataController : public Singleton<DataController> {
 public:
  DataController();
  ~DataController() override;
  static constexpr const char* kRecentBigStage = "RecentBigStage";
  static constexpr const char* kRecentSmallStage = "RecentSmallStage";
  static constexpr const char* kDiamondLocal = "Diamond_Local";

  // Absent keys read as 0. Values are read back as stored, even ones the game never
  // writes; StageCoordinate gives the readings that are safe to index or count with.
  int RecentBigStage() const;
  void SetRecentBigStage(int v);
  int RecentSmallStage() const;
  void SetRecentSmallStage(int v);
  // (RecentBigStage, RecentSmallStage), read in this order; written x first, then y.
  Vec2i RecentStageV2i() const;
  void SetRecentStageV2i(const Vec2i& v);
  int Diamond_Local() const;
  void SetDiamond_Local(int v);
  // The coordinate counted from 1, as shown to the player.
  Vec2i RecentStageV2iForUser() const;

  // Running number of a stage counted from 0 (x * 5 + y), saturating at the int range.
  static std::int32_t TotalStageCount(const Vec2i& vec2Int);
  // (totalStage / 5, totalStage % 5), truncating toward zero.
  static Vec2i VectorStage(std::int32_t totalStage);

  void Load(FieldReader& r);

 private:
  // The app's store, or one in memory when the driver opened none.
  PrefsStore& Store() const;
  mutable std::unique_ptr<PrefsStore> fallback_;
};

}  // namespace unearth
