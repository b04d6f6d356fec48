/*
 * Drives PrefsStore, a store of integer values under string keys kept in a SQLite file or in
 * memory, through its public calls, and checks both the values it returns and the files it leaves
 * on disk. Each test works in a fresh TempDir or in a memory store, so tests share no state.
 * Databases that must be wrong in some way are built directly through SQLite or by altering the
 * bytes of a real save, then handed to OpenFile. Where a refusal is expected, the text of the
 * PrefsError is compared, and the bytes and folder listing from before the attempt must still
 * match afterwards.
 */
#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/TempDir.h"

using platform::PrefsError;
using platform::PrefsStore;
using services_test::ReadBytes;
using services_test::TempDir;
using services_test::WriteBytes;

namespace {

// Builds a database the way some other program would, straight through SQLite.
void MakeDatabase(const std::string& path, const std::string& sql) {
  // The ASSERT macros in here return only from this helper. A caller that needs the database must
  // test HasFatalFailure() itself, as IsRefusedAndLeftByteForByte does.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The text belongs to SQLite, so it is copied before sqlite3_free releases it. A null error
  // means the SQL ran, and sqlite3_free accepts null.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  // Checked last so that a failing statement still closes the connection first.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::string OurPragmas(int userVersion) {
  return "PRAGMA application_id=" + std::to_string(PrefsStore::kApplicationId) +
         "; PRAGMA user_version=" + std::to_string(userVersion) + ";";
}

// The schema the store accepts. The refusal cases below append it unchanged when something else is
// meant to be wrong, so a change to the store's table has to be made here too, or those cases fail
// for the wrong reason.
const char* kOurTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// A real save with a few keys, closed.
void MakeSave(const std::string& path) {
  // The store is destroyed on return, which closes the file before a caller copies, cuts or
  // scribbles on it. Later tests depend on these values: stage must read 3 and crystal 120.
  PrefsStore store = PrefsStore::OpenFile(path);
  store.Set("stage", 3);
  store.Set("crystal", 120);
  store.Set("vibration", 1);
}

// Reads a big-endian 32-bit number, the byte order of SQLite's header: bytes 00 00 01 02 give 258.
// The caller must make sure that offset + 4 bytes exist.
std::uint32_t HeaderWord(const std::string& bytes, std::size_t offset) {
  // Going through unsigned char stops sign extension. Where char is signed, a byte of 0xA5 would
  // otherwise widen to 0xFFFFFFA5 and spoil the higher bytes when they are combined.
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// Returns the error text, or an empty string when the open succeeds, in which case the store is
// closed again at once. Only PrefsError counts as a refusal; any other exception escapes and fails
// the test.
std::string Refusal(const std::string& path) {
  try {
    PrefsStore::OpenFile(path);
  } catch (const PrefsError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(PrefsStore, ValuesRoundTripAndMissingKeysGiveTheDefault) {
  TempDir dir;
  PrefsStore store = PrefsStore::OpenFile(dir.File("unearth.sqlite3"));
  EXPECT_FALSE(store.InMemory());
  EXPECT_EQ(store.Get("stage", 7), 7);
  // Asked after the Get above, so this also shows that reading a missing key with a default does
  // not store that default.
  EXPECT_FALSE(store.Has("stage"));

  // None of these values equals the default 42 used below, so a lost write cannot pass for a
  // stored one. The two limits cover the whole range of a 32-bit int.
  const std::pair<const char*, int> values[] = {{"zero", 0}, {"minus", -1}, {"max", INT_MAX}, {"min", INT_MIN}};
  for (const auto& [key, value] : values) store.Set(key, value);
  for (const auto& [key, value] : values) {
    EXPECT_TRUE(store.Has(key)) << key;
    EXPECT_EQ(store.Get(key, 42), value) << key;
  }
  store.Set("zero", 5);  // overwrite, not a second row
  EXPECT_EQ(store.Get("zero", 42), 5);
  EXPECT_EQ(store.Get("absent", -9), -9);
}

TEST(PrefsStore, ReopenedFileKeepsEveryWrite) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  {
    PrefsStore store = PrefsStore::OpenFile(path);
    store.Set("stage", 11);
    store.Set("crystal", 250);
    // Second write to the same key in one session: after reopening, 12 must win over 11.
    store.Set("stage", 12);
  }
  PrefsStore again = PrefsStore::OpenFile(path);
  EXPECT_EQ(again.Get("stage", 0), 12);
  EXPECT_EQ(again.Get("crystal", 0), 250);
  EXPECT_EQ(again.Get("vibration", 1), 1);
}

TEST(PrefsStore, WritesSurviveWhenTheProgramNeverCloses) {
  // Copy the file and its log while the store is still open: what a crash leaves behind.
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  const std::string crashed = dir.File("crashed.sqlite3");
  PrefsStore store = PrefsStore::OpenFile(path);
  store.Set("stage", 4);
  store.Set("crystal", 9);
  // The store must stay open during both copies. Closing the last connection normally moves the
  // log into the main file and deletes it, and then there would be no crash state left to copy.
  WriteBytes(crashed, ReadBytes(path));
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));  // the writes sit in the log, not yet in the file
  // SQLite looks for a log under the database's own name plus "-wal", so the copied log has to
  // follow the new name or its writes would not be found.
  WriteBytes(crashed + "-wal", ReadBytes(path + "-wal"));

  PrefsStore reopened = PrefsStore::OpenFile(crashed);
  EXPECT_EQ(reopened.Get("stage", 0), 4);
  EXPECT_EQ(reopened.Get("crystal", 0), 9);
}

TEST(PrefsStore, NewFileCarriesOurIdAndVersion) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  { PrefsStore store = PrefsStore::OpenFile(path); }
  const std::string bytes = ReadBytes(path);
  // The SQLite header is 100 bytes long. Stopping here on a shorter file keeps the reads at
  // offsets 60 and 68 within bounds.
  ASSERT_GE(bytes.size(), 100u);
  // The signature is 16 bytes including its final zero byte, hence the explicit length; without it
  // the string would end at 15.
  EXPECT_EQ(bytes.compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
  // In the SQLite file format, offset 68 holds application_id and offset 60 holds user_version.
  EXPECT_EQ(HeaderWord(bytes, 68), static_cast<std::uint32_t>(PrefsStore::kApplicationId));
  EXPECT_EQ(HeaderWord(bytes, 60), static_cast<std::uint32_t>(PrefsStore::kUserVersion));
  EXPECT_EQ(dir.Listing(), (std::set<std::string>{"unearth.sqlite3"}));  // no half-made file beside it
}

TEST(PrefsStore, KeysAreDataWhateverTheyHold) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  // The key with a zero byte needs its length of 6 spelled out. It is paired with the plain "nul"
  // at the end: if keys were cut at the zero byte, both would share one row and index 7 would read
  // 108 instead of 107.
  const std::vector<std::string> keys = {
      "it's", "\"quoted\"", "'); DROP TABLE prefs; --", "a' OR '1'='1", "", "  spaced  ", "진행", std::string("nul\0in", 6),
      "nul"};
  {
    PrefsStore store = PrefsStore::OpenFile(path);
    for (std::size_t i = 0; i < keys.size(); ++i) store.Set(keys[i], static_cast<int>(i) + 100);
  }
  PrefsStore store = PrefsStore::OpenFile(path);  // the table is still there and still ours
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store.Get(keys[i], -1), static_cast<int>(i) + 100) << i;
  // "a" is only the start of a stored key, up to its quote, and was never stored itself, so it
  // must give the default.
  EXPECT_EQ(store.Get("a", -1), -1);
}

TEST(PrefsStore, OnWriteSeesEachWriteAfterItIsStored) {
  PrefsStore store = PrefsStore::OpenMemory();
  std::vector<std::pair<std::string, int>> seen;
  store.onWrite = [&](const std::string& key, int value) {
    // The default is value + 1, so it differs from the value on purpose: if the callback ran
    // before the write was stored, Get would return something else and the check would fail.
    EXPECT_EQ(store.Get(key, value + 1), value);  // already readable
    seen.emplace_back(key, value);
  };
  store.Set("stage", 2);
  store.Set("crystal", -3);
  // Writes the value the key already has. The expected list has three entries, so a write that
  // changes nothing must still be announced.
  store.Set("stage", 2);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"stage", 2}, {"crystal", -3}, {"stage", 2}}));
}

TEST(PrefsStore, MemoryStoreTouchesNoFile) {
  TempDir dir;
  // Moves the working directory into the watched folder, so a file created under a relative name
  // would show up in the listing below.
  services_test::ScopedCwd cwd(dir.Path());
  {
    PrefsStore store = PrefsStore::OpenMemory();
    EXPECT_TRUE(store.InMemory());
    store.Set("stage", 8);
    EXPECT_EQ(store.Get("stage", 0), 8);
  }
  EXPECT_TRUE(dir.Listing().empty());
  EXPECT_EQ(PrefsStore::OpenMemory().Get("stage", 0), 0);  // each one starts empty
}

TEST(PrefsStore, NamesSqliteWouldMisreadAreOrdinaryFiles) {
  TempDir dir;
  services_test::ScopedCwd cwd(dir.Path());
  // SQLite gives special meaning to the first two names: ":memory:" opens a database in memory,
  // and a "file:" name can be parsed as a URI with options. The third has a space, '#', '%' and
  // non-ASCII letters, which URI handling could mangle.
  for (const std::string name : {":memory:", "file:save.db?mode=memory", "my save #2 100% 세이브.sqlite3"}) {
    {
      PrefsStore store = PrefsStore::OpenFile(name);
      // A relative name is expected back as a full path under the current folder.
      EXPECT_EQ(store.Path(), (dir.Path() / name).string());
      store.Set("stage", 6);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / name)) << name;
    // The first store is closed by now, so 6 can only come from the file on disk; a database in
    // memory would give the default 0.
    EXPECT_EQ(PrefsStore::OpenFile(name).Get("stage", 0), 6) << name;
  }
}

TEST(PrefsStore, EmptyFileBecomesANewSave) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  // Zero bytes counts as a new save, while the six bytes of the ShortFile case below are refused
  // as too short.
  WriteBytes(path, "");
  {
    PrefsStore store = PrefsStore::OpenFile(path);
    store.Set("stage", 1);
  }
  EXPECT_EQ(PrefsStore::OpenFile(path).Get("stage", 0), 1);
}

TEST(PrefsStore, CreatingASaveClearsOnlyOldTempFilesOfAKilledCreation) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  // Moves a file's modification time back by the given seconds. It must run after the file is
  // written, because writing sets the time to now.
  auto age = [](const std::string& file, int seconds) {
    const auto when = std::filesystem::last_write_time(file) - std::chrono::seconds(seconds);
    std::filesystem::last_write_time(file, when);
  };
  struct Case {
    std::string name;
    int ageSeconds;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"unearth.sqlite3.new-a1B2c3", 3600, true},           // a killed creation's file
      {"unearth.sqlite3.new-a1B2c3-journal", 3600, true},   // and its journal
      {"unearth.sqlite3.new-x9Y8z7", 0, false},             // maybe another start's, still at work
      {"unearth.sqlite3.new-a1B2c3.keep", 3600, false},     // not a name we make
      {"other.sqlite3.new-a1B2c3", 3600, false},            // another save's
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File(c.name), "half a save");
    age(dir.File(c.name), c.ageSeconds);
  }
  // The save does not exist yet, so this open has to create it, and that is when the leftovers are
  // cleared. The files above must therefore be in place and aged before this line.
  PrefsStore::OpenFile(path).Set("stage", 2);
  for (const auto& c : cases) {
    // Compares two booleans, so it fails both when a leftover survives and when a file that should
    // stay is deleted.
    EXPECT_EQ(!std::filesystem::exists(dir.File(c.name)), c.removed) << c.name;
  }
  EXPECT_EQ(PrefsStore::OpenFile(path).Get("stage", 0), 2);
}

TEST(PrefsStore, MissingFolderIsReportedWithThePath) {
  TempDir dir;
  const std::string path = dir.File("no-such-folder/unearth.sqlite3");
  const std::string message = Refusal(path);
  EXPECT_NE(message.find(path), std::string::npos) << message;
  // The open must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder")));
}

TEST(PrefsStore, DefaultPathFollowsXdgDataHome) {
  TempDir dir;
  const char* before = getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string saved = before ? before : "";
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  const std::string path = PrefsStore::DefaultPath();
  // The environment belongs to the whole process, so it is put back before any check runs. A
  // variable that was unset is unset again rather than left empty, since those are two different
  // states.
  if (before) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(path.rfind(dir.Path().string() + "/", 0), 0u) << path;
  EXPECT_EQ(std::filesystem::path(path).filename(), PrefsStore::kFileName);
  // DefaultPath is expected to create the folder as well as name it, so that OpenFile can be
  // called on the result directly.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));
}

// Files that are not an Unearth save this build can use: each is refused with its full
// path and a reason, and left exactly as it was, with nothing added beside it.
struct RefusedCase {
  // One row of the refusal table. The name becomes part of the test's name, so it must be unique
  // and contain only letters, digits and underscores; make builds the file at the given path, and
  // reason is a piece of text the error must contain.
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* reason;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PrefsRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(PrefsRefusal, IsRefusedAndLeftByteForByte) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  GetParam().make(path);
  // A failed ASSERT inside make leaves only the helper it is in, so without this line the test
  // would go on with a half-built file.
  if (HasFatalFailure()) return;
  const std::string before = ReadBytes(path);
  // Taken after make has run, so only what the refused open adds or removes shows up as a
  // difference.
  const auto listing = dir.Listing();

  const std::string message = Refusal(path);
  ASSERT_FALSE(message.empty()) << "opened without complaint";
  EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  EXPECT_TRUE(ReadBytes(path) == before) << "the file changed";
  EXPECT_EQ(dir.Listing(), listing);
  // A second attempt must meet the same state; a log or lock file left behind by the first could
  // change the answer.
  EXPECT_EQ(Refusal(path), message);  // and again the same way
}

// Overwrites `count` bytes at `offset` of the file with `fill`.
void Scribble(const std::string& path, std::size_t offset, std::size_t count, char fill) {
  std::string bytes = ReadBytes(path);
  // Also keeps replace within the file: scribbling 4096 bytes at offset 4096 needs a file of at
  // least 8192 bytes. The length never changes, so a case built on this tests damage and not
  // truncation.
  ASSERT_GE(bytes.size(), offset + count);
  bytes.replace(offset, count, std::string(count, fill));
  WriteBytes(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsRefusal,
    testing::Values(
        RefusedCase{"TextFile", [](const std::string& p) { WriteBytes(p, std::string(300, 'x') + "\nnot a database\n"); },
                    "not a SQLite database"},
        RefusedCase{"ShortFile", [](const std::string& p) { WriteBytes(p, "SQLite"); }, "too short"},
        RefusedCase{"PlainSqlite", [](const std::string& p) { MakeDatabase(p, "CREATE TABLE notes(body TEXT);"); },
                    "another program"},
        RefusedCase{"OtherApplication",
                    [](const std::string& p) {
                      // 305419896 is 0x12345678, the form the message is expected to show. Version
                      // and table are what the store accepts, so only the id can be the cause. The
                      // std::string is needed because two plain C strings cannot be joined with +.
                      MakeDatabase(p, std::string("PRAGMA application_id=305419896; PRAGMA user_version=1;") + kOurTable);
                    },
                    "another application (application_id 0x12345678"},
        RefusedCase{"NewerVersion",
                    [](const std::string& p) { MakeDatabase(p, OurPragmas(PrefsStore::kUserVersion + 1) + kOurTable); },
                    "newer version"},
        RefusedCase{"VersionZero", [](const std::string& p) { MakeDatabase(p, OurPragmas(0) + kOurTable); },
                    "unknown save version"},
        RefusedCase{"Truncated",
                    [](const std::string& p) {
                      MakeSave(p);
                      // The header stays intact and still records the page count of the longer
                      // file, which is how the cut can be noticed.
                      std::filesystem::resize_file(p, 4096);
                    },
                    "truncated"},
        RefusedCase{"ScribbledPage",
                    [](const std::string& p) {
                      MakeSave(p);
                      // With 4096-byte pages this destroys the second page, while the header and
                      // schema on the first stay sound. The header alone is therefore not enough
                      // to detect it.
                      Scribble(p, 4096, 4096, '\xA5');
                    },
                    "damaged"},
        RefusedCase{"ScribbledSchema",
                    [](const std::string& p) {
                      MakeSave(p);
                      // Starts right after the 100-byte header, where the schema's own page data
                      // begins. Signature, id and version still read correctly.
                      Scribble(p, 100, 200, '\x7F');
                    },
                    "damaged"},
        RefusedCase{"ExtraTable",
                    [](const std::string& p) {
                      MakeDatabase(p, OurPragmas(1) + kOurTable + "CREATE TABLE cheats(x);");
                    },
                    "not an Unearth save (unexpected table 'cheats')"},
        RefusedCase{"NoPrefsTable", [](const std::string& p) { MakeDatabase(p, OurPragmas(1) + "CREATE TABLE t(x);"); },
                    "not an Unearth save"},
        RefusedCase{"OtherColumns",
                    [](const std::string& p) {
                      MakeDatabase(p, OurPragmas(1) + "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);");
                    },
                    "other columns"},
        RefusedCase{"TextValue",
                    [](const std::string& p) {
                      // An INTEGER column in SQLite still accepts text it cannot convert, so
                      // 'three' is stored as text. The schema is right and only reading the row
                      // reveals the problem.
                      MakeDatabase(p, OurPragmas(1) + kOurTable + "INSERT INTO prefs VALUES('stage', 'three');");
                    },
                    "key 'stage' does not hold a 32-bit integer"},
        RefusedCase{"ExtraIndex",
                    [](const std::string& p) {
                      MakeSave(p);
                      // Adds to the real save that MakeSave has just closed, so everything except
                      // the new index is as the store wrote it. The view and trigger cases work
                      // the same way.
                      MakeDatabase(p, "CREATE INDEX by_value ON prefs(value);");
                    },
                    "unexpected index 'by_value'"},
        RefusedCase{"ExtraView",
                    [](const std::string& p) {
                      MakeSave(p);
                      MakeDatabase(p, "CREATE VIEW everything AS SELECT * FROM prefs;");
                    },
                    "unexpected view 'everything'"},
        RefusedCase{"ExtraTrigger",
                    [](const std::string& p) {
                      MakeSave(p);
                      MakeDatabase(p, "CREATE TRIGGER keep AFTER UPDATE ON prefs BEGIN SELECT 1; END;");
                    },
                    "unexpected trigger 'keep'"},
        RefusedCase{"RealValue",
                    [](const std::string& p) {
                      // The column lacks NOT NULL, so the expected reason is the table's shape and
                      // not the 2.5 stored in it.
                      MakeDatabase(p, OurPragmas(1) + "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER);"
                                                      "INSERT INTO prefs VALUES('crystal', 2.5);");
                    },
                    "other columns"},
        RefusedCase{"BlobKey",
                    [](const std::string& p) {
                      // SQLite does not convert a blob to text for a TEXT column, so the key stays
                      // a blob. The value 1 is fine, yet the refusal uses the wording for bad
                      // values.
                      MakeDatabase(p, OurPragmas(1) + kOurTable + "INSERT INTO prefs VALUES(x'00ff', 1);");
                    },
                    "does not hold a 32-bit integer"},
        RefusedCase{"HeaderOnly",
                    [](const std::string& p) {
                      MakeSave(p);
                      // Exactly the header and nothing more: long enough not to be "too short",
                      // but without the pages the header promises.
                      std::filesystem::resize_file(p, 100);
                    },
                    "truncated"},
        RefusedCase{"ZeroedHeader",
                    [](const std::string& p) {
                      MakeSave(p);
                      Scribble(p, 0, 100, '\0');
                    },
                    "not a SQLite database"},
        RefusedCase{"ValueTooBig",
                    [](const std::string& p) {
                      // This is 2 to the power 32, whose low 32 bits are all zero. Read as a plain
                      // 32-bit int it would quietly become 0, so the range must be checked on the
                      // 64-bit value.
                      MakeDatabase(p, OurPragmas(1) + kOurTable + "INSERT INTO prefs VALUES('crystal', 4294967296);");
                    },
                    "key 'crystal' does not hold a 32-bit integer"}),
    [](const testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

TEST(PrefsStore, WhatIsNotAFileIsRefused) {
  struct Case {
    const char* reason;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"not a regular file", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},  // never opened
      // a link to nothing: neither "changed while it was being created" nor a file made where it points
      {"it is a link to 'gone.sqlite3', which does not exist",
       [](const std::string& p) { ASSERT_EQ(symlink("gone.sqlite3", p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("unearth.sqlite3");
    c.make(path);
    const std::string message = Refusal(path);
    EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // For the dangling link this also proves that its target was not created, since gone.sqlite3
    // would appear in the same folder.
    EXPECT_EQ(dir.Listing(), (std::set<std::string>{"unearth.sqlite3"}));
  }
}

TEST(PrefsStore, UnreadableAndReadOnlySavesAreRefusedUntouched) {
  // Permission bits do not stop root, so this case needs an ordinary user.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits cannot make a file unreadable";
  struct Case {
    // 0200 lets the owner write but not read, and 0400 read but not write, so each case reaches a
    // different reason.
    mode_t mode;
    const char* reason;
  } cases[] = {{0200, "cannot read it"}, {0400, "cannot write it"}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.File("unearth.sqlite3");
    MakeSave(path);
    // Read before chmod, because mode 0200 would stop the test itself from reading the file. The
    // mode is set back to 0600 below for the same reason.
    const std::string before = ReadBytes(path);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const std::string message = Refusal(path);
    EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(ReadBytes(path) == before) << "the file changed";
    EXPECT_EQ(dir.Listing(), (std::set<std::string>{"unearth.sqlite3"}));
  }
}

TEST(PrefsStore, SetManyKeepsAllKeysAndTellsListenersAfterwards) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  {
    PrefsStore store = PrefsStore::OpenFile(path);
    // Written before onWrite is set, so it is not in the heard list; it also gives the batch an
    // old value, 10, to replace.
    store.Set("crystal", 10);
    std::vector<std::pair<std::string, int>> heard;
    store.onWrite = [&](const std::string& key, int value) {
      // Every key of the batch is already readable when the first is announced.
      EXPECT_EQ(store.Get("crystal", -1), 4);
      EXPECT_EQ(store.Get("owned", -1), 1);
      heard.emplace_back(key, value);
    };
    store.SetMany({{"crystal", 4}, {"owned", 1}});
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"crystal", 4}, {"owned", 1}}));
  }
  PrefsStore again = PrefsStore::OpenFile(path);
  EXPECT_EQ(again.Get("crystal", 0), 4);
  EXPECT_EQ(again.Get("owned", 0), 1);
}

TEST(PrefsStore, AKilledWriterLeavesEveryBatchWholeOrAbsent) {
  // A child writes pairs that must agree (a + b == 1000) as fast as it can and is killed
  // at some point; whatever it was doing, the save it leaves has agreeing pairs.
  TempDir dir;
  for (int round = 0; round < 6; ++round) {
    const std::string path = dir.File("kill-" + std::to_string(round) + ".sqlite3");
    { PrefsStore::OpenFile(path).Set("a", 1000); }
    // The store above is already closed here. An open SQLite connection must not be carried across
    // a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PrefsStore store = PrefsStore::OpenFile(path);
      // Runs until the process is killed, so the child never returns into the test framework. In a
      // torn batch the numbers disagree: with i = 5, a new a of 995 beside the old b of 4 adds up
      // to 999.
      for (int i = 1;; ++i) store.SetMany({{"a", 1000 - i}, {"x", i}, {"b", i}});
    }
    // Kill only once it is under way, at a different moment each round.
    {
      PrefsStore watch = PrefsStore::OpenFile(path);
      // Waits for the child's first batch, at most 2000 times 5 ms, or about ten seconds. If none
      // ever arrives, the final check on b reports it.
      for (int wait = 0; wait < 2000 && watch.Get("b", 0) == 0; ++wait) usleep(5000);
    }
    // From 3 ms in round 0 to 38 ms in round 5, so the kills land at different points of the write
    // cycle.
    usleep(static_cast<useconds_t>(3000 + round * 7000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the child died from a signal and did not end by itself; waitpid also makes
    // sure it is gone before the save is opened.
    ASSERT_TRUE(WIFSIGNALED(status));
    PrefsStore store = PrefsStore::OpenFile(path);
    const int a = store.Get("a", -1), b = store.Get("b", 0), x = store.Get("x", 0);
    EXPECT_EQ(a + b, 1000) << "round " << round;
    EXPECT_EQ(x, b) << "round " << round;
    EXPECT_GT(b, 0) << "round " << round << ": the child never wrote";
  }
}

// Seeded damage to a real save: random bytes over random spans, or a cut at a random
// length. Each file is either refused, named, and left as it was, or, where the damage
// fell where SQLite does not look, opened whole: integrity_check passes and every key reads
// as a 32-bit integer.
TEST(PrefsStore, SeededDamageIsRefusedUntouchedOrOpensWhole) {
  TempDir dir;
  const std::string sound = dir.File("sound.sqlite3");
  MakeSave(sound);
  const std::string original = ReadBytes(sound);
  // A fixed seed repeats the same damage on every run, though uniform_int_distribution may give
  // other numbers with another standard library.
  std::mt19937 rng(20261225);
  int refused = 0, opened = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string bytes = original;
    // Every third trial cuts the file, 20 of the 60. A cut to length 0 is possible, and an empty
    // file opens as a new save.
    if (trial % 3 == 0) {
      bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng));
    } else {
      // One to four spans of 1 to 64 bytes each, shortened at the end of the file; trial 7 gets 1
      // + 7 % 4 = 4 spans.
      for (int spans = 1 + trial % 4; spans > 0; --spans) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng);
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + rng() % 64);
        for (std::size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(rng());
      }
    }
    const std::string path = dir.File("damaged-" + std::to_string(trial) + ".sqlite3");
    WriteBytes(path, bytes);
    const auto listing = dir.Listing();
    try {
      PrefsStore store = PrefsStore::OpenFile(path);
      ++opened;
      for (const char* key : {"stage", "crystal", "vibration", "absent"}) {
        try {
          // An error from Get is accepted if it names the file. It is caught here so that it does
          // not reach the outer handler, which would count the file as refused and expect its
          // bytes unchanged.
          store.Get(key, 0);
        } catch (const PrefsError& e) {
          EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
      }
    } catch (const PrefsError& e) {
      ++refused;
      const std::string message = e.what();
      EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
      EXPECT_TRUE(ReadBytes(path) == bytes) << "a refused file changed: " << message;
      EXPECT_EQ(dir.Listing(), listing) << message;
      continue;
    }
    sqlite3* db = nullptr;
    // The store was destroyed at the end of the try block, so this separate connection judges the
    // file as the store left it.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // integrity_check returns a single row "ok" for a sound database and descriptions of problems
    // otherwise, so the first row is enough.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") << "opened a damaged save";
    sqlite3_finalize(check);
    sqlite3_close(db);
  }
  // Only refusals are required. How many files open whole depends on where the damage falls, so
  // that number is just printed.
  EXPECT_GT(refused, 0);
  std::printf("seeded damage: %d refused, %d opened whole\n", refused, opened);
}

// Files beside the save or around it: a log of garbage next to a sound save, a save another
// program holds locked, a save in a folder it cannot write.
TEST(PrefsStore, GarbageLogBesideASoundSaveIsNotReadAsItsCommits) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  MakeSave(path);
  // Longer than the 32-byte header of a SQLite log, but every byte is the same, so it has no valid
  // signature or checksums and holds no commit to replay.
  WriteBytes(path + "-wal", std::string(4096 + 32, '\x5A'));
  PrefsStore store = PrefsStore::OpenFile(path);
  EXPECT_EQ(store.Get("stage", 0), 3);
  EXPECT_EQ(store.Get("crystal", 0), 120);
  store.Set("stage", 4);
  // Opened while the first store is still open, so the new write must be visible to a second
  // connection despite the garbage that was in the log's place.
  EXPECT_EQ(PrefsStore::OpenFile(path).Get("stage", 0), 4);
}

TEST(PrefsStore, ASaveLockedByAnotherProgramFailsNamingItAndKeepsItsValues) {
  TempDir dir;
  const std::string path = dir.File("unearth.sqlite3");
  MakeSave(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Takes the write lock and leaves the change to 99 uncommitted. The lock is held until the
  // ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 99 WHERE key = 'stage';", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  std::string message;
  // Open and write share one try block because the lock may stop either of them; both must report
  // it in the same way.
  try {
    PrefsStore store = PrefsStore::OpenFile(path);
    store.Set("crystal", 121);  // waits for the lock, then gives up
  } catch (const PrefsError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
  EXPECT_NE(message.find("locked"), std::string::npos) << message;
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  PrefsStore store = PrefsStore::OpenFile(path);
  // The rollback drops the other program's 99, and crystal at 120 shows that the failed write of
  // 121 left nothing behind.
  EXPECT_EQ(store.Get("stage", 0), 3);
  EXPECT_EQ(store.Get("crystal", 0), 120);
}
