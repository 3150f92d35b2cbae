// Data root lookup over injected environments, the shelves, path components and the read guard.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace ulma {
namespace {

using testing::TempHome;
namespace fs = std::filesystem;

// The cases follow the lookup order: the documents folder of user-dirs.dirs, then Documents under
// HOME, then XDG_DATA_HOME with the application id. An empty HOME counts as none, and a relative
// XDG_DATA_HOME is ignored, which leaves nothing to return.
TEST(DataRoot, LooksUpDocumentsThenHomeThenAppData) {
  TempHome t;
  const std::string home = t.path().string();
  t.write(t.path() / "cfg-a" / "user-dirs.dirs",
          "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // An absolute value is taken as it stands and need not exist, because the lookup only builds a
  // path.
  t.write(t.path() / "cfg-b" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
  t.write(t.path() / "cfg-c" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");  // off
  // A value that starts with neither $HOME nor a slash is skipped, so this file behaves as if it
  // had no entry and the root falls back to Documents.
  t.write(t.path() / "cfg-d" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=relative\n");
  t.write(t.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs Here\"\n");
  struct Case {
    std::vector<std::pair<std::string, std::string>> vars;
    std::string want;  // empty: no-data-root
  };
  const Case cases[] = {
      {{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/cfg-a"}}, home + "/Dokumente/ULMA"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/cfg-b"}}, "/srv/papers/ULMA"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/cfg-c"}}, home + "/Documents/ULMA"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/cfg-d"}}, home + "/Documents/ULMA"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/nothing"}}, home + "/Documents/ULMA"},
      {{{"HOME", home}}, home + "/Docs Here/ULMA"},  // ~/.config by default
      {{{"HOME", ""}, {"XDG_DATA_HOME", "/data"}}, "/data/io.example.Test/ULMA"},
      {{{"XDG_DATA_HOME", "/data"}}, "/data/io.example.Test/ULMA"},
      {{{"XDG_DATA_HOME", "relative"}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    auto root = ulma_root(Environment::fixed(c.vars, "io.example.Test"));
    if (c.want.empty()) {
      ASSERT_FALSE(root.ok());
      EXPECT_EQ(root.error(), UlmaError::make("no-data-root", "unknown path"));
    } else {
      ASSERT_TRUE(root.ok()) << root.error().message;
      EXPECT_EQ(root.value(), fs::path(c.want));
    }
  }
}

// Keys are matched byte for byte: case, inner spaces and a trailing space all count. The folder
// name "Room Prints" is no key, though it belongs to the same shelf as roomPrints.
TEST(Shelves, KeysDecodeExactly) {
  EXPECT_EQ(parse_dir("sessions"), UlmaDir::Sessions);
  EXPECT_EQ(parse_dir("roomPrints"), UlmaDir::RoomPrints);
  EXPECT_EQ(parse_dir("recovery"), UlmaDir::Recovery);
  for (const char* bad : {"Sessions", "roomprints", "Room Prints", "", "sessions "}) {
    EXPECT_EQ(parse_dir(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(dir_folder(UlmaDir::RoomPrints), "Room Prints");
}

// The second call finds every folder in place, and an existing directory counts as success.
TEST(Shelves, EnsuringTwiceSucceedsAndStopsAtTheFirstFailure) {
  TempHome t;
  const Environment env = t.env();
  ASSERT_TRUE(ensure_directories(env).ok());
  ASSERT_TRUE(ensure_directories(env).ok());
  for (UlmaDir d : kAllShelves) EXPECT_TRUE(fs::is_directory(t.root() / dir_folder(d)));

  TempHome u;
  // A plain file where the Sessions folder belongs makes creation fail with EEXIST, number 17 on
  // Linux. Banks must then be absent, which shows that the loop stopped there and did not carry on
  // with the other shelves.
  u.write(u.root() / "Sessions", "in the way");
  auto r = ensure_directories(u.env());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "io");
  EXPECT_EQ(r.error().message, "File exists (os error 17)");
  EXPECT_FALSE(fs::exists(u.root() / "Banks"));
}

// The comparison works on text alone and never asks the disk. Repeated slashes, inner dots and a
// trailing slash vanish, while a leading dot, the case of letters and ".." stay significant.
TEST(PathComponents, CompareLikePaths) {
  EXPECT_TRUE(same_path("/a//b/", "/a/b"));
  EXPECT_TRUE(same_path("/a/./b", "/a/b"));
  EXPECT_TRUE(same_path("./a", "./a/"));
  EXPECT_FALSE(same_path("./a", "a"));
  EXPECT_FALSE(same_path("/a/../b", "/b"));
  EXPECT_FALSE(same_path("/A/b", "/a/b"));
  EXPECT_FALSE(same_path("/a/b", "a/b"));
  EXPECT_TRUE(has_parent_component("/x/../y"));
  // Only a component that is exactly ".." counts; names that merely begin or end with two dots are
  // ordinary.
  EXPECT_FALSE(has_parent_component("/x/..y/y.."));
  EXPECT_TRUE(path_within("/h/ULMA/Sessions/a", "/h/ULMA"));
  EXPECT_TRUE(path_within("/h/ULMA", "/h/ULMA/"));
  // A plain string prefix test would accept this one, since "/h/ULMA2/a" begins with "/h/ULMA".
  EXPECT_FALSE(path_within("/h/ULMA2/a", "/h/ULMA"));
}

TEST(Grants, GrowAndCompareByComponents) {
  UlmaState s;
  EXPECT_FALSE(s.is_granted("/x/a.ulma"));
  s.grant("/x//a.ulma");
  EXPECT_TRUE(s.is_granted("/x/a.ulma"));
  EXPECT_TRUE(s.is_granted("/x/./a.ulma/"));
  // The ".." is not folded away, so this spelling has a different key from the granted one even
  // though both could lead to the same file.
  EXPECT_FALSE(s.is_granted("/x/b/../a.ulma"));
}

// Each test gets a home with one file inside the root, one outside, one in a sibling folder whose
// name starts like the root's, and a link inside that leads out. t_ has to be declared before
// env_, because env_ is initialised from it and members are built in declaration order.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensure_directories(env_).ok());
    t_.write(root() / "Sessions" / "in.ulma", "inside");
    t_.write(t_.path() / "outside" / "out.ulma", "outside");
    t_.write(t_.path() / "Documents" / "ULMA2" / "sib.ulma", "sibling");
    // By its text the link lies within the root; only resolving it shows that the file is
    // elsewhere.
    fs::create_symlink(t_.path() / "outside" / "out.ulma", root() / "Sessions" / "link.ulma");
  }
  fs::path root() const { return t_.root(); }
  Result<fs::path> guard(const fs::path& p) { return guard_read(state_, env_, p); }
  TempHome t_;
  Environment env_ = t_.env();
  UlmaState state_;
};

// Each case stops at a different step of the guard: the NUL check, the ".." check, then grants and
// the root. The ".." path is denied although it would lead back to in.ulma, because the check
// looks at the spelling and not at the destination.
TEST_F(Guard, DecidesInOrder) {
  const fs::path in = root() / "Sessions" / "in.ulma";
  const fs::path out = t_.path() / "outside" / "out.ulma";
  const fs::path link = root() / "Sessions" / "link.ulma";
  const std::string outside(kOutsideMessage);
  struct Case {
    fs::path path;
    std::string code;  // empty: allowed
    std::string message;
  };
  const Case cases[] = {
      {in, "", ""},
      {root() / "Sessions", "", ""},  // a folder passes; the read that follows fails
      {root() / "Sessions" / ".." / "Sessions" / "in.ulma", "denied",
       "path traversal is not allowed"},
      {root() / "Sessions" / "none.ulma", "not-found",
       "no file at " + (root() / "Sessions" / "none.ulma").string()},
      {out, "denied", outside},
      // Outside the root and never granted, a missing path reads as an existing one would, so
      // the page cannot learn what is on the disk.
      {t_.path() / "outside" / "none.ulma", "denied", outside},
      {t_.path() / "nowhere" / "at" / "all.ulma", "denied", outside},
      {link, "denied", outside},
      {t_.path() / "Documents" / "ULMA2" / "sib.ulma", "denied", outside},
      // The system would stop reading at the NUL and open in.ulma.
      {in.string() + std::string(1, '\0') + ".evil", "not-found",
       "no file at " + in.string() + std::string(1, '\0') + ".evil"},
      {in.string() + std::string(1, '\0'), "not-found", "no file at " + in.string() + std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto r = guard(c.path);
    if (c.code.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().message;
      // The guard hands back the resolved path and not the text it was given, so the caller opens
      // the file that was checked.
      EXPECT_EQ(r.value(), fs::canonical(c.path));
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), UlmaError::make(c.code, c.message));
    }
  }
  EXPECT_EQ(kOutsideMessage,
            "file is outside the ULMA folder \xE2\x80\x94 open it through a dialog first");
}

// A grant matches either the path as asked for or the path it resolves to. Here only the target is
// granted, and the link gets through by way of its canonical form.
TEST_F(Guard, GrantsAdmitOutsideFiles) {
  const fs::path out = t_.path() / "outside" / "out.ulma";
  const fs::path link = root() / "Sessions" / "link.ulma";
  state_.grant(out);  // the link's target was granted: the link reads too
  auto viaLink = guard(link);
  ASSERT_TRUE(viaLink.ok());
  EXPECT_EQ(viaLink.value(), out);
  auto doubled = guard(t_.path() / "outside" / "" / "out.ulma");
  EXPECT_TRUE(doubled.ok());
  // Once the file is removed it can no longer be resolved, but the grant is kept by text and still
  // matches the path as asked for. That is what turns the answer from denied into not-found.
  fs::remove(out);
  auto gone = guard(out);  // a granted path that is gone is not found, not denied
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().code, "not-found");
}

// With no ULMA folder on disk the root cannot be resolved, so nothing counts as lying within it.
// An existing file is then denied until it is granted.
TEST_F(Guard, WithoutARootOnlyGrantsAdmit) {
  TempHome bare;
  const Environment env = bare.env();  // its ULMA folder does not exist
  bare.write(bare.path() / "x.ulma", "x");
  auto r = guard_read(state_, env, bare.path() / "x.ulma");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "denied");
  state_.grant(bare.path() / "x.ulma");
  EXPECT_TRUE(guard_read(state_, env, bare.path() / "x.ulma").ok());
}

TEST(ErrorRecord, IoTextCarriesTheSystemNumber) {
  EXPECT_EQ(UlmaError::io_errno(ENOENT).message, "No such file or directory (os error 2)");
  // An error code made from std::errc belongs to the generic category, whose values are errno
  // numbers, so it takes the same route as io_errno.
  EXPECT_EQ(UlmaError::io(std::make_error_code(std::errc::permission_denied)).message,
            "Permission denied (os error 13)");
  EXPECT_EQ(UlmaError::make("io", "x").to_json().dump(), R"({"code":"io","message":"x"})");
}

TEST(LossyText, ReplacesInvalidBytes) {
  EXPECT_EQ(lossy_text("caf\xC3\xA9"), "caf\xC3\xA9");
  // 0xFF can never start a sequence, so it becomes one mark and the "b" after it survives.
  EXPECT_EQ(lossy_text("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy_text("\xE2\x80"), "\xEF\xBF\xBD");          // truncated sequence: one mark
  // 0xED allows a second byte only up to 0x9F, so 0xA0 breaks the sequence after one byte. The two
  // bytes left over are stray continuation bytes, and each gets a mark of its own: three in all.
  EXPECT_EQ(lossy_text("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
}

}  // namespace
}  // namespace ulma
