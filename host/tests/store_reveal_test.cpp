// The branches of revealing an item, against a file manager that records what it was shown.
#include <gtest/gtest.h>

#include "store_fakes.hpp"

namespace ulma {
namespace {

using testing::Machine;
using testing::spit;
namespace fs = std::filesystem;

// One row of the table. The stage function runs before the call and the expect function after it,
// both on the same machine, so the expected text can use paths that exist only at run time.
struct RevealCase {
  std::string label;
  std::function<std::string(Machine&)> stage;  // prepares the machine, returns the path sent
  // Doubles as the switch between the two halves of the test: an error code means that nothing may
  // reach the file manager.
  std::string code;                            // empty: shown
  std::function<std::string(Machine&)> expect;  // the canonical path shown, or the message
};

class RevealBranches : public ::testing::TestWithParam<RevealCase> {};

// Every row gets a new machine with a root, one shelf and one file, so grants and recorded calls
// do not carry over. A success must answer null and show exactly one path, in canonical form.
TEST_P(RevealBranches, AllowsOrRefuses) {
  Machine m;
  fs::create_directories(m.root() / "Sessions");
  spit(m.root() / "Sessions" / "field.ulma", "x");
  const RevealCase& c = GetParam();
  const std::string path = c.stage(m);
  Outcome o = reveal_in_file_manager(m.ctx, {path});
  if (c.code.empty()) {
    ASSERT_TRUE(o.is_value()) << c.label << ": " << (o.is_error() ? o.err().message : "");
    EXPECT_TRUE(o.json().is_null());
    ASSERT_EQ(m.reveal.shown.size(), 1u);
    EXPECT_EQ(m.reveal.shown[0], c.expect(m));
  } else {
    ASSERT_TRUE(o.is_error()) << c.label;
    EXPECT_EQ(o.err().code, c.code) << c.label;
    EXPECT_EQ(o.err().message, c.expect(m)) << c.label;
    EXPECT_TRUE(m.reveal.shown.empty());
  }
}

// Resolves links and dots, since the temporary folder may itself be reached through a link. It
// throws when the path does not exist, so it can be used only on items already created.
fs::path canon(const fs::path& p) { return fs::canonical(p); }

// The rows cover folders and files separately because the rules differ: a folder path with ".." is
// resolved and allowed when it ends inside the root, while a file path with ".." is denied even if
// it does. Outside the root, both need a grant. The row with a NUL checks that the path is not cut
// at that character, which would leave a valid shelf folder.
INSTANTIATE_TEST_SUITE_P(
    Reveal, RevealBranches,
    ::testing::Values(
        RevealCase{"the root itself", [](Machine& m) { return m.root().string(); }, "",
                   [](Machine& m) { return canon(m.root()).string(); }},
        RevealCase{"a file on a shelf", [](Machine& m) { return (m.root() / "Sessions/field.ulma").string(); }, "",
                   [](Machine& m) { return canon(m.root() / "Sessions/field.ulma").string(); }},
        RevealCase{"a folder given with ..",
                   [](Machine& m) { return (m.root() / "Sessions" / ".." / "Sessions").string(); }, "",
                   [](Machine& m) { return canon(m.root() / "Sessions").string(); }},
        RevealCase{"a shelf folder followed by a NUL",
                   [](Machine& m) { return (m.root() / "Sessions").string() + std::string(1, '\0') + "x"; },
                   "not-found",
                   [](Machine& m) { return "no file at " + (m.root() / "Sessions").string() + std::string(1, '\0') + "x"; }},
        RevealCase{"a sibling named like the root",
                   [](Machine& m) {
                     // The path of this folder begins with the whole text of the root's path, so a
                     // comparison of plain strings would take it for something inside. The check
                     // has to go by path components.
                     fs::create_directories(m.root().string() + "2");
                     return m.root().string() + "2";
                   },
                   "denied", [](Machine&) { return std::string("folder is outside the ULMA folder"); }},
        RevealCase{"a granted folder outside",
                   [](Machine& m) {
                     // The folder has to exist before its canonical path can be taken for the
                     // grant.
                     fs::create_directories(m.outside() / "picked");
                     m.state.grant(canon(m.outside() / "picked"));
                     return (m.outside() / "picked").string();
                   },
                   "", [](Machine& m) { return canon(m.outside() / "picked").string(); }},
        RevealCase{"nothing at all", [](Machine& m) { return (m.root() / "Sessions/none.ulma").string(); },
                   "not-found", [](Machine& m) { return "no file at " + (m.root() / "Sessions/none.ulma").string(); }},
        RevealCase{"a file given with ..",
                   [](Machine& m) { return (m.root() / "Sessions/../Sessions/field.ulma").string(); }, "denied",
                   [](Machine&) { return std::string("path traversal is not allowed"); }},
        RevealCase{"a file outside",
                   [](Machine& m) {
                     // The file really exists, so the refusal is about its place and not about a
                     // missing file.
                     spit(m.outside() / "loose.wav", "x");
                     return (m.outside() / "loose.wav").string();
                   },
                   "denied",
                   [](Machine&) { return std::string("file is outside the ULMA folder \u2014 open it through a dialog first"); }},
        RevealCase{"a file picked in the open dialog",
                   [](Machine& m) {
                     spit(m.outside() / "picked.wav", "x");
                     // Granted as joined, without the canonical step used for the folder above,
                     // and then sent in that same spelling.
                     m.state.grant(m.outside() / "picked.wav");
                     return (m.outside() / "picked.wav").string();
                   },
                   "", [](Machine& m) { return canon(m.outside() / "picked.wav").string(); }}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
      // test, so "a file outside" becomes "a_file_outside". Labels must still differ after this
      // change, because duplicate names are rejected.
      std::string n;
      // The cast is needed because isalnum is undefined for negative values, which a plain char
      // may hold.
      for (char ch : info.param.label) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(Reveal, TheFileManagersRefusalIsPassedOn) {
  Machine m;
  // The root must exist and be allowed, so that the call gets past the checks and reaches the file
  // manager.
  fs::create_directories(m.root());
  m.reveal.refuse = "The name org.freedesktop.FileManager1 was not provided by any .service files";
  Outcome o = reveal_in_file_manager(m.ctx, {m.root().string()});
  ASSERT_TRUE(o.is_error());
  EXPECT_EQ(o.err().code, "reveal-failed");
  // The service's text arrives unchanged, so the user reads the real reason.
  EXPECT_EQ(o.err().message, *m.reveal.refuse);
}

TEST(Reveal, AFolderOutsideWithoutADataRootIsNoDataRoot) {
  Machine m;
  // With no variables set there is no home folder, and so no place from which to derive the data
  // root.
  Environment bare = Environment::fixed({}, "test.ulma");
  // A second context with the machine's own state and services, in which only the environment
  // differs.
  HostContext ctx{m.state, bare, m.dialogs, m.reveal};
  // The folder exists but has no grant, so the answer depends on the root, and its absence is
  // reported under its own code instead of as a denial.
  Outcome o = reveal_in_file_manager(ctx, {m.outside().string()});
  ASSERT_TRUE(o.is_error());
  EXPECT_EQ(o.err().code, "no-data-root");
}

}  // namespace
}  // namespace ulma
