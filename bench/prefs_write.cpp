// Cost of one save write. PrefsStore::Set (a file in WAL mode, synchronous=NORMAL) is set
// against bare SQLite upserts on the same kind of file, in NORMAL and in FULL, and against
// the in-memory store, so the report reads as ratios. Files go in the build folder (a real
// disk, unlike a tmpfs /tmp). Also the cost of opening an existing save, checks included.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/PrefsStore.h"

namespace {

class BenchDir {
 public:
  BenchDir() {
    std::filesystem::create_directories(std::string(UNEARTH_BINARY_DIR) + "/bench-tmp");
    std::string pattern = std::string(UNEARTH_BINARY_DIR) + "/bench-tmp/prefs-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Keys the game writes, cycled so each write changes a row.
const char* const kKeys[] = {"RecentStageX", "RecentStageY", "Crystal", "vibration"};

void BM_PrefsStoreSetFile(benchmark::State& state) {
  BenchDir dir;
  platform::PrefsStore store = platform::PrefsStore::OpenFile(dir.File("unearth.sqlite3"));
  int i = 0;
  for (auto _ : state) {
    store.Set(kKeys[i & 3], i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PrefsStoreSetMemory(benchmark::State& state) {
  platform::PrefsStore store = platform::PrefsStore::OpenMemory();
  int i = 0;
  for (auto _ : state) {
    store.Set(kKeys[i & 3], i);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// The same upsert straight on SQLite; state.range(0) is the synchronous level (1 NORMAL, 2 FULL).
void BM_BareSqliteUpsert(benchmark::State& state) {
  BenchDir dir;
  sqlite3* db = nullptr;
  sqlite3_open(dir.File("bare.sqlite3").c_str(), &db);
  const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=" + std::to_string(state.range(0)) +
                            "; CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";
  sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                     "excluded.value",
                     -1, &stmt, nullptr);
  int i = 0;
  for (auto _ : state) {
    sqlite3_bind_text(stmt, 1, kKeys[i & 3], -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, i);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    ++i;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}

void BM_PrefsStoreGet(benchmark::State& state) {
  BenchDir dir;
  platform::PrefsStore store = platform::PrefsStore::OpenFile(dir.File("unearth.sqlite3"));
  for (int k = 0; k < 4; ++k) store.Set(kKeys[k], k);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.Get(kKeys[i & 3], -1));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// Opening an existing save: the header read, the read-only checks, then the real connection.
void BM_PrefsStoreOpenExisting(benchmark::State& state) {
  BenchDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  {
    platform::PrefsStore store = platform::PrefsStore::OpenFile(path);
    for (int k = 0; k < 4; ++k) store.Set(kKeys[k], k);
  }
  for (auto _ : state) {
    platform::PrefsStore store = platform::PrefsStore::OpenFile(path);
    benchmark::DoNotOptimize(store.Get(kKeys[0], -1));
  }
}

}  // namespace

BENCHMARK(BM_PrefsStoreSetFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteUpsert)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsStoreSetMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsStoreGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrefsStoreOpenExisting)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
