// The dialog commands against a dialog service the test answers by hand: the body returns at
// once, other commands answer meanwhile, and the grants follow the operator's choice.
#include <gtest/gtest.h>

#include <fstream>

#include "store_tmpdir.hpp"

#include "../store/dialog_names.hpp"
#include "store_fakes.hpp"

namespace ulma {
namespace {

using testing::Captured;
using testing::Machine;
using testing::slurp;
using testing::spit;
namespace fs = std::filesystem;

TEST(DialogCommands, OpenDefaultsToOneUlmaDocumentAndAFiltersListOfNoneOffersEverything) {
  Machine m;
  Captured a, b;
  // A request that names no filters gets the one for ULMA documents, while a list that is present
  // but empty is passed on as it is and offers every file. The two must stay distinct.
  open_file_dialog(m.ctx, {}, a.reply());
  open_file_dialog(m.ctx, {std::vector<DialogFilter>{}, true}, b.reply());
  ASSERT_EQ(m.dialogs.opens.size(), 2u);
  ASSERT_EQ(m.dialogs.opens[0].filters.size(), 1u);
  EXPECT_EQ(m.dialogs.opens[0].filters[0].name, "ULMA document");
  EXPECT_EQ(m.dialogs.opens[0].filters[0].extensions, std::vector<std::string>{"ulma"});
  EXPECT_FALSE(m.dialogs.opens[0].multiple);
  EXPECT_TRUE(m.dialogs.opens[1].filters.empty());
  EXPECT_TRUE(m.dialogs.opens[1].multiple);
  // The fake keeps each dialog's done callback, and no reply comes until a test calls it.
  EXPECT_FALSE(a.outcome.has_value());  // still open
}

TEST(DialogCommands, TheWindowKeepsAnsweringWhileADialogIsOpen) {
  Machine m;
  fs::create_directories(m.root() / "Sessions");
  spit(m.root() / "Sessions" / "a.ulma", "still here");
  Captured dialog;
  save_file_dialog(m.ctx, {}, dialog.reply());
  Outcome read = read_text_document(m.ctx, {(m.root() / "Sessions" / "a.ulma").string()});
  ASSERT_TRUE(read.is_value());
  EXPECT_EQ(read.json(), "still here");
  EXPECT_FALSE(dialog.outcome.has_value());
  // An empty choice means the operator cancelled. That is a success whose answer is null, not an
  // error.
  m.dialogs.saves[0].done(std::optional<SaveChoice>());
  ASSERT_TRUE(dialog.outcome && dialog.outcome->is_value());
  EXPECT_TRUE(dialog.outcome->json().is_null());
}

TEST(DialogCommands, OpenGrantsThePickedPathAndItsResolvedFormAfterTheDialogCloses) {
  Machine m;
  fs::create_directories(m.outside() / "real");
  spit(m.outside() / "real" / "room.ulma", "room");
  fs::create_directory_symlink(m.outside() / "real", m.outside() / "link");
  // Picked through a linked folder, so the path as chosen and its canonical form differ and both
  // grants can be told apart.
  const fs::path picked = m.outside() / "link" / "room.ulma";
  Captured c;
  open_file_dialog(m.ctx, {}, c.reply());
  // Asking for a dialog must grant nothing by itself; the grant comes with the operator's answer.
  EXPECT_FALSE(m.state.is_granted(picked));
  m.dialogs.opens[0].done(std::vector<fs::path>{picked});
  ASSERT_TRUE(c.outcome && c.outcome->is_value());
  // The page gets the path as it was picked, not the resolved one, though either can be read
  // afterwards.
  EXPECT_EQ(c.outcome->json(), Json::array({picked.string()}));
  EXPECT_TRUE(m.state.is_granted(picked));
  EXPECT_TRUE(m.state.is_granted(fs::canonical(picked)));
  EXPECT_EQ(read_text_document(m.ctx, {picked.string()}).json(), "room");
  EXPECT_EQ(read_text_document(m.ctx, {fs::canonical(picked).string()}).json(), "room");
}

TEST(DialogCommands, CancellingGrantsNothing) {
  Machine m;
  Captured open, save;
  open_file_dialog(m.ctx, {}, open.reply());
  save_file_dialog(m.ctx, {}, save.reply());
  // Cancelling looks different in the two dialogs: an empty array for open, null for save.
  m.dialogs.opens[0].done(std::vector<fs::path>{});
  m.dialogs.saves[0].done(std::optional<SaveChoice>());
  EXPECT_EQ(open.outcome->json(), Json::array());
  EXPECT_TRUE(save.outcome->json().is_null());
  // Setting overwrite does not stand in for a grant, so the path is still denied.
  EXPECT_EQ(save_text_document(m.ctx, {WriteTarget{std::nullopt, std::nullopt, (m.outside() / "x.ulma").string(), true}, "x"})
                .err()
                .code,
            "denied");
}

TEST(DialogCommands, SaveProposesTheNameAndGrantsExactlyTheChosenPath) {
  Machine m;
  Captured plain, room;
  save_file_dialog(m.ctx, {}, plain.reply());
  save_file_dialog(m.ctx, {std::string("Quiet Hall.room"), std::vector<DialogFilter>{{"ULMA room", {"room"}}}},
                   room.reply());
  // No name was proposed, so the default one is used; a name given in the request goes through
  // unchanged.
  EXPECT_EQ(m.dialogs.saves[0].default_name, "untitled.ulma");
  EXPECT_EQ(m.dialogs.saves[1].default_name, "Quiet Hall.room");
  EXPECT_EQ(m.dialogs.saves[1].filters[0].name, "ULMA room");

  fs::create_directories(m.outside() / "out");
  const fs::path chosen = m.outside() / "out" / "take.ulma";
  m.dialogs.saves[0].done(std::optional<SaveChoice>(SaveChoice{chosen, false}));
  ASSERT_TRUE(plain.outcome && plain.outcome->is_value());
  EXPECT_EQ(plain.outcome->json(), chosen.string());
  EXPECT_FALSE(fs::exists(chosen));  // the dialog neither creates nor truncates

  Outcome saved = save_text_document(m.ctx, {WriteTarget{std::nullopt, std::nullopt, chosen.string(), true}, "doc"});
  ASSERT_TRUE(saved.is_value());
  EXPECT_EQ(slurp(chosen), "doc");
  // Leads to the very file that was granted, but by way of "..", and so is denied: a grant covers
  // the path as chosen, not other spellings of it.
  const std::string detour = (m.outside() / "out" / ".." / "out" / "take.ulma").string();
  EXPECT_EQ(save_text_document(m.ctx, {WriteTarget{std::nullopt, std::nullopt, detour, true}, "x"}).err().code,
            "denied");
}

TEST(DialogCommands, AFailedDialogIsDialogFailed) {
  Machine m;
  Captured c;
  open_file_dialog(m.ctx, {}, c.reply());
  // The service reports failure through the same done callback, and its code and message reach the
  // page unchanged.
  m.dialogs.opens[0].done(UlmaError::make("dialog-failed", "the dialog could not be shown"));
  ASSERT_TRUE(c.outcome && c.outcome->is_error());
  EXPECT_EQ(c.outcome->err().code, "dialog-failed");
  EXPECT_EQ(c.outcome->err().message, "the dialog could not be shown");
}

TEST(DialogNames, PatternsMatchAnyCase) {
  // Each letter becomes a pair with the lower case first, whatever case it came in, so "WAV" gives
  // [wW][aA][vV]. A digit has no case and stays bare, like the 4 in m4a.
  EXPECT_EQ(store::case_insensitive_pattern("ulma"), "*.[uU][lL][mM][aA]");
  EXPECT_EQ(store::case_insensitive_pattern("m4a"), "*.[mM]4[aA]");
  EXPECT_EQ(store::case_insensitive_pattern("WAV"), "*.[wW][aA][vV]");
}

TEST(DialogNames, ANameWithoutOneOfTheFiltersExtensionsTakesTheFirst) {
  const std::vector<std::string> ulma = {"ulma"};
  const std::vector<std::string> audio = {"wav", "mp3", "ogg"};
  struct Case {
    const char* chosen;
    // A reference, so the lists must be declared before the table and outlive it.
    const std::vector<std::string>& extensions;
    const char* saved;
  };
  const std::vector<std::string> none;
  // What follows the last dot counts only if it is among the filter's extensions, in any case. For
  // "Evening 2.0" the ending is "0", which is not, so ".ulma" is added and nothing is cut off.
  // take.flac likewise becomes take.flac.wav, with the first extension of the audio list.
  const Case cases[] = {
      {"/m/Evening 2.0", ulma, "/m/Evening 2.0.ulma"},
      {"/m/session v1.5", ulma, "/m/session v1.5.ulma"},
      {"/m/my.notes", ulma, "/m/my.notes.ulma"},
      {"/m/take", ulma, "/m/take.ulma"},
      {"/m/.hidden", ulma, "/m/.hidden.ulma"},
      {"/m/Evening 2.0.ulma", ulma, "/m/Evening 2.0.ulma"},
      {"/m/Dusk.ULMA", ulma, "/m/Dusk.ULMA"},
      {"/m/mix.tar.ulma", ulma, "/m/mix.tar.ulma"},
      {"/m/take.ogg", audio, "/m/take.ogg"},
      {"/m/take.flac", audio, "/m/take.flac.wav"},
      {"/m/take.Mp3", audio, "/m/take.Mp3"},
      {"/m/take.2", none, "/m/take.2"},  // every file offered: nothing to add
  };
  for (const Case& c : cases) {
    const SaveChoice got = store::with_filter_extension(c.chosen, c.extensions);
    EXPECT_EQ(got.path, fs::path(c.saved)) << c.chosen;
    // Adding an extension is not a renaming; the flag is for names that had to be numbered.
    EXPECT_FALSE(got.renamed) << c.chosen;
  }
}

TEST(DialogNames, AnExtendedNameNeverReplacesAFileTheDialogDidNotAskAbout) {
  testing::TempDir dir;
  std::ofstream(dir / "dusk.ulma") << "old";
  std::ofstream(dir / "dusk-2.ulma") << "old";
  // "dusk" would become dusk.ulma, which is taken, as is dusk-2.ulma, so the first free number is
  // 3.
  const SaveChoice numbered = store::with_filter_extension(dir / "dusk", {"ulma"});
  EXPECT_EQ(numbered.path, dir / "dusk-3.ulma");
  EXPECT_TRUE(numbered.renamed);
  // A name typed with its extension was the one the dialog asked about: it stays.
  const SaveChoice typed = store::with_filter_extension(dir / "dusk.ulma", {"ulma"});
  EXPECT_EQ(typed.path, dir / "dusk.ulma");
  EXPECT_FALSE(typed.renamed);
  std::ofstream(dir / "Evening 2.0.ulma") << "old";
  // The number goes between the typed name and the added extension, and the dot in "2.0" does not
  // draw it forward.
  EXPECT_EQ(store::with_filter_extension(dir / "Evening 2.0", {"ulma"}).path, dir / "Evening 2.0-2.ulma");
}

TEST(DialogCommands, BothDialogsStartInTheUlmaFolder) {
  Machine m;
  Captured before, open, save;
  open_file_dialog(m.ctx, {}, before.reply());  // no ULMA folder yet: the system's choice
  fs::create_directories(m.root());
  open_file_dialog(m.ctx, {}, open.reply());
  save_file_dialog(m.ctx, {}, save.reply());
  ASSERT_EQ(m.dialogs.open_folders.size(), 2u);
  // An empty path leaves the choice of folder to the system. The root is looked up anew for each
  // dialog, so the next one finds the folder just made.
  EXPECT_EQ(m.dialogs.open_folders[0], fs::path());
  EXPECT_EQ(m.dialogs.open_folders[1], m.root());
  EXPECT_EQ(m.dialogs.save_folders, std::vector<fs::path>{m.root()});
}

// The Player keeps no documents: its open dialog starts where a received edition lands, never
// in the ULMA folder, even when the Studio made one.
TEST(DialogCommands, AFlavourThatKeepsNoDocumentsOpensFromTheDownloadsFolder) {
  Machine m;
  m.ctx.keeps_documents = false;
  fs::create_directories(m.root());
  // Opens a fresh dialog and reads where it started, so each change to the folders below is seen
  // at once. The dialogs are left unanswered.
  const auto started = [&] {
    Captured c;
    open_file_dialog(m.ctx, {}, c.reply());
    return m.dialogs.open_folders.back();
  };
  // Places are added here from the least to the most preferred, so each step shows the new one
  // winning over those already there.
  EXPECT_EQ(started(), m.home / "Documents");
  fs::create_directories(m.home / "Downloads");
  EXPECT_EQ(started(), m.home / "Downloads");
  // Folders named in user-dirs.dirs win over the usual names.
  fs::create_directories(m.home / "In");
  fs::create_directories(m.home / ".config");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next dialog reads it.
  std::ofstream(m.home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/In\"\n";
  EXPECT_EQ(started(), m.home / "In");
  // user-dirs.dirs still names In, but a folder that is gone is passed over. With the usual ones
  // gone as well, the home folder is what remains.
  fs::remove_all(m.home / "In");
  fs::remove_all(m.home / "Downloads");
  fs::remove_all(m.home / "Documents");
  EXPECT_EQ(started(), m.home);
}

TEST(DialogCommands, AChosenNameTheDialogHadToNumberIsAnsweredAsRenamedOnItsFirstSave) {
  Machine m;
  fs::create_directories(m.outside() / "out");
  const fs::path numbered = m.outside() / "out" / "dusk-2.ulma";
  Captured c;
  save_file_dialog(m.ctx, {}, c.reply());
  // The true says that the dialog step had already numbered the name, so the operator did not type
  // the one in use.
  m.dialogs.saves[0].done(std::optional<SaveChoice>(SaveChoice{numbered, true}));
  ASSERT_TRUE(c.outcome && c.outcome->is_value());
  EXPECT_EQ(c.outcome->json(), numbered.string());
  const WriteTarget target{std::nullopt, std::nullopt, numbered.string(), true};
  Outcome first = save_text_document(m.ctx, {target, "a"});
  ASSERT_TRUE(first.is_value());
  EXPECT_EQ(first.json()["name"], "dusk-2.ulma");
  // The save itself writes to exactly the path it was given; renamed comes from what was
  // remembered when the dialog closed. The first save uses that up, so the second answers false.
  EXPECT_EQ(first.json()["renamed"], true);
  EXPECT_EQ(save_text_document(m.ctx, {target, "b"}).json()["renamed"], false);  // said once
}

}  // namespace
}  // namespace ulma
