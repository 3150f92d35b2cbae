// The launch scan against a staged folder, the setup hook, and a second launch's document.
#include <gtest/gtest.h>

#include "host_fixture.hpp"
#include "lib.hpp"

namespace ulma {
namespace {

using testing::RefusingDialogs;
using testing::TempHome;
namespace fs = std::filesystem;

class LaunchScan : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.write(dir() / "field.ulma", "{}");
    home_.write(dir() / "LOUD.ULMA", "{}");
    home_.write(dir() / "Mixed.UlMa", "{}");
    home_.write(dir() / ".ulma", "{}");
    home_.write(dir() / "old.ulma.bak", "{}");
    home_.write(dir() / "-dash.ulma", "{}");
    home_.write(dir() / "note.txt", "x");
    fs::create_directories(dir() / "folder.ulma");
    fs::create_symlink(dir() / "field.ulma", dir() / "link.ulma");
    fs::create_symlink(dir() / "gone.ulma", dir() / "dangling.ulma");
  }
  fs::path dir() const { return home_.path() / "docs"; }
  TempHome home_;
};

struct ScanCase {
  std::vector<std::string> args;
  std::optional<std::string> want;
};

TEST_F(LaunchScan, TakesTheFirstQualifyingArgument) {
  const std::string abs = (dir() / "field.ulma").string();
  const ScanCase cases[] = {
      {{}, std::nullopt},
      {{"/usr/bin/ulma-studio"}, std::nullopt},
      {{"/usr/bin/ulma-studio", "field.ulma"}, "field.ulma"},  // relative to the cwd, as written
      {{"prog", "-v", "field.ulma"}, "field.ulma"},
      {{"prog", "missing.ulma", "./field.ulma"}, "./field.ulma"},
      {{"prog", abs}, abs},
      {{"prog", "LOUD.ULMA"}, "LOUD.ULMA"},
      {{"prog", "Mixed.UlMa"}, "Mixed.UlMa"},
      {{"prog", ".ulma"}, std::nullopt},
      {{"prog", "old.ulma.bak"}, std::nullopt},
      {{"prog", "folder.ulma"}, std::nullopt},
      {{"prog", "folder.ulma/"}, std::nullopt},
      {{"prog", "note.txt"}, std::nullopt},
      {{"prog", ""}, std::nullopt},
      {{"prog", "-dash.ulma"}, std::nullopt},
      {{"prog", "./-dash.ulma"}, "./-dash.ulma"},
      {{"prog", "link.ulma"}, "link.ulma"},
      {{"prog", "dangling.ulma", "note.txt", "LOUD.ULMA"}, "LOUD.ULMA"},
      {{"prog", "field.\xC3\xBClma"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(ulma_path_from_args(c.args, dir()), c.want);
  }
}

TEST_F(LaunchScan, SetupHookGrantsThenHoldsTheDocument) {
  UlmaState state;
  const Environment env = home_.env();
  std::vector<std::string> warnings;
  setup_hook(state, env, {"prog", "--flag", "field.ulma"}, dir(),
             [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(fs::is_directory(home_.root() / "Recovery"));
  const fs::path real = fs::canonical(dir() / "field.ulma");
  EXPECT_TRUE(state.is_granted(real));
  EXPECT_EQ(state.take_launch(), real);
  EXPECT_EQ(state.take_launch(), std::nullopt);
}

TEST_F(LaunchScan, SetupHookReportsUnpreparedFoldersAndGoesOn) {
  home_.write(home_.path() / "Documents" / "ULMA", "a file, not a folder");
  UlmaState state;
  std::vector<std::string> warnings;
  setup_hook(state, home_.env(), {"prog", (dir() / "field.ulma").string()}, dir(),
             [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("ULMA: could not prepare the data folders: File exists"))
      << warnings[0];
  EXPECT_TRUE(state.take_launch().has_value());
}

TEST_F(LaunchScan, SecondLaunchResolvesAgainstItsOwnFolder) {
  UlmaState state;
  // The second launch ran in dir(); the running instance's folder plays no part.
  auto doc = second_launch_document(state, {"prog", "field.ulma"}, dir());
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(*doc, fs::canonical(dir() / "field.ulma").string());
  EXPECT_TRUE(state.is_granted(fs::canonical(dir() / "field.ulma")));
  EXPECT_EQ(state.take_launch(), std::nullopt);  // never the launch document
  EXPECT_EQ(second_launch_document(state, {"prog", "field.ulma"}, home_.path()), std::nullopt);
  EXPECT_EQ(second_launch_document(state, {"prog"}, dir()), std::nullopt);
}

TEST_F(LaunchScan, ALaunchDocumentIsAbsoluteAndCanonicalHoweverItWasNamed) {
  fs::create_directories(home_.path() / "work" / "deep");
  fs::create_directory_symlink(dir(), home_.path() / "docs-link");
  const fs::path real = fs::canonical(dir() / "field.ulma");
  const fs::path work = home_.path() / "work" / "deep";
  struct Case {
    std::string arg;
    fs::path cwd;
  };
  const Case cases[] = {
      {"field.ulma", dir()},
      {"./field.ulma", dir()},
      {"../docs/field.ulma", home_.path() / "work"},
      {"../../docs/./field.ulma", work},
      {"link.ulma", dir()},                               // a link to the file
      {"../docs-link/field.ulma", home_.path() / "work"},  // through a linked folder
      {(dir() / ".." / "docs" / "field.ulma").string(), work},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(launch_document({"prog", c.arg}, c.cwd), real);
    UlmaState state;
    setup_hook(state, home_.env(), {"prog", c.arg}, c.cwd, [](const std::string&) {});
    EXPECT_EQ(state.take_launch(), real);
    EXPECT_TRUE(state.is_granted(real));
    // The read guard refused the ".." form before; the granted canonical path passes it.
    EXPECT_EQ(guard_read(state, home_.env(), real).value(), real);
    EXPECT_EQ(second_launch_document(state, {"prog", c.arg}, c.cwd), real.string());
  }
}

// A document opened by a launch (a double-click in the file manager) or a second launch is
// saved back to that very file, in place; nothing is filed elsewhere.
TEST_F(LaunchScan, ALaunchedDocumentIsSavedBackToItself) {
  const fs::path file = fs::canonical(dir() / "field.ulma");
  const fs::path other = fs::canonical(dir() / "LOUD.ULMA");
  UlmaState state;
  setup_hook(state, home_.env(), {"prog", "field.ulma"}, dir(), [](const std::string&) {});
  RefusingDialogs dialogs;
  testing::RefusingReveal reveal;
  const Environment env = home_.env();
  HostContext ctx{state, env, dialogs, reveal};
  const std::string launched = get_launch_document(ctx).json().get<std::string>();
  const std::optional<std::string> second = second_launch_document(state, {"prog", "LOUD.ULMA"}, dir());
  ASSERT_TRUE(second);
  for (const auto& [text, real] : {std::pair{launched, file}, std::pair{*second, other}}) {
    SCOPED_TRACE(text);
    const auto before = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(real, before);
    ASSERT_EQ(read_text_document(ctx, {text}).json(), "{}");
    const Outcome saved = save_text_document(ctx, {WriteTarget{std::nullopt, std::nullopt, text, true}, "shaped"});
    ASSERT_TRUE(saved.is_value()) << saved.err().message;
    EXPECT_EQ(saved.json(), Json({{"path", real.string()}, {"name", real.filename().string()}, {"renamed", false}}));
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "shaped");
    EXPECT_GT(fs::last_write_time(real), before);
  }
  EXPECT_FALSE(fs::exists(home_.root() / "Sessions" / "field.ulma"));
}

// A launch file whose name is not UTF-8 reaches the page as text with U+FFFD; that text opens,
// saves back to and reveals the real file.
TEST_F(LaunchScan, ALaunchDocumentWhoseNameIsNotUtf8OpensAndSavesByItsRealName) {
  const fs::path real = fs::canonical(dir()) / "bad\xff.ulma";
  home_.write(real, "the real one");
  UlmaState state;
  setup_hook(state, home_.env(), {"prog", real.string()}, dir(), [](const std::string&) {});
  RefusingDialogs dialogs;
  testing::RefusingReveal reveal;
  const Environment env = home_.env();
  HostContext ctx{state, env, dialogs, reveal};
  const Outcome launched = get_launch_document(ctx);
  ASSERT_TRUE(launched.is_value());
  const std::string text = launched.json().get<std::string>();
  EXPECT_EQ(text, (fs::canonical(dir()) / "bad\uFFFD.ulma").string());

  const Outcome read = read_text_document(ctx, {text});
  ASSERT_TRUE(read.is_value()) << read.err().message;
  EXPECT_EQ(read.json(), "the real one");
  const Outcome saved = save_text_document(ctx, {WriteTarget{std::nullopt, std::nullopt, text, true}, "saved back"});
  ASSERT_TRUE(saved.is_value()) << saved.err().message;
  EXPECT_EQ(saved.json()["path"], text);
  EXPECT_EQ(saved.json()["name"], "untitled");  // the name is not text
  EXPECT_EQ(read_text_document(ctx, {real.string()}).json(), "saved back");
  EXPECT_FALSE(fs::exists(text));  // no second file under the lossy name
  EXPECT_EQ(reveal_in_file_manager(ctx, {text}).err().code, "reveal-failed");  // reached the service

  // Two granted names that read alike: the text names neither, and is a path outside the root
  // that was never granted.
  const fs::path twin = fs::canonical(dir()) / "bad\xfe.ulma";
  home_.write(twin, "the twin");
  state.grant(twin);
  EXPECT_EQ(read_text_document(ctx, {text}).err(), UlmaError::make("denied", std::string(kOutsideMessage)));
  // A file that really has the text's name is that file.
  home_.write(text, "literally named");
  EXPECT_EQ(read_text_document(ctx, {text}).err().code, "denied");
}

}  // namespace
}  // namespace ulma
