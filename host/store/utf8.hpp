// Small UTF-8 helpers for names and paths that travel to the page as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ulma::store {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when the bytes there are not one.
// `maximal` receives the length of the invalid prefix to replace (at least 1) when it returns 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i, std::size_t* maximal = nullptr);

// Decodes the scalar value of a valid sequence of length `len` at `i`.
char32_t utf8_decode(std::string_view s, std::size_t i, std::size_t len);

bool is_valid_utf8(std::string_view bytes);

// The longest prefix of at most `max_bytes` bytes that does not split a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace ulma::store
