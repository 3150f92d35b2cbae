/*
 * Recognises, decodes and cuts UTF-8 text. utf8_sequence_length holds the validity rules, and
 * is_valid_utf8 steps through the text by its results. utf8_decode checks nothing itself and
 * relies on a length obtained that way.
 */
#include "utf8.hpp"

namespace ulma::store {

namespace {
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t* maximal) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // Second bytes below 0xA0 here, or below 0x90 after 0xF0, would be overlong forms; after 0xF4,
    // those above 0x8F would pass U+10FFFF.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  }
  std::size_t got = 1;
  if (need > 0) {
    for (; got <= need && i + got < s.size(); ++got) {
      const unsigned char c = at(i + got);
      const bool ok = got == 1 ? (c >= lo && c <= hi) : is_continuation(c);
      if (!ok) break;
    }
    if (got == need + 1) return got;
  }
  // For E2 82 41 the third byte fails, so `got` is 2; a lead such as FF leaves it at 1.
  if (maximal) *maximal = got;
  return 0;
}

char32_t utf8_decode(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out; while it continues a character, the cut moves back. For
  // 61 C3 A9 and a maximum of 2, the end moves from 2 to 1.
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

}  // namespace ulma::store
