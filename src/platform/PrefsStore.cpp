#include "platform/PrefsStore.h"

#include <SDL.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <limits>
#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN__
#include "platform/web/Browser.h"
#endif

namespace platform {

namespace {

constexpr const char* kSchema = "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr std::size_t kHeaderSize = 100;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw PrefsError("cannot use " + Quoted(path) + " as the save: " + reason +
                   "; the file is left as it was");
}

[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason) {
  throw PrefsError("cannot create the save " + Quoted(path) + ": " + reason);
}

std::string AbsolutePath(const std::string& path) {
  if (path.front() == '/') return path;
  std::vector<char> cwd(4096);
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return "./" + path;
    cwd.resize(cwd.size() * 2);
  }
  std::string dir = cwd.data();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + path;
}

std::string Hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The fields of the 100-byte SQLite header that tell whose file this is and whether it
// is whole. Reading them raw lets us refuse a foreign file before SQLite opens it.
struct SqliteHeader {
  std::uint32_t pageSize = 0;
  std::uint32_t pageCount = 0;  // 0 when the header's count is not to be trusted
  std::int32_t userVersion = 0;
  std::int32_t applicationId = 0;
};

bool ParseHeader(const unsigned char* h, SqliteHeader& out) {
  static const char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
  const std::uint32_t rawPage = (std::uint32_t{h[16]} << 8) | h[17];
  out.pageSize = rawPage == 1 ? 65536u : rawPage;
  // The stored page count is valid only when the change counter matches the
  // "version valid for" number (older writers left it stale).
  if (BigEndian32(h + 24) == BigEndian32(h + 92)) out.pageCount = BigEndian32(h + 28);
  out.userVersion = static_cast<std::int32_t>(BigEndian32(h + 60));
  out.applicationId = static_cast<std::int32_t>(BigEndian32(h + 68));
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// "file:" URI of an absolute path, for the query parameters below.
std::string FileUri(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : absolutePath) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '%' || c == '?' || c == '#') {
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    } else {
      uri += c;
    }
  }
  return uri;
}

// A read-only connection for the checks; closed on every path out. Without a log
// beside the file it opens the file as immutable, so SQLite creates no -wal or -shm
// next to a file that may not be ours; with a log it must read it (the latest commits
// are there), and it removes the index file it had to create.
class ReadOnlyDb {
 public:
  explicit ReadOnlyDb(const std::string& path) : shm_(path + "-shm") {
    const bool hasLog = Exists(path + "-wal");
    shmExisted_ = Exists(shm_);
    const std::string uri = FileUri(path) + (hasLog ? "" : "?immutable=1");
    rc_ = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }
  ~ReadOnlyDb() {
    sqlite3_close_v2(db_);
    if (!shmExisted_) unlink(shm_.c_str());
  }
  ReadOnlyDb(const ReadOnlyDb&) = delete;
  ReadOnlyDb& operator=(const ReadOnlyDb&) = delete;
  int OpenResult() const { return rc_; }
  sqlite3* Handle() const { return db_; }
  std::string Error() const { return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc_); }

 private:
  sqlite3* db_ = nullptr;
  int rc_ = SQLITE_OK;
  std::string shm_;
  bool shmExisted_ = false;
};

// Runs a query and collects every row's columns as text; false (with the error in
// `error`) when SQLite fails, which on these read-only checks means a damaged file.
bool QueryRows(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>& rows, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

void CheckIdAndVersion(const std::string& path, std::int32_t applicationId, std::int32_t userVersion) {
  if (applicationId == 0) {
    Refuse(path, "a SQLite database without Unearth's application_id (another program's file)");
  }
  if (applicationId != PrefsStore::kApplicationId) {
    Refuse(path, "a SQLite database of another application (application_id " +
                     Hex32(static_cast<std::uint32_t>(applicationId)) + ", Unearth's is " +
                     Hex32(static_cast<std::uint32_t>(PrefsStore::kApplicationId)) + ")");
  }
  if (userVersion > PrefsStore::kUserVersion) {
    Refuse(path, "saved by a newer version of Unearth (user_version " + std::to_string(userVersion) +
                     ", this build reads up to " + std::to_string(PrefsStore::kUserVersion) + ")");
  }
  if (userVersion < 1) Refuse(path, "unknown save version (user_version " + std::to_string(userVersion) + ")");
}

// Everything that decides whether the file is ours and whole, without a single write.
void CheckExistingSave(const std::string& path, const unsigned char* header, std::uint64_t fileSize) {
  SqliteHeader h;
  if (!ParseHeader(header, h)) Refuse(path, "not a SQLite database");
  CheckIdAndVersion(path, h.applicationId, h.userVersion);
  if (h.pageCount != 0 && std::uint64_t{h.pageCount} * h.pageSize > fileSize) {
    Refuse(path, "damaged: truncated (its header counts " + std::to_string(std::uint64_t{h.pageCount} * h.pageSize) +
                     " bytes, the file has " + std::to_string(fileSize) + ")");
  }

  ReadOnlyDb db(path);
  if (db.OpenResult() != SQLITE_OK) Refuse(path, "cannot open it (" + db.Error() + ")");
  std::vector<std::vector<std::string>> rows;
  std::string error;
  // The header can lag behind the write-ahead log; the pragmas see the latest commit.
  if (!QueryRows(db.Handle(), "PRAGMA application_id", rows, error) ||
      !QueryRows(db.Handle(), "PRAGMA user_version", rows, error)) {
    Refuse(path, "damaged (" + error + ")");
  }
  if (rows.size() == 2 && rows[0].size() == 1 && rows[1].size() == 1) {
    CheckIdAndVersion(path, static_cast<std::int32_t>(std::strtol(rows[0][0].c_str(), nullptr, 10)),
                      static_cast<std::int32_t>(std::strtol(rows[1][0].c_str(), nullptr, 10)));
  }

  rows.clear();
  if (!QueryRows(db.Handle(), "PRAGMA quick_check", rows, error)) Refuse(path, "damaged (" + error + ")");
  if (rows.empty() || rows[0].empty() || rows[0][0] != "ok") {
    Refuse(path, "damaged (integrity check: " + (rows.empty() || rows[0].empty() ? "no answer" : rows[0][0]) + ")");
  }

  rows.clear();
  if (!QueryRows(db.Handle(), "SELECT type, name FROM sqlite_master ORDER BY name", rows, error)) {
    Refuse(path, "damaged (" + error + ")");
  }
  bool hasPrefs = false;
  for (const auto& row : rows) {
    if (row[0] == "table" && row[1] == "prefs") {
      hasPrefs = true;
    } else if (!(row[0] == "index" && row[1] == "sqlite_autoindex_prefs_1")) {
      Refuse(path, "not an Unearth save (unexpected " + row[0] + " " + Quoted(row[1]) + ")");
    }
  }
  if (!hasPrefs) Refuse(path, "not an Unearth save (no prefs table)");

  rows.clear();
  if (!QueryRows(db.Handle(), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid", rows,
                 error)) {
    Refuse(path, "damaged (" + error + ")");
  }
  const std::vector<std::vector<std::string>> expected = {{"key", "TEXT", "0", "1"}, {"value", "INTEGER", "1", "0"}};
  if (rows != expected) Refuse(path, "not an Unearth save (the prefs table has other columns)");

  rows.clear();
  if (!QueryRows(db.Handle(),
                 "SELECT key FROM prefs WHERE typeof(key) <> 'text' OR typeof(value) <> 'integer' "
                 "OR value < -2147483648 OR value > 2147483647 LIMIT 1",
                 rows, error)) {
    Refuse(path, "damaged (" + error + ")");
  }
  if (!rows.empty()) Refuse(path, "damaged (key " + Quoted(rows[0][0]) + " does not hold a 32-bit integer)");
}

#ifdef __EMSCRIPTEN__
// In a browser the save folder is copied to IndexedDB between frames: a rollback journal
// leaves the whole save in its one file after every write, where a write-ahead log would
// keep recent writes in a second file the copy could catch half-way.
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
#endif

void Exec(sqlite3* db, const char* sql, const std::string& what) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string reason = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw PrefsError(what + ": " + reason);
  }
}

void CreateSchema(sqlite3* db, const std::string& what) {
  const std::string sql = "BEGIN; PRAGMA application_id=" + std::to_string(PrefsStore::kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(PrefsStore::kUserVersion) + "; " + kSchema +
                          "; COMMIT;";
  Exec(db, sql.c_str(), what);
}

// A run killed while creating a save leaves its half-made temporary file (and the file's
// journal) beside the save. The next creation clears those that are old enough that no
// other run can still be making them; a younger one may be another start's, and stays.
void RemoveStaleTemps(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = path.substr(slash + 1) + ".new-";
  constexpr std::time_t kStaleSeconds = 60;
  const std::time_t now = std::time(nullptr);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());  // mkstemp's six characters, then maybe a suffix
    if (rest.size() < 6) continue;
    const std::string suffix = rest.substr(6);
    if (!suffix.empty() && suffix != "-journal" && suffix != "-wal" && suffix != "-shm") continue;
    const std::string full = folder + "/" + name;
    struct stat st {};
    if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleSeconds) {
      stale.push_back(full);
    }
  }
  closedir(dir);
  for (const auto& file : stale) std::remove(file.c_str());
}

// Builds a complete new save beside `path` and moves it into place, so a crash while
// creating leaves either no save or a whole one, never a half-made file at `path`.
// Where there was no file, it is linked in, so a save another run made meanwhile is
// never replaced (the caller then checks that one); an empty file is replaced.
void CreateNewSave(const std::string& path, bool replaceEmptyFile) {
  RemoveStaleTemps(path);
  std::string temp = path + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) CannotCreate(path, std::strerror(errno));
  close(fd);

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  try {
    if (rc != SQLITE_OK) throw PrefsError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    CreateSchema(db, "cannot create the save " + Quoted(path));
    Exec(db, kJournalMode, "cannot create the save " + Quoted(path));
  } catch (const PrefsError& e) {
    sqlite3_close_v2(db);
    std::remove(temp.c_str());
    CannotCreate(path, e.what());
  }
  sqlite3_close_v2(db);  // last connection: the log is folded in and removed
  if (!replaceEmptyFile) {
    if (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST) {
      std::remove(temp.c_str());
      return;
    }
    // Some file systems have no hard links; there the rename below has to do.
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    CannotCreate(path, reason);
  }
}

}  // namespace

PrefsStore::PrefsStore(sqlite3* db, std::string path, bool inMemory)
    : db_(db), path_(std::move(path)), inMemory_(inMemory) {}

PrefsStore::PrefsStore(PrefsStore&& other) noexcept
    : onWrite(std::move(other.onWrite)),
      db_(std::exchange(other.db_, nullptr)),
      get_(std::exchange(other.get_, nullptr)),
      set_(std::exchange(other.set_, nullptr)),
      path_(std::move(other.path_)),
      inMemory_(other.inMemory_) {}

PrefsStore& PrefsStore::operator=(PrefsStore&& other) noexcept {
  if (this != &other) {
    Close();
    onWrite = std::move(other.onWrite);
    db_ = std::exchange(other.db_, nullptr);
    get_ = std::exchange(other.get_, nullptr);
    set_ = std::exchange(other.set_, nullptr);
    path_ = std::move(other.path_);
    inMemory_ = other.inMemory_;
  }
  return *this;
}

PrefsStore::~PrefsStore() { Close(); }

void PrefsStore::Close() noexcept {
  sqlite3_finalize(get_);
  sqlite3_finalize(set_);
  sqlite3_close_v2(db_);
  get_ = set_ = nullptr;
  db_ = nullptr;
}

PrefsStore PrefsStore::OpenFile(const std::string& requested) {
  if (requested.empty()) throw PrefsError("cannot use an empty path as the save");
  // Messages name the full path, and SQLite never sees a name it would read as
  // something other than a file (":memory:", a "file:" URI).
  const std::string path = AbsolutePath(requested);

  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) Refuse(path, std::strerror(errno));
      // A link to nothing: creating beside it would not replace it, and writing through
      // it would make a file somewhere the player did not name.
      struct stat link {};
      if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::vector<char> target(4096);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size() - 1);
        const std::string to = n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string("?");
        Refuse(path, "it is a link to " + Quoted(to) + ", which does not exist");
      }
      CreateNewSave(path, false);
      continue;
    }
    if (S_ISDIR(st.st_mode)) Refuse(path, "it is a directory");
    if (!S_ISREG(st.st_mode)) Refuse(path, "not a regular file");

    unsigned char header[kHeaderSize] = {};
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) Refuse(path, std::string("cannot read it (") + std::strerror(errno) + ")");
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(kHeaderSize)) {
      const ssize_t n = read(fd, header + got, kHeaderSize - static_cast<std::size_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const std::string reason = std::strerror(errno);
        close(fd);
        Refuse(path, "cannot read it (" + reason + ")");
      }
      if (n == 0) break;
      got += n;
    }
    close(fd);

    if (st.st_size == 0 && got == 0) {
      if (access(path.c_str(), W_OK) != 0) Refuse(path, std::string("cannot write it (") + std::strerror(errno) + ")");
      CreateNewSave(path, true);  // an empty file holds no save: replace it with a new one
      continue;
    }
    if (got < static_cast<ssize_t>(kHeaderSize)) Refuse(path, "not a SQLite database (too short)");
    CheckExistingSave(path, header, static_cast<std::uint64_t>(st.st_size));

    // Only now, with the file known to be ours, may anything write to it.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    PrefsStore store(db, path, false);
    if (rc != SQLITE_OK) store.Fail("cannot open the save");
    if (sqlite3_db_readonly(db, "main") == 1) Refuse(path, "cannot write it (read-only)");
    sqlite3_busy_timeout(db, 2000);
    Exec(db, kJournalMode, "cannot open the save " + Quoted(path));
    Exec(db, "PRAGMA synchronous=NORMAL", "cannot open the save " + Quoted(path));
    store.Prepare();
    return store;
  }
  CannotCreate(path, "it changed while it was being created");
}

PrefsStore PrefsStore::OpenMemory() {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  PrefsStore store(db, ":memory:", true);
  if (rc != SQLITE_OK) store.Fail("cannot open an in-memory save");
  CreateSchema(db, "cannot open an in-memory save");
  store.Prepare();
  return store;
}

std::string PrefsStore::DefaultPath() {
  char* folder = SDL_GetPrefPath("Unearth", "Unearth");
  if (!folder) throw PrefsError(std::string("no per-user data folder for the save: ") + SDL_GetError());
  std::string path = std::string(folder) + kFileName;
  SDL_free(folder);
  return path;
}

void PrefsStore::Prepare() {
  if (sqlite3_prepare_v3(db_, "SELECT value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get_,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_,
                         "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) != SQLITE_OK) {
    Fail("cannot prepare the save");
  }
}

void PrefsStore::Fail(const std::string& what) const {
  const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
  if (get_) sqlite3_reset(get_);
  if (set_) sqlite3_reset(set_);
  throw PrefsError(what + " " + Quoted(path_) + ": " + reason);
}

int PrefsStore::Get(const std::string& key, int defaultValue) const {
  sqlite3_reset(get_);
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(get_);
  int result = defaultValue;
  if (rc == SQLITE_ROW) {
    const sqlite3_int64 v = sqlite3_column_int64(get_, 0);
    if (sqlite3_column_type(get_, 0) != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
      sqlite3_reset(get_);
      throw PrefsError("the save " + Quoted(path_) + " is damaged: key " + Quoted(key) +
                       " does not hold a 32-bit integer");
    }
    result = static_cast<int>(v);
  } else if (rc != SQLITE_DONE) {
    Fail("cannot read key " + Quoted(key) + " from the save");
  }
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return result;
}

bool PrefsStore::Has(const std::string& key) const {
  sqlite3_reset(get_);
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(get_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read key " + Quoted(key) + " from the save");
  sqlite3_reset(get_);
  sqlite3_clear_bindings(get_);
  return rc == SQLITE_ROW;
}

void PrefsStore::Set(const std::string& key, int value) {
  Write(key, value);
#ifdef __EMSCRIPTEN__
  if (!inMemory_) web::SaveWritten();  // the page copies the save to IndexedDB soon
#endif
  if (onWrite) onWrite(key, value);
}

void PrefsStore::SetMany(const std::vector<std::pair<std::string, int>>& values) {
  if (values.empty()) return;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot write to the save");
  try {
    for (const auto& [key, value] : values) Write(key, value);
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string reason = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw PrefsError("cannot write to the save " + Quoted(path_) + ": " + reason);
  }
#ifdef __EMSCRIPTEN__
  if (!inMemory_) web::SaveWritten();
#endif
  // Listeners hear of the keys only once they are all kept.
  if (onWrite)
    for (const auto& [key, value] : values) onWrite(key, value);
}

void PrefsStore::Write(const std::string& key, int value) {
  sqlite3_reset(set_);
  sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int64(set_, 2, value);
  if (sqlite3_step(set_) != SQLITE_DONE) Fail("cannot write key " + Quoted(key) + " to the save");
  sqlite3_reset(set_);
  sqlite3_clear_bindings(set_);
}

}  // namespace platform
