#include "names.hpp"

#include <algorithm>
#include <array>

#include "utf8.hpp"

namespace ulma::store {

namespace {

constexpr std::string_view kUntitled = "untitled";

bool is_forbidden(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<':
    case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      return c <= 0x1F;
  }
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_reserved_device(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  const std::string_view head = name.substr(0, name.find('.'));
  return std::any_of(kReserved.begin(), kReserved.end(), [&](std::string_view r) {
    if (r.size() != head.size()) return false;
    for (std::size_t i = 0; i < r.size(); ++i)
      if (ascii_upper(head[i]) != r[i]) return false;
    return true;
  });
}

// Keeps a name within `limit` bytes: the stem is cut on a character boundary and the
// extension kept whole. When the extension leaves no room for a stem, the name is cut as a
// whole instead, so it never turns into a hidden ".ext".
std::string shorten(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  const NameParts parts = split_name(name);
  if (parts.has_extension && parts.extension.size() + 2 <= limit) {
    const std::string_view stem = utf8_prefix(parts.stem, limit - parts.extension.size() - 1);
    if (!stem.empty()) return std::string(stem) + "." + parts.extension;
  }
  return std::string(utf8_prefix(name, limit - 1));
}

}  // namespace

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}, false};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1)), true};
}

std::string sanitize_filename(std::string_view input) {
  // 1. the last component only
  const std::size_t sep = input.find_last_of("/\\");
  if (sep != std::string_view::npos) input = input.substr(sep + 1);

  // 2. the characters no file system or shell handles well become "-"
  std::string name;
  name.reserve(input.size());
  std::size_t lead_end = 0;  // end of the leading white space, in bytes of `name`
  bool in_lead = true;
  for (std::size_t i = 0; i < input.size();) {
    std::size_t n = utf8_sequence_length(input, i);
    if (n == 0) {  // not UTF-8: keep the byte as it is
      name.push_back(input[i]);
      in_lead = false;
      ++i;
      continue;
    }
    const char32_t c = utf8_decode(input, i, n);
    if (is_forbidden(c)) {
      name.push_back('-');
      in_lead = false;
    } else {
      name.append(input.substr(i, n));
      if (in_lead && is_white_space(c)) lead_end = name.size();
      else in_lead = false;
    }
    i += n;
  }

  // 3. trailing dots and spaces
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
  name.resize(end);
  // 4. leading white space
  name.erase(0, std::min(lead_end, name.size()));
  // A name that opens with "." is hidden from the file manager and the shelf listing: the
  // user's name stays visible without its leading dots (and the white space beside them).
  while (!name.empty() && name.front() == '.') {
    std::size_t i = 0;
    while (i < name.size() && name[i] == '.') ++i;
    for (std::size_t n; i < name.size() && (n = utf8_sequence_length(name, i)) != 0 &&
                        is_white_space(utf8_decode(name, i, n));) {
      i += n;
    }
    name.erase(0, i);
  }
  // 5.
  if (name.empty()) return std::string(kUntitled);
  // 6. device names stay usable on every system the file may travel to
  if (is_reserved_device(name)) return shorten("_" + name, kCleanNameMaxBytes);
  // 7.
  return shorten(name, kNameShortenBytes);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string numbered_name(std::string_view cleaned, int n) {
  const NameParts parts = split_name(cleaned);
  std::string out = parts.stem + "-" + std::to_string(n);
  if (parts.has_extension) out += "." + parts.extension;
  return out;
}

std::string temporary_name(std::string_view file_name, std::uint64_t nanoseconds) {
  const std::string stamp = std::to_string(nanoseconds);
  const std::size_t room = kComponentMaxBytes - stamp.size() - 1 - kTemporaryMark.size() - 4;
  std::string base = (file_name.empty() || !is_valid_utf8(file_name)) ? std::string("ulma")
                                                                       : std::string(file_name);
  return "." + std::string(utf8_prefix(base, room)) + std::string(kTemporaryMark) + stamp + ".tmp";
}

}  // namespace ulma::store
