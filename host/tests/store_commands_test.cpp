/*
 * Drives the document and folder commands against a Machine, a fake host whose data root and
 * outside area are real folders, and checks both the answer and what is left on disk. A test
 * builds a WriteTarget with shelf() or at(), hands it with m.ctx to a command and reads the
 * Outcome as JSON, bytes or an error. Paths outside the root go through m.state.grant() first
 * where access is meant to succeed. Refusals are compared by exact code and message, and several
 * tests then look for an absent folder or an unchanged file to show that nothing was written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../store/base64.hpp"
#include "../store/fd.hpp"
#include "../store/names.hpp"
#include "../store/reading.hpp"
#include "store_fakes.hpp"

namespace ulma {
namespace {

using testing::Machine;
using testing::slurp;
using testing::spit;
namespace fs = std::filesystem;

// Names a place by folder and file name and leaves the path empty. With overwrite false a taken
// name is numbered, not replaced.
WriteTarget shelf(UlmaDir dir, std::string name, bool overwrite = false) {
  return WriteTarget{dir, std::move(name), std::nullopt, overwrite};
}
// Fills in the path alone. Its overwrite stays false, yet a granted path is still replaced whole,
// which the tests below rely on.
WriteTarget at(std::string path) { return WriteTarget{std::nullopt, std::nullopt, std::move(path), false}; }

// The ASSERT leaves only this helper, so err() is not asked of a success, but the calling test
// carries on after a failure here.
void expect_error(const Outcome& o, std::string_view code, std::string_view message) {
  ASSERT_TRUE(o.is_error());
  EXPECT_EQ(o.err().code, code);
  EXPECT_EQ(o.err().message, message);
}

TEST(DocumentCommands, SaveListAndReadBackAText) {
  Machine m;
  // The title holds a two-byte UTF-8 letter, so the size and read-back checks below count bytes,
  // not characters.
  const std::string doc = "{\"format\":\"ulma.session\",\"title\":\"F\xC3\xA9ld\"}\n";
  Outcome saved = save_text_document(m.ctx, {shelf(UlmaDir::Sessions, "field.ulma"), doc});
  ASSERT_TRUE(saved.is_value());
  const std::string path = (m.root() / "Sessions" / "field.ulma").string();
  // Comparing the dumped text fixes the order of the keys as well as their values.
  EXPECT_EQ(saved.json().dump(), Json({{"path", path}, {"name", "field.ulma"}, {"renamed", false}}).dump());

  // The same name without overwrite: the first file stays and the second becomes field-2.ulma,
  // with renamed telling the page that the name differs from the one it asked for.
  Outcome again = save_text_document(m.ctx, {shelf(UlmaDir::Sessions, "field.ulma"), doc});
  EXPECT_EQ(again.json()["name"], "field-2.ulma");
  EXPECT_EQ(again.json()["renamed"], true);

  Outcome listed = list_recent_documents(m.ctx, {UlmaDir::Sessions, std::nullopt});
  ASSERT_TRUE(listed.is_value());
  ASSERT_EQ(listed.json().size(), 2u);
  const Json& first = listed.json()[0];
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "bytes", "modified"}));
  // Both saved files hold the same text, so this size is right whichever of them is listed first.
  EXPECT_EQ(first["bytes"], doc.size());

  Outcome read = read_text_document(m.ctx, {path});
  ASSERT_TRUE(read.is_value());
  EXPECT_EQ(read.json().get<std::string>(), doc);
}

TEST(DocumentCommands, AReadMayAskForASmallerCapButNeverALargerOne) {
  Machine m;
  const std::string doc(5000, 'e');
  Outcome saved = save_text_document(m.ctx, {shelf(UlmaDir::Banks, "big.ulma"), doc});
  const std::string path = saved.json()["path"].get<std::string>();
  struct Case {
    std::optional<std::uint64_t> limit;
    bool read;
  };
  // The file has 5000 bytes, so a limit of 5000 still reads and 4999 does not: the limit is
  // inclusive. A limit of 0 means no bytes at all and is not taken as "no limit given", while
  // UINT64_MAX must be accepted without overflowing.
  for (const Case& c : {Case{std::nullopt, true}, Case{5000, true}, Case{4999, false}, Case{0, false},
                        Case{UINT64_MAX, true}}) {
    Outcome text = read_text_document(m.ctx, {path, c.limit});
    Outcome bytes = read_binary_document(m.ctx, {path, c.limit});
    EXPECT_EQ(text.is_value(), c.read);
    EXPECT_EQ(bytes.is_bytes(), c.read);
    if (!c.read) {
      EXPECT_EQ(text.err().code, "too-large");
      // The size in the message is rounded up to a tenth: 5000 bytes is about 0.005 MB and is
      // shown as 0.1. Only the first 33 characters are compared, which stops before the cap is
      // named.
      EXPECT_EQ(text.err().message.substr(0, 33), "file is 0.1 MB; a ULMA document m");
    }
  }
}

// A text read stops at the text cap (a 100 MB file of zeros is valid UTF-8, and would travel to
// the page whole); the same file still reads as bytes.
TEST(DocumentCommands, TextReadsStopAtTheTextCap) {
  Machine m;
  fs::create_directories(m.root() / "Sessions");
  const fs::path file = m.root() / "Sessions" / "zeros.ulma";
  for (const std::uint64_t size : {store::kTextReadLimitBytes, store::kTextReadLimitBytes + 1}) {
    SCOPED_TRACE(size);
    // resize_file needs an existing file, so an empty one is put there before it is stretched to
    // the wanted size.
    spit(file, "");
    fs::resize_file(file, size);  // sparse: zero bytes
    Outcome text = read_text_document(m.ctx, {file.string()});
    if (size == store::kTextReadLimitBytes) {
      ASSERT_TRUE(text.is_value());
      // get_ref looks at the string in place, which spares a copy of several megabytes.
      EXPECT_EQ(text.json().get_ref<const std::string&>().size(), size);
    } else {
      expect_error(text, "too-large", "file is 8.1 MB; a ULMA document may be at most 8 MB");
      EXPECT_TRUE(read_binary_document(m.ctx, {file.string()}).is_bytes());
    }
  }
}

// Sets a file's access and modification times back by the given span, so a test need not wait for
// a leftover to grow old. utimensat takes whole seconds and the rest in nanoseconds: 1500000000 ns
// becomes 1 s and 500000000 ns. A symbolic link would be aged itself, not the file it leads to.
void age(const fs::path& p, std::chrono::seconds by) {
  const auto when = std::chrono::system_clock::now() - by;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  const timespec times[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// A save killed beside a document outside the data folder leaves its temporary there; the next
// open or save of that document clears what its own saves left, and nothing else.
TEST(DocumentCommands, ADocumentsOwnLeftoversGoWhenItIsOpenedOrSavedAgain) {
  using namespace std::chrono_literals;
  // With ".ulma" this makes 255 bytes, the usual limit for one name on Linux, so nothing can be
  // added around it and a temporary's name has to shorten it.
  const std::string longest(250, 'd');  // its temporaries carry a cut name
  for (const std::string& name : {std::string("dusk.ulma"), longest + ".ulma"}) {
    for (const bool by_save : {false, true}) {
      SCOPED_TRACE(name.substr(0, 12) + (by_save ? " saved" : " opened"));
      Machine m;
      const fs::path docs = m.outside() / "docs";
      const fs::path doc = docs / name;
      fs::create_directories(docs);
      spit(doc, "{}");
      // The document lies outside the data root, so without the grant both the open and the save
      // would be refused before any clearing.
      m.state.grant(doc);
      const auto temp = [&](std::string_view of, std::uint64_t stamp) {
        return docs / store::temporary_name(of, stamp);
      };
      // Names like it that no save of this document gives, kept within the component limit.
      const std::string near = name.substr(0, 200);
      struct Case {
        fs::path file;
        std::chrono::seconds old;
        bool goes;
      };
      // The first and third rows carry nearly the same stamp but are 2 hours and 1 second old, so
      // the age of the file decides, not the number in its name. 61 seconds is already old enough.
      // The last row goes only for dusk.ulma, where near equals name; for the long name, 200
      // letters are a different cut from the one its own saves make.
      const Case cases[] = {
          {temp(name, 1766000000000000000ull), 2h, true},
          {temp(name, 0), 61s, true},
          {temp(name, 1766000000000000001ull), 1s, false},  // a save under way
          {temp("dawn.ulma", 1766000000000000002ull), 2h, false},  // another document's
          {docs / ("." + near + ".1766000000000000003.tmp"), 2h, false},
          {docs / ("." + near + ":ulma-save:42.tmp"), 2h, false},
          // The same name cut elsewhere is another document's (when it is not this one).
          {docs / ("." + near + ":ulma-save:1766000000000000004.tmp"), 2h, name == near},
      };
      // The time is set after the write, since writing would make the file new again.
      for (const Case& c : cases) {
        spit(c.file, "x");
        age(c.file, c.old);
      }
      // One action per Machine, so a leftover cleared by a save cannot hide an open that clears
      // nothing, or the reverse.
      Outcome o = by_save ? save_text_document(m.ctx, {at(doc.string()), "{\"v\":2}"})
                          : read_text_document(m.ctx, {doc.string()});
      ASSERT_FALSE(o.is_error()) << o.err().message;
      for (const Case& c : cases) EXPECT_EQ(fs::exists(c.file), !c.goes) << c.file;
    }
  }
}

TEST(DocumentCommands, BinarySavesDecodeStrictlyBeforeTouchingAnything) {
  Machine m;
  // Bytes such as 253 to 255 are not valid UTF-8, so this content survives only if it is never
  // treated as text.
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 253, 254, 255, 'R', 'I', 'F', 'F'};
  const std::string b64 = store::encode_base64(bytes.data(), bytes.size());
  Outcome saved = save_binary_document(m.ctx, {shelf(UlmaDir::Recordings, "take.wav"), b64});
  ASSERT_TRUE(saved.is_value());
  Outcome read = read_binary_document(m.ctx, {saved.json()["path"].get<std::string>()});
  ASSERT_TRUE(read.is_bytes());
  EXPECT_EQ(read.data(), bytes);

  // Three characters are not a full group of four and lack their "=", so the text is refused, not
  // completed.
  expect_error(save_binary_document(m.ctx, {shelf(UlmaDir::Exports, "mix.wav"), "AAA"}), "bad-base64",
               "Invalid padding");
  // Symbol 13 is the carriage return right after the first four characters, hence offset 4. Line
  // breaks are refused like other foreign characters, not skipped.
  expect_error(save_binary_document(m.ctx, {shelf(UlmaDir::Exports, "mix.wav"), "AAAA\r\nAAAA"}),
               "bad-base64", "Invalid symbol 13, offset 4.");
  EXPECT_FALSE(fs::exists(m.root() / "Exports"));  // refused before the shelf was made

  // Has to come after the check above, because this save succeeds and makes the Exports folder.
  Outcome empty = save_binary_document(m.ctx, {shelf(UlmaDir::Exports, "empty.bin"), ""});
  ASSERT_TRUE(empty.is_value());
  EXPECT_EQ(fs::file_size(m.root() / "Exports" / "empty.bin"), 0u);
}

// A memory file holding `bytes`, sealed as the page channel seals it (or not).
store::Fd memory_file(const std::vector<std::uint8_t>& bytes, bool seal = true, off_t size = -1) {
  // Without MFD_ALLOW_SEALING the kernel refuses to add seals later, and the sealed cases could
  // not be built.
  store::Fd fd(memfd_create("test-save", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_TRUE(fd);
  // Contents and size must be settled before the seals go on, since those forbid writing, growing
  // and shrinking. The write also leaves the file offset at the end and nothing rewinds it, so a
  // reader cannot count on the current position being the start.
  EXPECT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  if (size >= 0) {
    EXPECT_EQ(::ftruncate(fd.get(), size), 0);  // sparse: costs no memory
  }
  if (seal) {
    // F_SEAL_SEAL closes the set, so no seal can be added afterwards. Seals cannot be taken off in
    // any case.
    EXPECT_EQ(
        ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL),
        0);
  }
  return fd;
}

// Turns each char into an unsigned byte, so a stored 0xFF compares as 255 and not as -1.
std::vector<std::uint8_t> file_bytes(const fs::path& p) {
  const std::string s = slurp(p);
  return {s.begin(), s.end()};
}

TEST(DocumentCommands, BinarySavesTakeSealedBytesWithTheSameReceipts) {
  Machine m;
  // 3 MiB and 7 bytes, so the copy is large and does not end on a block boundary.
  std::vector<std::uint8_t> bytes(3 * 1048576 + 7);
  // Spreads the index over the byte values so that a shifted, repeated or lost piece shows up in
  // the comparison. Bits 24 to 31 of the product are kept: index 1 gives 0x9E3779B1 and so 158,
  // index 2 gives 0x13C6EF362 and so 60.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  // The Fd lives until the command has returned, so the descriptor lent to it stays open for the
  // whole save. The size passed is the true one; wrong sizes are tried in the next test.
  const auto save = [&](const WriteTarget& t, const std::vector<std::uint8_t>& b) {
    store::Fd fd = memory_file(b);
    return save_binary_bytes(m.ctx, {t, fd.get(), b.size()});
  };
  const fs::path exports = m.root() / "Exports";

  Outcome first = save(shelf(UlmaDir::Exports, "stems.zip"), bytes);
  ASSERT_TRUE(first.is_value());
  EXPECT_EQ(
      first.json().dump(),
      Json({{"path", (exports / "stems.zip").string()}, {"name", "stems.zip"}, {"renamed", false}})
          .dump());
  EXPECT_EQ(file_bytes(exports / "stems.zip"), bytes);
  // The same name again is numbered, as for the Base64 text; with overwrite it is replaced.
  Outcome second = save(shelf(UlmaDir::Exports, "stems.zip"), {1, 2, 3});
  EXPECT_EQ(second.json()["name"], "stems-2.zip");
  EXPECT_EQ(second.json()["renamed"], true);
  Outcome over = save(shelf(UlmaDir::Exports, "stems.zip", true), {4, 5});
  EXPECT_EQ(over.json()["renamed"], false);
  // Two bytes now stand where over 3 MB did, so a replacement that left the old tail in place
  // would fail here.
  EXPECT_EQ(file_bytes(exports / "stems.zip"), (std::vector<std::uint8_t>{4, 5}));

  // A granted path is replaced whole through a temporary sibling, which does not stay.
  const fs::path chosen = m.outside() / "chosen" / "take.wav";
  fs::create_directories(chosen.parent_path());
  spit(chosen, "old");
  m.state.grant(chosen);
  Outcome granted = save(at(chosen.string()), bytes);
  ASSERT_TRUE(granted.is_value());
  EXPECT_EQ(granted.json().dump(),
            Json({{"path", chosen.string()}, {"name", "take.wav"}, {"renamed", false}}).dump());
  EXPECT_EQ(file_bytes(chosen), bytes);
  // Counts the folder's entries: just take.wav may remain, so a temporary left beside it would
  // make this 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()),
            1);

  // The same error as for text saves: how the bytes arrive does not change which paths may be
  // written.
  expect_error(save(at((m.outside() / "never.wav").string()), bytes), "denied",
               "choose the destination through save_file_dialog before writing to it");
  expect_error(save(WriteTarget{}, bytes), "bad-request", "either dir+name or path is required");
  Outcome empty = save(shelf(UlmaDir::Exports, "empty.bin"), {});
  ASSERT_TRUE(empty.is_value());
  EXPECT_EQ(fs::file_size(exports / "empty.bin"), 0u);
}

TEST(DocumentCommands, BinaryBytesAreRefusedUnlessSealedWholeAndWithinTheLimit) {
  Machine m;
  const std::vector<std::uint8_t> bytes = {'P', 'K', 3, 4, 0, 0};
  const fs::path plain = m.outside() / "plain.bin";
  spit(plain, "PK\x03\x04\0\0");
  struct Case {
    const char* what;
    store::Fd fd;
    std::uint64_t size;
    const char* code;
    const char* message;
  };
  const char* kNotWhole = "the bytes did not arrive whole";
  // One byte over the limit; rounding up to a tenth turns it into the 512.1 MB of the messages.
  const std::uint64_t over = save_limit_bytes() + 1;
  // The size said must match the size of the sealed file exactly, so one byte less is refused just
  // like one more. In the last row the file is empty and only the stated size is too large; it
  // still answers too-large, so the limit is judged before the size is compared with the file.
  Case cases[] = {
      {"unsealed", memory_file(bytes, false), bytes.size(), "io", kNotWhole},
      {"a shorter size said", memory_file(bytes), bytes.size() - 1, "io", kNotWhole},
      {"a longer size said", memory_file(bytes), bytes.size() + 1, "io", kNotWhole},
      {"no file", store::Fd(), bytes.size(), "io", kNotWhole},
      {"a file on disk", store::Fd(::open(plain.c_str(), O_RDONLY | O_CLOEXEC)), bytes.size(), "io",
       kNotWhole},
      {"over the limit", memory_file({}, true, static_cast<off_t>(over)), over, "too-large",
       "file is 512.1 MB; a document may be at most 512 MB"},
      {"over the limit, said only", memory_file({}), over, "too-large",
       "file is 512.1 MB; a document may be at most 512 MB"},
  };
  // Taken by reference, so the array keeps owning the descriptors while the command uses them.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_error(
        save_binary_bytes(m.ctx, {shelf(UlmaDir::Exports, "stems.zip"), c.fd.get(), c.size}),
        c.code, c.message);
  }
  EXPECT_FALSE(fs::exists(m.root() / "Exports"));  // refused before the shelf was made
}

TEST(DocumentCommands, WriteTargetRouting) {
  Machine m;
  const fs::path chosen = m.outside() / "chosen.ulma";
  spit(chosen, "old");
  m.state.grant(chosen);
  struct Case {
    WriteTarget target;
    std::string code;     // empty: success
    std::string message;  // or the answered name
  };
  // A path wins over dir and name when all are given, so the first row writes chosen.ulma and
  // leaves the Banks folder alone. Without a path, a name alone and a dir alone are both refused,
  // with different messages. The last row is the plain folder save, whose name is still free and
  // so is not numbered.
  const Case cases[] = {
      {WriteTarget{UlmaDir::Banks, "ignored.ulma", chosen.string(), false}, "", "chosen.ulma"},
      {at(chosen.string()), "", "chosen.ulma"},  // replaced even without overwrite
      {at(chosen.string() + "/"), "", "chosen.ulma"},  // the same path, compared by components
      {at((m.outside() / "never.ulma").string()), "denied", "choose the destination through save_file_dialog before writing to it"},
      {WriteTarget{std::nullopt, "x.ulma", std::nullopt, false}, "bad-request", "either dir+name or path is required"},
      {WriteTarget{UlmaDir::Banks, std::nullopt, std::nullopt, false}, "bad-request", "name is required when writing to a shelf"},
      {shelf(UlmaDir::Banks, "moment.ulma"), "", "moment.ulma"},
  };
  for (const Case& c : cases) {
    // Each row goes through the same Machine, so the grant for chosen.ulma serves the first three
    // in turn.
    Outcome o = save_text_document(m.ctx, {c.target, "new"});
    if (c.code.empty()) {
      ASSERT_TRUE(o.is_value()) << c.message << ": " << (o.is_error() ? o.err().message : "");
      EXPECT_EQ(o.json()["name"], c.message);
      EXPECT_EQ(o.json()["renamed"], false);
    } else {
      expect_error(o, c.code, c.message);
    }
  }
  EXPECT_EQ(slurp(chosen), "new");
  // The name given beside a path must leave no file behind, and neither may the refused
  // destination.
  EXPECT_FALSE(fs::exists(m.root() / "Banks" / "ignored.ulma"));
  EXPECT_FALSE(fs::exists(m.outside() / "never.ulma"));
}

TEST(DocumentCommands, APathGrantedInAnotherFormIsRefused) {
  Machine m;
  fs::create_directories(m.outside() / "real");
  fs::create_directory_symlink(m.outside() / "real", m.outside() / "alias");
  // Only the form through "real" is granted. "alias" leads to the same place, but the grant is
  // matched on the path as given and not on where it resolves to, so the save is denied.
  m.state.grant(m.outside() / "real" / "doc.ulma");
  expect_error(save_text_document(m.ctx, {at((m.outside() / "alias" / "doc.ulma").string()), "x"}), "denied",
               "choose the destination through save_file_dialog before writing to it");
}

TEST(DocumentCommands, AGrantedPathWhoseNameIsNotTextAnswersUntitled) {
  Machine m;
  // The byte 0xFF cannot occur in UTF-8, so this name is valid for the file system but cannot be
  // answered as text. The save still succeeds: the name becomes "untitled" and the path is the
  // lossy form, which is for showing and no longer equals the granted path.
  const std::string odd = (m.outside() / "take\xFF.wav").string();
  m.state.grant(odd);
  Outcome o = save_text_document(m.ctx, {at(odd), "x"});
  ASSERT_TRUE(o.is_value());
  EXPECT_EQ(o.json()["name"], "untitled");
  EXPECT_EQ(o.json()["path"], lossy_text(odd));
}

// A granted path that is a symbolic link stays one: the new contents replace the file it leads
// to, through a link or a chain of them, or are put where a link to nothing leads.
TEST(DocumentCommands, AGrantedLinkIsWrittenWhereItLeadsAndStaysALink) {
  Machine m;
  fs::create_directories(m.outside() / "real");
  spit(m.outside() / "real" / "doc.ulma", "old");
  // A relative link is resolved from the folder it lies in, here m.outside(), and not from the
  // working directory.
  fs::create_symlink("real/doc.ulma", m.outside() / "near.ulma");      // relative
  fs::create_symlink(m.outside() / "near.ulma", m.outside() / "far.ulma");  // a chain
  fs::create_symlink(m.outside() / "real" / "new.ulma", m.outside() / "fresh.ulma");  // to nothing yet
  // Two links that lead to each other never reach a file, so following them has to end in an
  // error.
  fs::create_symlink(m.outside() / "loop-b.ulma", m.outside() / "loop-a.ulma");
  fs::create_symlink(m.outside() / "loop-a.ulma", m.outside() / "loop-b.ulma");
  struct Case {
    std::string link;
    fs::path lands;
  };
  // near and far land on the same file. Each save writes its own link's name into the text, so
  // what an earlier row left cannot pass for a later one.
  const Case cases[] = {
      {"near.ulma", m.outside() / "real" / "doc.ulma"},
      {"far.ulma", m.outside() / "real" / "doc.ulma"},
      {"fresh.ulma", m.outside() / "real" / "new.ulma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string path = (m.outside() / c.link).string();
    m.state.grant(path);
    Outcome o = save_text_document(m.ctx, {at(path), "new " + c.link});
    ASSERT_TRUE(o.is_value()) << o.err().message;
    // The answer names the link that was granted, not the file behind it, so the page keeps the
    // path it can use again.
    EXPECT_EQ(o.json(), Json({{"path", path}, {"name", c.link}, {"renamed", false}}));
    // Renaming a temporary onto the link itself would turn it into an ordinary file, and the file
    // it led to would keep its old text.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(slurp(c.lands), "new " + c.link);
    EXPECT_EQ(read_text_document(m.ctx, {path}).json(), "new " + c.link);
  }
  const std::string loop = (m.outside() / "loop-a.ulma").string();
  m.state.grant(loop);
  Outcome looped = save_text_document(m.ctx, {at(loop), "x"});
  ASSERT_TRUE(looped.is_error());
  EXPECT_EQ(looped.err().code, "io");
  // is_symlink looks at the link without following it, so it works on a loop and shows that the
  // failed save did not replace it.
  EXPECT_TRUE(fs::is_symlink(loop));
}

TEST(DocumentCommands, ReadsPassTheGuard) {
  Machine m;
  spit(m.outside() / "elsewhere.ulma", "x");
  fs::create_directories(m.root() / "Sessions");
  const std::string outside = (m.outside() / "elsewhere.ulma").string();
  expect_error(read_text_document(m.ctx, {outside}), "denied",
               "file is outside the ULMA folder \u2014 open it through a dialog first");
  expect_error(read_binary_document(m.ctx, {outside}), "denied",
               "file is outside the ULMA folder \u2014 open it through a dialog first");
  // The ".." leads back inside the root and the file does not exist, yet the answer is denied and
  // not not-found: the form of the path is judged before the disk is asked.
  const std::string missing = (m.root() / "Sessions" / ".." / "Sessions" / "gone.ulma").string();
  expect_error(read_text_document(m.ctx, {missing}), "denied", "path traversal is not allowed");
  // A doubled slash is no traversal, so this path passes the guard and fails only because nothing
  // is there. The message repeats it as it was given.
  const std::string gone = (m.root() / "Sessions//gone.ulma").string();
  expect_error(read_text_document(m.ctx, {gone}), "not-found", "no file at " + gone);
  // A folder inside the root passes the guard too, and the failure then comes from reading it.
  Outcome folder = read_text_document(m.ctx, {(m.root() / "Sessions").string()});
  ASSERT_TRUE(folder.is_error());
  EXPECT_EQ(folder.err().code, "io");
}

TEST(FolderCommands, ListingAMissingShelfAndTheLimits) {
  Machine m;
  Outcome none = list_recent_documents(m.ctx, {UlmaDir::Recovery, std::nullopt});
  ASSERT_TRUE(none.is_value());
  EXPECT_EQ(none.json(), Json::array());
  // The same name 30 times gives 30 files, as each save after the first is numbered.
  for (int i = 0; i < 30; ++i) save_text_document(m.ctx, {shelf(UlmaDir::Recovery, "r.ulma"), "x"});
  // Without a limit 25 are listed, though 30 exist. A limit above the number of files is accepted
  // and gives all 30, and 0 gives none instead of falling back to 25.
  EXPECT_EQ(list_recent_documents(m.ctx, {UlmaDir::Recovery, std::nullopt}).json().size(), 25u);
  EXPECT_EQ(list_recent_documents(m.ctx, {UlmaDir::Recovery, 1}).json().size(), 1u);
  EXPECT_EQ(list_recent_documents(m.ctx, {UlmaDir::Recovery, 100000}).json().size(), 30u);
  EXPECT_EQ(list_recent_documents(m.ctx, {UlmaDir::Recovery, 0}).json().size(), 0u);
}

// A shelf that is a link out of the root (Sessions kept in a sync folder) would take a save that
// the read guard then refuses to read back: save, list and read all refuse it, with one message,
// before anything is written. A shelf linked to a folder inside the root is the root's own.
TEST(FolderCommands, AShelfThatLeadsOutOfTheRootIsRefusedAlikeEverywhere) {
  Machine m;
  fs::create_directories(m.root());
  fs::create_directories(m.outside() / "sync");
  spit(m.outside() / "sync" / "old.ulma", "kept there");
  // The link stands under the root, but the folder it leads to does not, and where it leads is
  // what counts.
  fs::create_directory_symlink(m.outside() / "sync", m.root() / "Sessions");
  fs::create_directories(m.root() / "Kept banks");
  fs::create_directory_symlink("Kept banks", m.root() / "Banks");
  const std::string refused =
      "the Sessions folder leads outside the ULMA folder, so what is kept there could not be opened "
      "again; make it a folder of its own inside the ULMA folder";
  expect_error(save_text_document(m.ctx, {shelf(UlmaDir::Sessions, "new.ulma"), "x"}), "denied", refused);
  // Even a file that already exists there may not be replaced, with overwrite asked for.
  expect_error(save_text_document(m.ctx, {shelf(UlmaDir::Sessions, "old.ulma", true), "x"}), "denied", refused);
  expect_error(list_recent_documents(m.ctx, {UlmaDir::Sessions, std::nullopt}), "denied", refused);
  // The read is given a path and not a shelf, so it is refused under the same code but with the
  // read guard's own message.
  expect_error(read_text_document(m.ctx, {(m.root() / "Sessions" / "old.ulma").string()}), "denied",
               "file is outside the ULMA folder \u2014 open it through a dialog first");
  EXPECT_EQ(slurp(m.outside() / "sync" / "old.ulma"), "kept there");
  EXPECT_FALSE(fs::exists(m.outside() / "sync" / "new.ulma"));

  // Banks leads to another folder within the root, so a save, a listing and a read through it all
  // work as usual.
  Outcome banked = save_text_document(m.ctx, {shelf(UlmaDir::Banks, "bank.ulma"), "b"});
  ASSERT_TRUE(banked.is_value()) << banked.err().message;
  EXPECT_EQ(list_recent_documents(m.ctx, {UlmaDir::Banks, std::nullopt}).json().size(), 1u);
  EXPECT_EQ(read_text_document(m.ctx, {banked.json()["path"].get<std::string>()}).json(), "b");
}

TEST(FolderCommands, WithoutADataRootEverythingSaysSo) {
  Machine m;
  // The context borrows the Machine's state, dialogs and reveal and swaps only the environment, so
  // the missing data root alone explains the errors.
  Environment bare = Environment::fixed({}, "test.ulma");
  HostContext ctx{m.state, bare, m.dialogs, m.reveal};
  for (const Outcome& o : {list_recent_documents(ctx, {UlmaDir::Sessions, std::nullopt}),
                           save_text_document(ctx, {shelf(UlmaDir::Sessions, "a.ulma"), "x"})}) {
    ASSERT_TRUE(o.is_error());
    EXPECT_EQ(o.err().code, "no-data-root");
  }
}

}  // namespace
}  // namespace ulma
