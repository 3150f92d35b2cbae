/*
 * Checks that saving never leaves a half-written document, a lost old one or a stray temporary
 * file. Content goes first to a temporary file in the target's folder, is synced, and then takes
 * its final name by a rename, after which the folder is synced. On top of this the shelf save
 * cleans the wished name and either replaces the old file or looks for a free number. The tests
 * provoke failures at each stage with real file system means, such as links, limits and folders in
 * the way, and then look at what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "../store/atomic_write.hpp"
#include "../store/saving.hpp"
#include "store_tmpdir.hpp"

namespace ulma::store {
namespace {

using ulma::testing::slurp;
using ulma::testing::spit;
using ulma::testing::TempDir;
namespace fs = std::filesystem;

// Points into the string and copies nothing here, so a temporary string may be used only within
// the call it is passed to.
ByteView view(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Looks only at the folder itself, not below it. Every failure test ends with this count at zero.
int leftovers(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().ends_with(".tmp")) ++n;
  return n;
}

// Keeps the permission bits along with the set-id and sticky bits, and drops the file type.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// What each sync saw: the temporary file while it still held its own name (never the target's),
// then the folder after the rename.
struct SyncLog {
  // Static because the hook is a plain function that receives only a descriptor. The target must
  // be set and the log cleared before each write.
  static inline fs::path target;
  static inline std::vector<std::string> seen;
  static int record(int fd) {
    struct stat st{}, at{};
    ::fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) {
      seen.push_back("folder");
    } else {
      // Compares inodes: if the target's name already leads to the file being synced, the rename
      // came too early. When an old file is being replaced, its inode differs, and on a first
      // write the name does not exist yet, so both count as the right order.
      const bool named = ::lstat(target.c_str(), &at) == 0 && at.st_ino == st.st_ino;
      seen.push_back(named ? "file after the rename" : "file");
    }
    // The real sync still runs, so the write under test behaves as it normally does.
    return ::fsync(fd);
  }
};

// A killed process leaves the page cache, so no crash test sees a missing sync: the syncs are
// counted instead, for a write over an old file, a first write and a shelf save.
TEST(WriteAtomic, SyncsTheFileBeforeItTakesTheNameThenTheFolder) {
  TempDir tmp;
  // The hook is global to the process, so the earlier one is kept and put back at the end for the
  // tests that follow.
  const SyncCall before = exchange_sync_call(&SyncLog::record);
  SyncLog::target = tmp / "field.ulma";
  spit(SyncLog::target, "old");
  // Comparing the whole list also catches a sync that is missing, doubled or out of order.
  const std::vector<std::string> once{"file", "folder"};
  SyncLog::seen.clear();
  ASSERT_TRUE(write_atomic(SyncLog::target, view("new")).ok());
  EXPECT_EQ(SyncLog::seen, once);
  SyncLog::target = tmp / "first.ulma";
  SyncLog::seen.clear();
  ASSERT_TRUE(write_atomic(SyncLog::target, view("first")).ok());
  EXPECT_EQ(SyncLog::seen, once);
  // The shelf does not exist yet, so this save has to create it, and the log must still show the
  // same two syncs.
  SyncLog::target = tmp / "Sessions" / "shelved.ulma";
  SyncLog::seen.clear();
  ASSERT_TRUE(save_into_folder(tmp / "Sessions", "shelved.ulma", view("x"), false).ok());
  EXPECT_EQ(SyncLog::seen, once);
  exchange_sync_call(before);
  EXPECT_EQ(slurp(tmp / "field.ulma"), "new");
}

// Three saves under one name give the plain name, then 2 and 3; there is no number 1. The result
// reports the name actually used, so the caller can tell the user.
TEST(SaveIntoFolder, NumbersTakenNamesAndSaysSo) {
  TempDir tmp;
  const fs::path shelf = tmp / "Sessions";  // created on the first save
  const char* expected[] = {"field.ulma", "field-2.ulma", "field-3.ulma"};
  for (int i = 0; i < 3; ++i) {
    Result<Saved> r = save_into_folder(shelf, "field.ulma", view("v" + std::to_string(i)), false);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value().name, expected[i]);
    EXPECT_EQ(r.value().path, shelf / expected[i]);
    EXPECT_EQ(r.value().renamed, i > 0);
    EXPECT_EQ(slurp(shelf / expected[i]), "v" + std::to_string(i));
  }
  EXPECT_EQ(leftovers(shelf), 0);
}

TEST(SaveIntoFolder, NumbersBeforeTheLastExtension) {
  TempDir tmp;
  spit(tmp / "archive.tar.gz", "old");
  Result<Saved> r = save_into_folder(tmp.path(), "archive.tar.gz", view("new"), false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().name, "archive.tar-2.gz");
  EXPECT_EQ(slurp(tmp / "archive.tar.gz"), "old");
}

// The flag is about a name that was already taken. A colon turned into a hyphen does not set it.
TEST(SaveIntoFolder, CleaningAloneIsNotARename) {
  TempDir tmp;
  Result<Saved> r = save_into_folder(tmp.path(), "a:b.ulma", view("x"), false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().name, "a-b.ulma");
  EXPECT_FALSE(r.value().renamed);
}

// The wished name is 605 bytes long, far more than a path component can hold, so it must be
// shortened before the write. The second save shows that the shortened name still has room for a
// number.
TEST(SaveIntoFolder, ALongNonLatinNameSaves) {
  TempDir tmp;
  std::string cjk;
  for (int i = 0; i < 200; ++i) cjk += "\xE9\x9F\xB3";  // 音
  Result<Saved> r = save_into_folder(tmp.path(), cjk + ".ulma", view("x"), false);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(fs::exists(r.value().path));
  Result<Saved> again = save_into_folder(tmp.path(), cjk + ".ulma", view("y"), false);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_TRUE(again.value().renamed);
}

// The new content arrives in a new file, so the old permissions stay only because they are carried
// over before or at the replacement.
TEST(SaveIntoFolder, OverwriteReplacesInPlaceAndKeepsPermissions) {
  TempDir tmp;
  spit(tmp / "field.ulma", "old");
  ::chmod((tmp / "field.ulma").c_str(), 0640);
  Result<Saved> r = save_into_folder(tmp.path(), "field.ulma", view("new"), true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().name, "field.ulma");
  EXPECT_FALSE(r.value().renamed);
  EXPECT_EQ(slurp(tmp / "field.ulma"), "new");
  EXPECT_EQ(mode_of(tmp / "field.ulma"), 0640u);
  EXPECT_EQ(leftovers(tmp.path()), 0);
}

TEST(SaveIntoFolder, ANameThatLooksFreeButIsTakenAtTheRenameIsNeverReplaced) {
  TempDir tmp;
  // A link to nothing looks free to the name check; the rename finds the name taken.
  fs::create_symlink(tmp / "nowhere", tmp / "field.ulma");
  Result<Saved> r = save_into_folder(tmp.path(), "field.ulma", view("x"), false);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().name, "field-2.ulma");
  EXPECT_TRUE(r.value().renamed);
  // The link was neither replaced nor followed.
  EXPECT_TRUE(fs::is_symlink(tmp / "field.ulma"));
}

TEST(PendingFile, CommitIfFreeRefusesANameCreatedAfterTheWrite) {
  TempDir tmp;
  // At this point the content exists only under the temporary name.
  Result<PendingFile> p = PendingFile::write(tmp.path(), "doc.ulma", view("mine"));
  ASSERT_TRUE(p.ok());
  spit(tmp / "doc.ulma", "theirs");  // another writer got there first
  Result<bool> taken = p.value().commit_if_free("doc.ulma");
  ASSERT_TRUE(taken.ok());
  // A taken name is an ordinary answer, not an error, and the pending file stays usable. That is
  // how a save can try one number after another without writing the content again.
  EXPECT_FALSE(taken.value());
  EXPECT_EQ(slurp(tmp / "doc.ulma"), "theirs");
  ASSERT_TRUE(p.value().commit_if_free("doc-2.ulma").value());
  EXPECT_EQ(slurp(tmp / "doc-2.ulma"), "mine");
  EXPECT_EQ(leftovers(tmp.path()), 0);
}

TEST(SaveIntoFolder, RefusesWhenEveryNumberedNameIsTaken) {
  TempDir tmp;
  spit(tmp / "n", "0");
  // Numbering starts at 2, so this leaves n-9999 as the only free name.
  for (int n = 2; n <= 9998; ++n) spit(tmp / ("n-" + std::to_string(n)), "0");
  // The last number is still a name of its own; once it is taken too, nothing is.
  Result<Saved> last = save_into_folder(tmp.path(), "n", view("0"), false);
  ASSERT_TRUE(last.ok()) << last.error().message;
  EXPECT_EQ(last.value().name, "n-9999");
  EXPECT_TRUE(last.value().renamed);
  Result<Saved> r = save_into_folder(tmp.path(), "n", view("x"), false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "io");
  // Once the numbers run out, the save fails with the system's text for an existing file and does
  // not overwrite one.
  EXPECT_EQ(r.error().message, "File exists (os error 17)");
  EXPECT_EQ(slurp(tmp / "n"), "0");
  EXPECT_EQ(leftovers(tmp.path()), 0);
}

// An empty path and the root of the file system name no file inside a folder, so they are refused
// under a code of their own.
TEST(WriteAtomic, TargetsWithoutAParentAreRefused) {
  for (const char* p : {"", "/"}) {
    Status s = write_atomic(p, view("x"));
    ASSERT_FALSE(s.ok()) << p;
    EXPECT_EQ(s.error().code, "bad-path");
    EXPECT_EQ(s.error().message, "target has no parent directory");
  }
}

// A bare file name has an empty parent, which must be read as the current folder and not refused
// like the paths above.
TEST(WriteAtomic, ARelativeNameSavesIntoTheCurrentFolder) {
  TempDir tmp;
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  const Status s = write_atomic("launch.ulma", view("back"));
  // The current folder belongs to the whole process, so it is restored before any assertion can
  // end the test.
  fs::current_path(before);
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_EQ(slurp(tmp / "launch.ulma"), "back");
}

TEST(WriteAtomic, CreatesMissingParentsAndReportsAFolderThatCannotBe) {
  TempDir tmp;
  ASSERT_TRUE(write_atomic(tmp / "a/b/c.txt", view("deep")).ok());
  EXPECT_EQ(slurp(tmp / "a/b/c.txt"), "deep");
  spit(tmp / "file", "in the way");
  // A regular file stands where a folder is needed. Only the form of the message is checked, not
  // which system error it carries.
  Status s = write_atomic(tmp / "file/sub/c.txt", view("x"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, "io");
  EXPECT_NE(s.error().message.find("(os error "), std::string::npos);
}

// A file cannot be renamed over a folder, so the write succeeds and the last step fails. That is
// the moment when a temporary file could be left behind.
TEST(WriteAtomic, AFailedRenameKeepsTheOldTargetAndLeavesNoTemporaryFile) {
  TempDir tmp;
  fs::create_directories(tmp / "busy");
  spit(tmp / "busy/inside", "kept");
  Status s = write_atomic(tmp / "busy", view("x"));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, "io");
  EXPECT_EQ(slurp(tmp / "busy/inside"), "kept");
  EXPECT_EQ(leftovers(tmp.path()), 0);
}

TEST(WriteAtomic, AFailedWriteKeepsTheOldTargetAndLeavesNoTemporaryFile) {
  TempDir tmp;
  spit(tmp / "doc.ulma", "old contents");
  // A file-size limit makes the write itself fail part-way.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the size limit sends this signal, which by default ends the process. With the
  // signal ignored, the write returns an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, because an ordinary process may raise that again up to the
  // hard one.
  small.rlim_cur = 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // 8192 bytes against a limit of 1024, so the write cannot complete. The limit and the signal are
  // restored before the checks, since the test runner may itself be writing to a file.
  const Status s = write_atomic(tmp / "doc.ulma", view(std::string(8192, 'n')));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, "io");
  EXPECT_EQ(s.error().message, "File too large (os error 27)");
  EXPECT_EQ(slurp(tmp / "doc.ulma"), "old contents");
  EXPECT_EQ(leftovers(tmp.path()), 0);
}

// The mode 0604 is one that a newly created file would hardly get by default, so finding it
// afterwards means it was copied from the old file. The empty content also shows that writing zero
// bytes replaces the old text.
TEST(WriteAtomic, ReplacesThroughTheSameNameKeepingPermissionBits) {
  TempDir tmp;
  spit(tmp / "granted.wav", "old");
  ::chmod((tmp / "granted.wav").c_str(), 0604);
  ASSERT_TRUE(write_atomic(tmp / "granted.wav", view("")).ok());
  EXPECT_EQ(slurp(tmp / "granted.wav"), "");
  EXPECT_EQ(mode_of(tmp / "granted.wav"), 0604u);
}

}  // namespace
}  // namespace ulma::store
