/*
 * Pins down the rules that turn a wished name into one the store can write. Cleaning drops the
 * folder part, replaces forbidden characters, trims dots and white space, guards reserved device
 * names and shortens by bytes. Numbering then makes a variant for a taken name, and the temporary
 * form wraps a name for the time of the write. The tests compare whole strings, so a change to any
 * of these rules shows up here first.
 */
#include <gtest/gtest.h>

#include <string>

#include "../store/names.hpp"
#include "../store/utf8.hpp"

namespace ulma::store {
namespace {

struct CleanCase {
  std::string in;
  std::string out;
};

class SanitizeTable : public ::testing::TestWithParam<CleanCase> {};

TEST_P(SanitizeTable, CleansAsDocumented) { EXPECT_EQ(sanitize_filename(GetParam().in), GetParam().out); }

// Only the part after the last slash or backslash counts, so "a/b\c:d.ulma" becomes "c:d.ulma" and
// then "c-d.ulma". Each forbidden character gives one hyphen, and a name with nothing left becomes
// "untitled". Some literals are split because a hex escape would otherwise swallow the letters
// after it. COM0 is not treated as reserved, and neither is a longer word such as "console".
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeTable,
    ::testing::Values(CleanCase{"a/b\\c:d.ulma", "c-d.ulma"}, CleanCase{"  notes. . ", "notes"},
                      CleanCase{"", "untitled"}, CleanCase{"/", "untitled"}, CleanCase{"...", "untitled"},
                      CleanCase{"folder\\", "untitled"}, CleanCase{"a\"*<>?|b", "a------b"},
                      CleanCase{std::string("tab\tnul") + '\0' + "x", "tab-nul-x"},
                      CleanCase{"\x7f" "del", "\x7f" "del"},
                      CleanCase{"a\x1e" "b\x1f" "c\x01" "d", "a-b-c-d"},  // the last control characters too
                      CleanCase{"\xC2\xA0\xE3\x80\x80 field.ulma", "field.ulma"},  // NBSP, ideographic space
                      CleanCase{"\u00e9t\u00e9.ulma", "\u00e9t\u00e9.ulma"},
                      CleanCase{"con.ulma", "_con.ulma"}, CleanCase{"Lpt9", "_Lpt9"}, CleanCase{"nul", "_nul"},
                      CleanCase{"COM0.ulma", "COM0.ulma"}, CleanCase{"console.ulma", "console.ulma"},
                      // A leading "." would hide the file: the dots (and white space beside them) go.
                      CleanCase{".hidden", "hidden"}, CleanCase{"~/.bashrc", "bashrc"},
                      CleanCase{"..ulma.ulma", "ulma.ulma"}, CleanCase{". . notes.ulma", "notes.ulma"},
                      CleanCase{".ulma", "ulma"}, CleanCase{"\xC2\xA0.\xE3\x80\x80x", "x"},
                      CleanCase{". .", "untitled"}));

// With an extension the stem gives way: 115 + 5 bytes make 120. Without one the cut ends at 119. A
// name of exactly 120 bytes is left alone, while one of 121 is cut.
TEST(SanitizeFilename, ShortensLongAsciiNamesToTheByteLimit) {
  const std::string stem(200, 's');
  EXPECT_EQ(sanitize_filename(stem + ".ulma"), std::string(115, 's') + ".ulma");
  EXPECT_EQ(sanitize_filename(stem), std::string(119, 's'));
  EXPECT_EQ(sanitize_filename(std::string(120, 'x')), std::string(120, 'x'));
  EXPECT_EQ(sanitize_filename(std::string(121, 'x')), std::string(119, 'x'));
}

TEST(SanitizeFilename, ShortensMultiByteNamesByBytesOnCharacterBoundaries) {
  std::string cjk;
  for (int i = 0; i < 200; ++i) cjk += "\xE6\xBC\xA2";  // 漢, three bytes
  const std::string out = sanitize_filename(cjk + ".ulma");
  EXPECT_LE(out.size(), kNameShortenBytes);
  EXPECT_TRUE(is_valid_utf8(out));
  // 38 characters of three bytes and the five of ".ulma" make 119 bytes; one more character would
  // make 122, past the limit of 120.
  EXPECT_EQ(out, cjk.substr(0, 38 * 3) + ".ulma");

  std::string emoji;  // four bytes each, no extension
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x8E\xB5";
  const std::string cut = sanitize_filename(emoji);
  // 29 characters are 116 bytes. A thirtieth would reach 120, but a name without an extension is
  // cut to 119 at most.
  EXPECT_EQ(cut, emoji.substr(0, 29 * 4));
}

// Keeping the whole extension would leave no room for a stem, and the result would begin with a
// dot. The name is cut from its end instead, as if it had no extension.
TEST(SanitizeFilename, AnExtensionTooLongToKeepNeverLeavesAHiddenName) {
  const std::string out = sanitize_filename("a." + std::string(300, 'e'));
  EXPECT_EQ(out.size(), 119u);
  EXPECT_EQ(out.front(), 'a');
}

TEST(SanitizeFilename, ReservedNamesArePrefixedAndOnlyCutPastTheHardLimit) {
  const std::string mid = "con." + std::string(150, 'r');
  // The prefixed name is 155 bytes long and is kept whole, although an ordinary name of that
  // length would be cut.
  EXPECT_EQ(sanitize_filename(mid), "_" + mid);  // not shortened at the usual threshold
  const std::string huge = "aux." + std::string(400, 'r');
  EXPECT_LE(sanitize_filename(huge).size(), kCleanNameMaxBytes);
  EXPECT_EQ(sanitize_filename(huge).substr(0, 5), "_aux.");
}

TEST(NumberedName, InsertsTheNumberBeforeTheLastExtension) {
  EXPECT_EQ(numbered_name("field.ulma", 2), "field-2.ulma");
  EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar-2.gz");
  EXPECT_EQ(numbered_name("notes", 9999), "notes-9999");
  // A dot at the very start does not begin an extension, so the number goes to the end.
  EXPECT_EQ(numbered_name(".ulma", 3), ".ulma-3");
}

TEST(TemporaryName, StaysWithinTheComponentLimit) {
  EXPECT_EQ(temporary_name("field.ulma", 1234), ".field.ulma:ulma-save:1234.tmp");
  // An empty name, or one that is not UTF-8, falls back to the stem ".ulma", so the result is
  // still a valid name.
  EXPECT_EQ(temporary_name("", 7), ".ulma:ulma-save:7.tmp");
  EXPECT_EQ(temporary_name("bad\xFF", 7), ".ulma:ulma-save:7.tmp");
  std::string longest;
  // The leading dot, the mark, 19 digits and the ending need 35 bytes, so a name of 255 bytes has
  // to lose some of its characters, and whole ones, as the UTF-8 check shows.
  for (int i = 0; i < 85; ++i) longest += "\xE6\xBC\xA2";  // a 255-byte name
  const std::string t = temporary_name(longest, 1766000000000000000ull);
  EXPECT_LE(t.size(), kComponentMaxBytes);
  EXPECT_TRUE(is_valid_utf8(t));
}

}  // namespace
}  // namespace ulma::store
