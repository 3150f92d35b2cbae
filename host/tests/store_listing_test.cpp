/*
 * Checks how a folder is turned into a list of entries: which items appear, in what order, with
 * what size and time, and how many. The tests build a temporary folder, set modification times by
 * hand so that the order does not depend on how fast the files were written, and compare the names
 * returned. The limit is applied in two steps, one function turning an optional request into a
 * number and the listing cutting to it after sorting.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../store/listing.hpp"
#include "store_tmpdir.hpp"

namespace ulma::store {
namespace {

using ulma::testing::spit;
using ulma::testing::TempDir;
namespace fs = std::filesystem;

// Sets a file's (or a link's own) modification time in seconds since 1970.
void touch_at(const fs::path& p, long seconds, bool link = false) {
  // Access and modification time get the same whole second. A negative value is a moment before
  // 1970, which one test uses to get a file without a usable time.
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0), 0);
}

// Keeps the order of the listing, so a comparison with a fixed vector checks the sorting as well.
std::vector<std::string> names(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// A shelf that was never saved to is a normal state: the answer is a success with no entries, and
// asking must not create the folder.
TEST(ListFolder, AMissingFolderListsAsEmpty) {
  TempDir tmp;
  Result<std::vector<Entry>> r = list_folder(tmp / "Recovery", 25);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().empty());
  EXPECT_FALSE(fs::exists(tmp / "Recovery"));
}

TEST(ListFolder, NewestFirstAndUndatedLast) {
  TempDir tmp;
  const long ten = 1766052000;  // a day at 10:00 UTC
  // The files are written in an order that is neither by time nor by name, so the expected result
  // can come only from sorting by time.
  for (auto [name, at] : {std::pair{"ten.ulma", ten}, {"noon.ulma", ten + 7200}, {"eleven.ulma", ten + 3600}}) {
    spit(tmp / name, name);
    touch_at(tmp / name, at);
  }
  spit(tmp / "ancient.ulma", "x");
  touch_at(tmp / "ancient.ulma", -86400);  // before 1970: no usable time
  Result<std::vector<Entry>> r = list_folder(tmp.path(), 25);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(names(r.value()), (std::vector<std::string>{"noon.ulma", "eleven.ulma", "ten.ulma", "ancient.ulma"}));
  const Entry& noon = r.value()[0];
  EXPECT_EQ(noon.path, (tmp / "noon.ulma").string());
  // Each file holds its own name as content, and "noon.ulma" is nine bytes long.
  EXPECT_EQ(noon.bytes, 9u);
  ASSERT_TRUE(noon.modified.has_value());
  // Entries carry milliseconds: 1766052000 + 7200 gives 1766059200 seconds, reported as
  // 1766059200000.
  EXPECT_EQ(*noon.modified, static_cast<std::uint64_t>(ten + 7200) * 1000);
  EXPECT_FALSE(r.value()[3].modified.has_value());
}

TEST(ListFolder, ShowsOnlyVisibleRegularFiles) {
  TempDir tmp;
  spit(tmp / "take.wav", "0123456789");
  spit(tmp / ".take.wav.1766052000000000000.tmp", "half");  // an interrupted write
  spit(tmp / ".directory", "settings");
  fs::create_directories(tmp / "sub");
  spit(tmp / "sub/nested.ulma", "x");
  fs::create_symlink(tmp / "take.wav", tmp / "link.wav");
  fs::create_symlink(tmp / "nothing", tmp / "dangling.wav");
  fs::create_symlink(tmp / "sub", tmp / "folder-link");
  Result<std::vector<Entry>> r = list_folder(tmp.path(), 25);
  ASSERT_TRUE(r.ok());
  std::vector<std::string> got = names(r.value());
  // These files are written at nearly the same moment, so their order by time is not fixed and the
  // names are sorted before comparing.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"link.wav", "take.wav"}));
  for (const Entry& e : r.value()) {
    if (e.name == "link.wav") {
      // The size of a link is the length of the path stored in it, not the ten bytes of the file
      // it leads to.
      EXPECT_EQ(e.bytes, fs::read_symlink(tmp / "link.wav").string().size());
    }
  }
}

TEST(ListFolder, CutsToTheLimitAfterSortingTheWholeFolder) {
  TempDir tmp;
  for (int i = 0; i < 30; ++i) {
    const fs::path p = tmp / ("f" + std::to_string(i));
    spit(p, "x");
    // 7 and 30 share no factor, so every minute from 0 to 29 is used once and no two files tie.
    // File 1 gets minute 7, and file 17 gets 119 % 30 = 29, the newest.
    touch_at(p, 1766000000 + ((i * 7) % 30) * 60);  // written in a scrambled order
  }
  Result<std::vector<Entry>> all = list_folder(tmp.path(), effective_list_limit(std::nullopt));
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all.value().size(), 25u);
  for (std::size_t i = 1; i < all.value().size(); ++i) EXPECT_GT(*all.value()[i - 1].modified, *all.value()[i].modified);
  // The newest of all 30 files must come first, which would not be certain if the listing stopped
  // after reading 25.
  EXPECT_EQ(*all.value()[0].modified, (1766000000ull + 29 * 60) * 1000);
  EXPECT_EQ(list_folder(tmp.path(), 1).value().size(), 1u);
  EXPECT_TRUE(list_folder(tmp.path(), 0).value().empty());
}

// No request means 25, zero stays zero, and larger requests are held at 500.
TEST(ListFolder, EffectiveLimit) {
  EXPECT_EQ(effective_list_limit(std::nullopt), 25u);
  EXPECT_EQ(effective_list_limit(0), 0u);
  EXPECT_EQ(effective_list_limit(1), 1u);
  EXPECT_EQ(effective_list_limit(500), 500u);
  EXPECT_EQ(effective_list_limit(100000), 500u);
}

// Only a missing folder counts as empty. A file in its place is reported with the system's own
// text, so the user does not see an empty shelf.
TEST(ListFolder, AFileInPlaceOfTheFolderIsAnIoError) {
  TempDir tmp;
  spit(tmp / "Exports", "not a folder");
  Result<std::vector<Entry>> r = list_folder(tmp / "Exports", 25);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "io");
  EXPECT_EQ(r.error().message, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace ulma::store
