// Strict standard Base64 (RFC 4648, canonical padding, no whitespace), with the decoder's own
// messages that the page shows for a refused binary save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulma::store {

struct Base64Result {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> error;  // the decoder's message when the text does not decode
};

Base64Result decode_base64_strict(std::string_view text);

// Standard encoding with padding; used by tests and benchmarks.
std::string encode_base64(const std::uint8_t* data, std::size_t size);

}  // namespace ulma::store
