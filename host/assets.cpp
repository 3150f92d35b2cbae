/*
 * Turns one packed block of bytes into a table of Brotli-compressed entries and answers page
 * requests from it. Parsing checks the bounds of the index and copies no payload: keys, packed
 * spans and script hashes stay views into the caller's block. A request path is resolved to an
 * entry first; that entry is then decoded, and its type is judged from its key and leading bytes.
 * The header writer emits the same field order that the parser reads, so a change to the layout
 * has to be made on both sides.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstring>

#include "ulma.hpp"

namespace ulma {

namespace {

// A forward-only cursor over the block. Each read either succeeds and advances or returns false,
// so the parser can chain reads with || and stop at the first short one.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool take(std::size_t n, std::span<const std::uint8_t>& out) {
    // Compares with what is left instead of computing pos_ + n, which could wrap for a huge n.
    // pos_ never passes the end, so the subtraction cannot wrap.
    if (n > b_.size() - pos_) return false;
    out = b_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  template <class T>
  bool number(T& out) {
    std::span<const std::uint8_t> s;
    if (!take(sizeof(T), s)) return false;
    out = 0;
    // Assembles the value byte by byte, lowest first, so the result does not depend on the
    // machine's byte order: 10 27 00 00 gives 0x2710, which is 10000.
    for (std::size_t i = 0; i < sizeof(T); ++i) out |= static_cast<T>(s[i]) << (8 * i);
    return true;
  }
  bool text(std::string_view& out) {
    std::uint32_t n = 0;
    std::span<const std::uint8_t> s;
    if (!number(n) || !take(n, s)) return false;
    out = std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

// Looks only at the part after the last slash, so a dot in a folder name does not count:
// "/a.b/file" has no extension. A name whose only dot comes first, such as "/.hidden", has none
// either. The result is a view into `key`.
std::string_view extension_of(std::string_view key) {
  const auto slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

AssetTable AssetTable::parse(std::span<const std::uint8_t> blob, std::string* why) {
  AssetTable t;
  // Returns a fresh table rather than `t`, so hashes or entries gathered before the failure never
  // reach the caller.
  const auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return AssetTable{};
  };
  Reader r(blob);
  std::span<const std::uint8_t> magic;
  if (!r.take(kPackMagic.size(), magic) ||
      std::memcmp(magic.data(), kPackMagic.data(), kPackMagic.size()) != 0) {
    return fail("not an asset table");
  }
  std::uint32_t count = 0, hashes = 0;
  if (!r.number(count) || !r.number(hashes)) return fail("truncated header");
  struct Raw {
    std::string_view key;
    std::uint64_t offset, packed, size;
  };
  // Offsets are held raw at first, because the data block begins after the hash list and its start
  // is unknown until both lists have been read.
  std::vector<Raw> raw;
  raw.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Raw e{};
    std::uint8_t flags = 0;
    if (!r.text(e.key) || !r.number(flags) || !r.number(e.offset) || !r.number(e.packed) ||
        !r.number(e.size)) {
      return fail("truncated index");
    }
    raw.push_back(e);
  }
  for (std::uint32_t i = 0; i < hashes; ++i) {
    std::string_view h;
    if (!r.text(h)) return fail("truncated hash list");
    t.hashes_.push_back(h);
  }
  const auto data = blob.subspan(r.pos());
  t.entries_.reserve(raw.size());
  for (const auto& e : raw) {
    // The offset is tested first so that the subtraction cannot wrap. With 100 data bytes, offset
    // 90 and packed size 20, 20 exceeds the remaining 10 and the whole table is rejected.
    if (e.offset > data.size() || e.packed > data.size() - e.offset) return fail("bad offset");
    t.entries_.push_back(AssetEntry{e.key, data.subspan(e.offset, e.packed), e.size});
  }
  t.index_.reserve(t.entries_.size());
  // The index stores positions, and its keys view the block itself, so moving the table leaves
  // both valid. emplace keeps the first entry when a key occurs twice.
  for (std::size_t i = 0; i < t.entries_.size(); ++i) t.index_.emplace(t.entries_[i].key, i);
  return t;
}

namespace {
void put_u32(std::string& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& o, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string table_header(const std::vector<TableEntryInfo>& entries,
                         const std::vector<std::string>& script_hashes) {
  std::string head(kPackMagic);
  put_u32(head, static_cast<std::uint32_t>(entries.size()));
  put_u32(head, static_cast<std::uint32_t>(script_hashes.size()));
  // Offsets are the running sum of the packed sizes: entries of 10, 20 and 5 bytes get 0, 10 and
  // 30. The caller must append the payloads in this same order, without gaps.
  std::uint64_t offset = 0;
  for (const auto& e : entries) {
    put_u32(head, static_cast<std::uint32_t>(e.key.size()));
    head += e.key;
    head.push_back(0);  // flags, none yet
    put_u64(head, offset);
    put_u64(head, e.packed_size);
    put_u64(head, e.size);
    offset += e.packed_size;
  }
  for (const auto& h : script_hashes) {
    put_u32(head, static_cast<std::uint32_t>(h.size()));
    head += h;
  }
  return head;
}

// The pointer refers into the table's own vector, so it is valid only while the table lives. The
// match is exact, including case and the leading slash.
const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::vector<std::uint8_t>> decode_entry(const AssetEntry& e) {
  std::vector<std::uint8_t> out(e.size);
  // Passed in as the buffer's capacity and set by the decoder to the bytes written. A longer
  // stream fails for lack of room; a shorter one is caught by comparing the count.
  std::size_t decoded = e.size;
  // Zero bytes are not a valid Brotli stream, so an empty entry stored without any is answered
  // before the decoder sees it.
  if (e.packed.empty() && e.size == 0) return out;
  const auto rc = BrotliDecoderDecompress(e.packed.size(), e.packed.data(), &decoded, out.data());
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != e.size) return std::nullopt;
  return out;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape needs two characters after the percent sign; a cut-off or non-hex one is copied as
    // it stands. "%41" gives 4 * 16 + 1 = 65, "A". Output is not decoded again, so "%2541" becomes
    // "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex(s[i + 1]);
      const int lo = hex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return lossy_text(out);
}

ServeDecision resolve_request(const AssetTable& table, std::string_view request_path) {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode(p);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  // For "/docs/" the candidates are "/docs", "/docs.html" and "/docs/index.html", in that order,
  // and the first one present wins.
  for (const std::string& k : {key, key + ".html", key + "/index.html"}) {
    if (const AssetEntry* e = table.find(k)) return ServeDecision{200, e, k};
  }
  if (path.starts_with("assets/")) return ServeDecision{404, nullptr, key};
  // Other unknown paths get the main page with status 200. The key returned is the page's own, not
  // the requested one, so the content type follows what is served.
  if (const AssetEntry* e = table.find("/index.html")) return ServeDecision{200, e, "/index.html"};
  return ServeDecision{404, nullptr, key};
}

std::string sniff_type(std::span<const std::uint8_t> b) {
  const auto starts = [&](std::size_t at, std::string_view sig) {
    // The length test comes first, so short or empty input simply fails to match. The furthest
    // signature ends at byte 12, so a longer head adds nothing.
    return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
  };
  using namespace std::string_view_literals;
  if (starts(0, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts(0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts(0, "GIF87a"sv) || starts(0, "GIF89a"sv)) return "image/gif";
  if (starts(0, "RIFF"sv) && starts(8, "WEBP"sv)) return "image/webp";
  if (starts(0, "RIFF"sv) && starts(8, "WAVE"sv)) return "audio/wav";
  if (starts(0, "OggS"sv)) return "audio/ogg";
  if (starts(0, "fLaC"sv)) return "audio/flac";
  if (starts(0, "ID3"sv)) return "audio/mpeg";
  if (b.size() >= 2 && b[0] == 0xFF && (b[1] == 0xFB || b[1] == 0xF3 || b[1] == 0xF2 ||
                                        b[1] == 0xFA)) {
    return "audio/mpeg";
  }
  if (starts(4, "ftyp"sv)) return "video/mp4";
  if (starts(0, "wOF2"sv)) return "font/woff2";
  if (starts(0, "wOFF"sv)) return "font/woff";
  if (starts(0, "OTTO"sv)) return "font/otf";
  // The sv suffix keeps the length of the literal; as a plain C string it would end at its first
  // zero byte.
  if (starts(0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  // Split in two because a hex escape takes in every hex digit that follows, and the "a" of "asm"
  // is one.
  if (starts(0, "\x00" "asm"sv)) return "application/wasm";
  if (starts(0, "%PDF"sv)) return "application/pdf";
  if (starts(0, "PK\x03\x04"sv)) return "application/zip";
  if (starts(0, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  return {};
}

std::string content_type(std::string_view key, std::span<const std::uint8_t> head) {
  const std::string ext = lower(extension_of(key));
  if (ext == "svg") return "image/svg+xml";
  // The bytes outrank the extension: JPEG data under a ".png" key is served as image/jpeg.
  if (std::string sniffed = sniff_type(head); !sniffed.empty()) return sniffed;
  struct ByExt {
    std::string_view ext, type;
  };
  static constexpr ByExt kTypes[] = {
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},        {"styl", "text/css"},
      {"html", "text/html"},       {"json", "application/json"},
      {"csv", "text/csv"},         {"ico", "image/vnd.microsoft.icon"},
      {"mp4", "video/mp4"},        {"rtf", "application/rtf"},
      {"txt", "text/plain"},       {"bin", "application/octet-stream"},
      {"wasm", "application/wasm"},
  };
  for (const auto& t : kTypes) {
    if (t.ext == ext) return std::string(t.type);
  }
  return "text/html";
}

// Decides by extension alone, ignoring case, without looking at the bytes; a key with no extension
// is not media.
bool is_media_key(std::string_view key) {
  static constexpr std::string_view kMedia[] = {"ogg", "mp3", "wav",  "webp", "png", "jpg",
                                                "woff2", "woff", "wasm", "task", "flac", "mp4"};
  const std::string ext = lower(extension_of(key));
  for (auto m : kMedia) {
    if (m == ext) return true;
  }
  return false;
}

}  // namespace ulma
