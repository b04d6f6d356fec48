// The save store: 32-bit integers by key in a small SQLite file (or in memory). Every
// write is one autocommitted statement or one transaction, so the file is always a whole
// save. A file that
// is not an Unearth save is refused before anything writes to it, and left as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Opening, reading or writing the store failed. The message names the file and why.
class PrefsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrefsStore {
 public:
  // "Unea" in ASCII: marks the file as ours in the SQLite header.
  static constexpr std::int32_t kApplicationId = 0x556E6561;
  // Schema version this build reads and writes.
  static constexpr std::int32_t kUserVersion = 1;
  static constexpr const char* kFileName = "unearth.sqlite3";

  // Opens the save at `path`. An absent or empty file becomes a new save; anything
  // that is not an Unearth save this build can read throws PrefsError, file untouched.
  static PrefsStore OpenFile(const std::string& path);
  // A store that lives and dies with this object; nothing touches the disk.
  static PrefsStore OpenMemory();
  // `unearth.sqlite3` in the per-user data folder (SDL's pref path, which follows
  // XDG_DATA_HOME); creates the folder. Throws PrefsError when there is none.
  static std::string DefaultPath();
  // OpenFile(DefaultPath()).
  static PrefsStore OpenDefault() { return OpenFile(DefaultPath()); }

  PrefsStore(PrefsStore&& other) noexcept;
  PrefsStore& operator=(PrefsStore&& other) noexcept;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  ~PrefsStore();

  int Get(const std::string& key, int defaultValue) const;
  bool Has(const std::string& key) const;
  // Written at once; throws PrefsError when the write fails (disk full, file gone
  // read-only), so a lost save is never reported as kept.
  void Set(const std::string& key, int value);
  // Several keys in one transaction: after a crash or a kill the file holds all of
  // them or none. Throws PrefsError (nothing written) when it fails.
  void SetMany(const std::vector<std::pair<std::string, int>>& values);

  // The file path, or ":memory:".
  const std::string& Path() const { return path_; }
  bool InMemory() const { return inMemory_; }

  // Called after every successful Set (the event trace listens here).
  std::function<void(const std::string&, int)> onWrite;

 private:
  PrefsStore(sqlite3* db, std::string path, bool inMemory);
  void Prepare();
  void Close() noexcept;
  [[noreturn]] void Fail(const std::string& what) const;
  void Write(const std::string& key, int value);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  std::string path_;
  bool inMemory_ = false;
};

}  // namespace platform
