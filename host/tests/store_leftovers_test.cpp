// Start-up clears what killed saves left in the data folder and its shelves, and only that.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "../lib.hpp"
#include "../store/leftovers.hpp"
#include "../store/names.hpp"
#include "host_fixture.hpp"

namespace ulma::store {
namespace {

using ulma::testing::TempHome;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets both the access and the modification time to the given span before now. A link is not
// followed, so its own time changes and the file it points to keeps its date. The assertion ends
// only this helper, and the calling test runs on after a failure.
void age(const fs::path& p, std::chrono::seconds by) {
  const auto when = std::chrono::system_clock::now() - by;
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  // A timespec holds whole seconds and a remainder below one second, so 1766000000123456789 ns
  // becomes 1766000000 s and 123456789 ns.
  const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST(Leftovers, OnlyOurOwnTemporaryNamesMatch) {
  EXPECT_TRUE(is_temporary_name(temporary_name("field.ulma", 1766000000123456789ull)));
  EXPECT_TRUE(is_temporary_name(temporary_name("", 1766000000123456789ull)));
  EXPECT_TRUE(is_temporary_name(temporary_name("\xff.ulma", 1766000000123456789ull)));
  // Zero has to match as well, although the list below refuses short stamps such as 12 and 42, and
  // a doubled zero.
  EXPECT_TRUE(is_temporary_name(temporary_name("field.ulma", 0)));  // a clock before 1970
  EXPECT_TRUE(is_temporary_name(temporary_name("field.ulma", 18446744073709551615ull)));
  // A 300-byte name does not fit in one path component, so the builder has to shorten it and still
  // leave a name that the matcher knows.
  EXPECT_TRUE(is_temporary_name(temporary_name(std::string(300, 'a'), 1766000000123456789ull)));
  EXPECT_LE(temporary_name(std::string(300, 'a'), 1766000000123456789ull).size(), 255u);
  EXPECT_TRUE(is_temporary_name(".archive.tar.gz:ulma-save:1766000000000000012.tmp"));
  EXPECT_TRUE(is_temporary_name(".user file:ulma-save:1766000000000000042.tmp"));
  // The first names each break one part of the pattern: no leading dot, no digits, text after the
  // ending, a leading zero, a letter among the digits, an ending in capitals. The stamp of 21
  // digits is longer than any 64-bit number, whose largest value has 20.
  for (const char* other :
       {".field.ulma.tmp", "field.ulma:ulma-save:1766000000000000012.tmp",
        ".field.ulma:ulma-save:.tmp", ".field.ulma:ulma-save:1766000000000000012.tmp.bak",
        ".field.ulma:ulma-save:0766000000000000012.tmp", ".field.ulma:ulma-save:176600000000000001a.tmp",
        ".field.ulma:ulma-save:1766000000000000012.TMP", ".DS_Store",
        ".field.ulma:ulma-save:123456789012345678901.tmp",
        // No name before the mark, a stamp no clock since 2001 gives, a name that is not UTF-8.
        ".:ulma-save:5.tmp", ".:ulma-save:1766000000000000005.tmp", ".user file:ulma-save:42.tmp",
        ".field.ulma:ulma-save:12.tmp", ".field.ulma:ulma-save:00.tmp",
        ".\xff:ulma-save:1766000000000000005.tmp",
        // Names of the old form, and a user's own files that look like it.
        ".field.ulma.1766000000000000000.tmp", ".my notes.2024.tmp", ".x.1.tmp",
        ".field.ulma-ulma-save-1766000000000000000.tmp"}) {
    EXPECT_FALSE(is_temporary_name(other)) << other;
  }
}

// The mark contains colons and cleaning turns a colon into a hyphen, so "a:ulma-save:1.tmp" is
// stored as "a-ulma-save-1.tmp". This is what lets the sweep delete by name without touching a
// saved document. The numbered form is checked too, since a taken name is stored that way.
TEST(Leftovers, NoNameTheStoreWritesCarriesTheMark) {
  for (const char* wished : {"a:ulma-save:1.tmp", ".x:ulma-save:12.tmp", "notes.2024.tmp"}) {
    const std::string cleaned = sanitize_filename(wished);
    EXPECT_EQ(cleaned.find(kTemporaryMark), std::string::npos) << cleaned;
    EXPECT_FALSE(is_temporary_name(cleaned)) << cleaned;
    EXPECT_FALSE(is_temporary_name(numbered_name(cleaned, 2))) << cleaned;
  }
}

TEST(Leftovers, StartUpRemovesOldTemporariesOfTheRootAndItsShelvesAndNothingElse) {
  TempHome home;
  const fs::path root = home.root();
  const fs::path sessions = root / "Sessions";
  const fs::path recovery = root / "Recovery";
  const fs::path outside = home.path() / "outside.bin";
  home.write(outside, "not ours");
  struct Case {
    fs::path path;
    std::chrono::seconds old;
    bool goes;
  };
  // A file goes only when its name matches, it lies directly in the root or in one of the shelves,
  // and it is old enough. The 61-second-old file goes and the fresh ones stay, so the age limit
  // must lie between those two. "Later" is a folder in the root but no shelf, so a matching old
  // file there stays.
  const Case cases[] = {
      {sessions / ".field.ulma:ulma-save:1766000000000000000.tmp", 2h, true},
      {recovery / ".current.ulma:ulma-save:1766000000000000017.tmp", 61s, true},
      {root / "Room Prints" / ".plate.png:ulma-save:1766000000000000005.tmp", 24h, true},
      {sessions / ".field.ulma:ulma-save:1766000000000000001.tmp", 0s, false},  // under way
      {sessions / "field.ulma", 2h, false},
      {sessions / ".field.ulma.tmp", 2h, false},
      {sessions / ".hidden", 2h, false},
      {sessions / ".:ulma-save:5.tmp", 2h, false},
      {sessions / ".user file:ulma-save:42.tmp", 2h, false},
      // A user's own files of similar names, and leftovers of the old form, stay.
      {sessions / ".my notes.2024.tmp", 2h, false},
      {sessions / ".field.ulma.1766000000000000000.tmp", 2h, false},
      {root / "Exports" / ".mix.wav.9.tmp", 2h, false},
      {sessions / "notes" / ".field.ulma:ulma-save:1766000000000000009.tmp", 2h, false},  // not below a shelf
      // Save As starts in the root: its leftovers go by the same rule.
      {root / ".field.ulma:ulma-save:1766000000000000009.tmp", 2h, true},
      {root / ".field.ulma:ulma-save:1766000000000000010.tmp", 0s, false},
      {root / ".my notes.2024.tmp", 2h, false},
      {root / ".user file:ulma-save:42.tmp", 2h, false},
      {root / "Later" / ".field.ulma:ulma-save:1766000000000000011.tmp", 2h, false},
  };
  // Writing sets the time to now, so each file has to be aged after its content is in place.
  for (const auto& c : cases) {
    home.write(c.path, "x");
    age(c.path, c.old);
  }
  fs::create_directories(sessions / ".old.ulma:ulma-save:1766000000000000003.tmp");  // a folder of that name
  fs::create_symlink(outside, sessions / ".link.ulma:ulma-save:1766000000000000004.tmp");
  // The link itself is made old, so its age cannot be the reason it survives.
  age(sessions / ".link.ulma:ulma-save:1766000000000000004.tmp", 2h);

  UlmaState state;
  // The sweep is reached through the real start-up routine, which shows that it is wired in and
  // not only that it works when called directly.
  setup_hook(state, home.env(), {"prog"}, home.path(), [](const std::string&) {});
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.goes) << c.path;
  EXPECT_TRUE(fs::is_directory(sessions / ".old.ulma:ulma-save:1766000000000000003.tmp"));
  EXPECT_TRUE(fs::is_symlink(sessions / ".link.ulma:ulma-save:1766000000000000004.tmp"));
  EXPECT_TRUE(fs::exists(outside));
  // A second sweep, called directly, finds nothing more to remove: what is left is too young,
  // wrongly named, in another place or no regular file.
  EXPECT_EQ(remove_stale_temporaries(root, std::chrono::system_clock::now()), 0u);
}

}  // namespace
}  // namespace ulma::store
