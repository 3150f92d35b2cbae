// The embedded asset table: its packed format, the exact-key lookup, Brotli decoding and the
// serving rule that maps a request path to an entry and a content type. No toolkit here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ulma {

// Packed layout, all integers little-endian:
//   "ULMAPAK1", u32 entry count, u32 hash count,
//   per entry: u32 key length, key, u8 flags, u64 data offset, u64 packed size, u64 size,
//   per hash: u32 length, text,
//   then the packed data; offsets count from the start of the data block.
inline constexpr std::string_view kPackMagic = "ULMAPAK1";

struct AssetEntry {
  std::string_view key;          // "/index.html"
  std::span<const std::uint8_t> packed;  // Brotli stream
  std::uint64_t size = 0;        // decoded size
};

class AssetTable {
 public:
  // Parses a packed table held in memory for the life of the table (the embedded blob).
  // An unreadable table parses as empty and says why.
  static AssetTable parse(std::span<const std::uint8_t> blob, std::string* why = nullptr);

  const AssetEntry* find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  const std::vector<AssetEntry>& entries() const { return entries_; }
  // "'sha256-…'" source expressions of every script, built and kept, not applied.
  const std::vector<std::string_view>& script_hashes() const { return hashes_; }

 private:
  std::vector<AssetEntry> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;
  std::vector<std::string_view> hashes_;
};

// Writes the table's header for entries whose packed bytes follow it in the given order.
struct TableEntryInfo {
  std::string key;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
};
std::string table_header(const std::vector<TableEntryInfo>& entries,
                         const std::vector<std::string>& script_hashes);

// Decodes one entry; nothing when the stream is broken or its size is not the recorded one.
std::optional<std::vector<std::uint8_t>> decode_entry(const AssetEntry& e);

// The serving rule: drop one trailing "/", percent-decode, drop one leading "/", "" is
// "index.html"; then the key itself, key + ".html", key + "/index.html", and finally the main
// page. A request under "/assets/" that is not in the table is a 404: media fallbacks need a
// real failure.
struct ServeDecision {
  int status = 200;
  const AssetEntry* entry = nullptr;  // null with 404
  std::string key;                    // the key served
};
ServeDecision resolve_request(const AssetTable& table, std::string_view request_path);

std::string percent_decode(std::string_view s);

// Type of a served entry: ".svg" by extension, else recognised from the bytes, else (or for
// plain text) by extension, unknown extensions as a page.
std::string content_type(std::string_view key, std::span<const std::uint8_t> head);
// Only the bytes' verdict; empty when they say nothing.
std::string sniff_type(std::span<const std::uint8_t> head);

// Media that Brotli cannot shrink are packed fast; everything else at the highest quality.
bool is_media_key(std::string_view key);

}  // namespace ulma
