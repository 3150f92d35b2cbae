/*
 * Converts between Base64 text and bytes through one alphabet: encoding indexes the string,
 * decoding looks bytes up in a 256-entry reverse table built from it at compile time. Decoding
 * splits the text into a body of full groups, read in a tight loop, and a final group of at most
 * four characters, where padding is judged. A failure returns no bytes and a message; a success
 * leaves the error unset.
 */
#include "base64.hpp"

#include <array>

namespace ulma::store {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet keep 0xFF. That includes '=', so the final group tests for padding
// before it consults the table.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}
constexpr std::array<std::uint8_t, 256> kTable = make_table();

std::string invalid_symbol(std::size_t offset, unsigned char byte) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

Base64Result failure(std::string message) { return {{}, std::move(message)}; }

}  // namespace

// The checks run in a fixed order, so one input always yields the same message: a stray last
// byte first (the common trailing newline), then the leading groups in order, then the final
// group's symbols, its length, its padding and its unused bits.
Base64Result decode_base64_strict(std::string_view in) {
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const std::size_t rem = in.size() % 4;
  // Only a foreign last byte is reported here. "QUJDQ" passes this check and is refused later, as
  // input length 5.
  if (rem == 1) {
    const unsigned char last = byte_at(in.size() - 1);
    if (last != kPad && kTable[last] == kInvalid) return failure(invalid_symbol(in.size() - 1, last));
  }
  // Every group but the last holds four symbols and no padding.
  std::size_t body = in.size() - rem;
  // A last full group may carry padding, so it is left to the final-group code: 8 characters give
  // a body of 4, and so do 7.
  if (rem == 0 && body >= 4) body -= 4;

  Base64Result out;
  // The spare three bytes cover the final group, so the later push_back calls fit the capacity
  // already held.
  out.bytes.resize(body / 4 * 3 + 3);
  std::uint8_t* dst = out.bytes.data();
  for (std::size_t i = 0; i < body; i += 4) {
    const std::uint8_t a = kTable[byte_at(i)], b = kTable[byte_at(i + 1)];
    const std::uint8_t c = kTable[byte_at(i + 2)], d = kTable[byte_at(i + 3)];
    // An invalid 0xFF sets the top two bits of the OR, so one test covers four symbols. The loop
    // then finds the first bad one for the message.
    if ((a | b | c | d) & 0xC0) {  // valid symbols are below 64
      for (std::size_t k = 0; k < 4; ++k)
        if (kTable[byte_at(i + k)] == kInvalid) return failure(invalid_symbol(i + k, byte_at(i + k)));
    }
    const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
    *dst++ = static_cast<std::uint8_t>(v >> 16);
    *dst++ = static_cast<std::uint8_t>(v >> 8);
    *dst++ = static_cast<std::uint8_t>(v);
  }
  out.bytes.resize(static_cast<std::size_t>(dst - out.bytes.data()));

  // The final group: up to four symbols, padding only after the second.
  std::array<std::uint8_t, 4> morsels{};
  std::size_t symbols = 0, pads = 0, first_pad = 0;
  unsigned char last_symbol = 0;
  for (std::size_t k = 0; body + k < in.size(); ++k) {
    const unsigned char c = byte_at(body + k);
    if (c == kPad) {
      if (k < 2) return failure(invalid_symbol(body + k, c));
      if (pads == 0) first_pad = k;
      ++pads;
      continue;
    }
    // The first pad is blamed, not the symbol after it: "QQ=Q" reports byte 61 at offset 2.
    if (pads > 0) return failure(invalid_symbol(body + first_pad, kPad));
    const std::uint8_t m = kTable[c];
    if (m == kInvalid) return failure(invalid_symbol(body + k, c));
    last_symbol = c;
    morsels[symbols++] = m;
  }
  if (!in.empty() && symbols < 2) return failure("Invalid input length: " + std::to_string(body + symbols));
  // Missing padding is refused too: "QQ" counts 2 and "QQ=" counts 3, while "QQ==" passes.
  if ((pads + symbols) % 4 != 0) return failure("Invalid padding");

  const std::size_t tail_bytes = symbols * 6 / 8;
  // The symbols are packed against the top of the word, so the bits below the whole bytes must be
  // zero. "QQ==" gives 0x41000000 and decodes to 0x41; "QR==" gives 0x41100000 and is refused,
  // since a second spelling of the same byte is not accepted.
  const std::uint32_t v = (std::uint32_t{morsels[0]} << 26) | (std::uint32_t{morsels[1]} << 20) |
                          (std::uint32_t{morsels[2]} << 14) | (std::uint32_t{morsels[3]} << 8);
  const std::uint32_t unused = tail_bytes == 0 ? ~0u : (~0u >> (tail_bytes * 8));
  if (symbols > 0 && (v & unused) != 0)
    return failure("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                   std::to_string(body + symbols - 1) + ".");
  for (std::size_t k = 0; k < tail_bytes; ++k) out.bytes.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * k)));
  return out;
}

std::string encode_base64(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    // The missing bytes count as zero, which leaves the unused bits clear as the decoder demands:
    // 0x41 becomes "QQ==".
    const std::uint32_t v = std::uint32_t{data[i]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace ulma::store
