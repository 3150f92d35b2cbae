// The serving rule and content types over a small table, and the real packed front end: every
// entry decodes, and the script-hash list has one well-formed entry per script.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

#include "assets.hpp"
#include "store_tmpdir.hpp"

namespace ulma {
namespace {

std::vector<std::uint8_t> brotli(std::string_view text) {
  std::size_t n = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(n);
  // `n` goes in as the capacity of `out` and comes back as the number of bytes written, which the
  // resize then keeps.
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &n,
                                    out.data()));
  out.resize(n);
  return out;
}

// A table of the given (key, contents), held by the fixture for the table's life.
class SmallTable : public ::testing::Test {
 protected:
  // Builds the table in memory the way it is read back: a header describing each entry, then the
  // packed contents joined in the same order. Both loops of data stay in step because every file
  // adds one info and one run of bytes.
  void SetUp() override {
    const std::pair<std::string, std::string> files[] = {
        {"/index.html", "<!doctype html><title>main</title>"},
        {"/library.html", "<!doctype html><title>library</title>"},
        {"/editions.html", "<!doctype html><title>editions</title>"},
        {"/src/player/shell.js", "export const x = 1;\n"},
        {"/src/player/player.css", "body{}"},
        {"/assets/mediapipe/wasm/vision_wasm_internal.wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/editions/Kestrine.ulma", "{\"format\":\"ulma.moment\"}"},
        {"/assets/brand/mark.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"/assets/bank/a.ogg", std::string("OggS\0\2", 6)},
        {"/assets/fonts/plex.woff2", "wOF2...."},
        {"/notes/read me.md", "# notes"},
        {"/data/file.bin", "hello"},
    };
    std::vector<TableEntryInfo> infos;
    std::string data;
    for (const auto& [key, text] : files) {
      auto packed = brotli(text);
      // The packed length comes first and the plain length second; decoding needs the one to find
      // the data and the tests compare the other.
      infos.push_back({key, packed.size(), text.size()});
      data.append(packed.begin(), packed.end());
    }
    blob_ = table_header(infos, {}) + data;
    std::string why;
    table_ = AssetTable::parse(
        std::span(reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size()), &why);
    // A refused table has no entries, so the count exposes it and `why` gives the reason.
    ASSERT_EQ(table_.size(), std::size(files)) << why;
  }
  // Declared before table_, so it is destroyed after it.
  std::string blob_;
  AssetTable table_;
};

// One request and the answer expected; key and type are null in the 404 rows, where no entry
// exists to compare.
struct ServeCase {
  const char* request;
  int status;
  const char* key;
  const char* type;
};

// Requests are matched with or without their slashes, and percent escapes are decoded before the
// lookup. In these rows a miss under /assets/ is a 404, while a miss elsewhere gets the main page
// with status 200.
TEST_F(SmallTable, ServesByTheRule) {
  const ServeCase cases[] = {
      {"/", 200, "/index.html", "text/html"},
      {"", 200, "/index.html", "text/html"},
      {"library", 200, "/library.html", "text/html"},
      {"/library/", 200, "/library.html", "text/html"},
      {"editions/", 200, "/editions.html", "text/html"},  // one trailing slash dropped
      {"/no/such/page", 200, "/index.html", "text/html"},
      {"/src/player/shell.js", 200, "/src/player/shell.js", "text/javascript"},
      {"/src/player/player.css", 200, "/src/player/player.css", "text/css"},
      {"/assets/mediapipe/wasm/vision_wasm_internal.wasm", 200,
       "/assets/mediapipe/wasm/vision_wasm_internal.wasm", "application/wasm"},
      {"/editions/Kestrine.ulma", 200, "/editions/Kestrine.ulma", "text/html"},
      {"/assets/brand/mark.svg", 200, "/assets/brand/mark.svg", "image/svg+xml"},
      {"/assets/bank/a.ogg", 200, "/assets/bank/a.ogg", "audio/ogg"},
      {"/assets/fonts/plex.woff2", 200, "/assets/fonts/plex.woff2", "font/woff2"},
      {"/notes/read%20me.md", 200, "/notes/read me.md", "text/html"},
      {"/data/file.bin", 200, "/data/file.bin", "application/octet-stream"},
      {"/assets/x.ogg", 404, nullptr, nullptr},
      {"/assets/bank/missing.wav", 404, nullptr, nullptr},
      {"/Index.html", 200, "/index.html", "text/html"},  // keys are case-sensitive: main page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const ServeDecision d = resolve_request(table_, c.request);
    EXPECT_EQ(d.status, c.status);
    // The null key and type of a 404 row must not reach the comparisons below, so the loop moves
    // on here.
    if (c.status != 200) {
      EXPECT_EQ(d.entry, nullptr);
      continue;
    }
    // ASSERT leaves the test on failure, so the dereferences that follow never see a null entry.
    ASSERT_NE(d.entry, nullptr);
    EXPECT_EQ(d.entry->key, c.key);
    auto bytes = decode_entry(*d.entry);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(content_type(d.entry->key, *bytes), c.type);
  }
}

TEST(ContentType, BytesDecideBeforeTheExtension) {
  const std::string png("\x89PNG\r\n\x1a\nrest", 12);
  // The span only borrows the string. A temporary passed in lives to the end of the full
  // expression, by which time content_type has returned.
  const auto span = [](const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(content_type("/a/picture.bin", span(png)), "image/png");
  // The same PNG bytes under an .svg name stay SVG, so the signature does not win over this
  // extension.
  EXPECT_EQ(content_type("/a/mark.svg", span(png)), "image/svg+xml");
  EXPECT_EQ(content_type("/a/b.mjs", span(std::string("export {}"))), "text/javascript");
  EXPECT_EQ(content_type("/README.md", span(std::string("# x"))), "text/html");
  EXPECT_EQ(content_type("/a/noext", span(std::string("x"))), "text/html");
  EXPECT_EQ(content_type("/a/x.json", span(std::string("{}"))), "application/json");
}

TEST(PercentDecode, DecodesAndReplacesBrokenText) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  // Three escapes form the three UTF-8 bytes of one character, so validity has to be judged on the
  // decoded bytes together, not escape by escape.
  EXPECT_EQ(percent_decode("%E2%80%94"), "\u2014");
  // FF can begin no UTF-8 sequence, so U+FFFD, the bytes EF BF BD, takes its place.
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  // An escape that is cut short or has no hex digits is kept as it was written.
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz"), "%zz");
}

TEST(AssetTableParse, RefusesDamagedTables) {
  std::string why;
  const std::string junk = "not a table at all";
  auto t = AssetTable::parse(
      std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()), &why);
  EXPECT_EQ(t.size(), 0u);
  EXPECT_FALSE(why.empty());
  // A header whose entry points past the data.
  std::string head = table_header({{"/x", 1000, 10}}, {});
  // The entry claims 1000 packed bytes, but the blob ends with the header, so the whole table must
  // be refused.
  t = AssetTable::parse(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()),
                        &why);
  EXPECT_EQ(t.size(), 0u);
}

// The real table the build packed from web/.
class PackedFrontEnd : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests below can count on a
  // table with entries.
  void SetUp() override {
    std::ifstream in(ULMA_TEST_ASSET_TABLE, std::ios::binary);
    ASSERT_TRUE(in) << "no packed table at " << ULMA_TEST_ASSET_TABLE;
    blob_.assign(std::istreambuf_iterator<char>(in), {});
    std::string why;
    table_ = AssetTable::parse(
        std::span(reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size()), &why);
    ASSERT_GT(table_.size(), 0u) << why;
  }
  std::string blob_;
  AssetTable table_;
};

// Decoding and the recorded size are checked for each entry; the contents are compared only where
// a usable source file remains. The key loses its leading slash before it is joined to `web`,
// since joining an absolute path would discard the folder.
TEST_F(PackedFrontEnd, EveryEntryRoundTripsToItsSourceFile) {
  namespace fs = std::filesystem;
  const fs::path web(ULMA_TEST_WEB_DIR);
  const auto packed_at = fs::last_write_time(ULMA_TEST_ASSET_TABLE);
  std::size_t compared = 0;
  for (const auto& e : table_.entries()) {
    SCOPED_TRACE(std::string(e.key));
    auto bytes = decode_entry(e);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), e.size);
    // The source may have changed since the table was packed; compare only older files.
    const fs::path file = web / std::string(e.key.substr(1));
    std::error_code ec;
    // For a file that cannot be queried the time comes back as the minimum and `ec` is set, so the
    // second operand does the skipping. It must stay second, as the call on the left fills it.
    if (fs::last_write_time(file, ec) > packed_at || ec) continue;
    std::ifstream src(file, std::ios::binary);
    if (!src) continue;
    std::string original(std::istreambuf_iterator<char>(src), {});
    // A different length means the source is not what was packed; equal lengths also keep
    // std::equal, which has no end for its second range, within bounds.
    if (original.size() != bytes->size()) continue;
    // char may be signed, so without the cast bytes from 0x80 up would compare unequal.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes->begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    ++compared;
  }
  // Without this the test would pass even if the loop had skipped every comparison.
  EXPECT_GT(compared, 0u);
  EXPECT_NE(table_.find("/index.html"), nullptr);
}

TEST_F(PackedFrontEnd, ScriptHashesAreSourceExpressions) {
  std::size_t scripts = 0;
  for (const auto& e : table_.entries()) {
    if (e.key.ends_with(".js") || e.key.ends_with(".mjs")) ++scripts;
  }
  // The expected count comes from the keys, so a script packed without a hash fails here.
  EXPECT_EQ(table_.script_hashes().size(), scripts);
  for (auto h : table_.script_hashes()) {
    // 32 bytes make 44 base64 characters; with the 7 of sha256- and two quotes that is 53.
    EXPECT_EQ(h.size(), 53u) << h;
    EXPECT_TRUE(h.starts_with("'sha256-")) << h;
    EXPECT_TRUE(h.ends_with("='")) << h;  // 32 bytes: one padding character
  }
}


// The packer packs what is in the tree: a link to a folder outside it (/etc), a loop back up
// and a link to a file elsewhere are left out, and the table is still made.
TEST(Packer, FollowsNoLink) {
  namespace fs = std::filesystem;
  testing::TempDir tmp;
  const fs::path web = tmp / "web";
  fs::create_directories(web / "sub");
  std::ofstream(web / "a.txt") << "a";
  std::ofstream(web / "sub" / "b.txt") << "b";
  fs::create_directory_symlink("/etc", web / "etc");
  // A relative target is resolved from the folder holding the link, so this one leads from web/sub
  // back to web.
  fs::create_directory_symlink("..", web / "sub" / "loop");
  fs::create_symlink("/etc/hostname", web / "hostname");
  const fs::path out = tmp / "table.bin";
  // The "=/" after the folder mounts it at the root, which is why the keys expected below start
  // right after web.
  const std::string cmd = std::string(ULMA_TEST_PACK) + " --out " + out.string() + " --depfile " +
                          (tmp / "table.d").string() + " " + web.string() + "=/ 2>/dev/null";
  const int status = std::system(cmd.c_str());
  // system returns a wait status, so WEXITSTATUS means something only once WIFEXITED holds. The
  // packer's error output is discarded, hence the command in the message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  std::ifstream in(out, std::ios::binary);
  const std::string blob{std::istreambuf_iterator<char>(in), {}};
  const AssetTable table =
      AssetTable::parse(std::span(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()));
  std::set<std::string> keys;
  for (const AssetEntry& e : table.entries()) keys.emplace(e.key);
  // Comparing whole sets catches an extra key from a followed link, such as /hostname, as well as
  // a lost file, whatever the order of the entries.
  EXPECT_EQ(keys, (std::set<std::string>{"/a.txt", "/sub/b.txt"}));
}

}  // namespace
}  // namespace ulma
