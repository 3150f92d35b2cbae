/*
 * Holds the strict base64 decoder to canonical text: known strings decode, and other spellings are
 * refused with an exact message. Accepted text is checked against fixed examples and then by a
 * round trip through encode_base64. Refused text comes as rows of Refusal, each run as a test of
 * its own, so one wrong message does not hide the others.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../store/base64.hpp"

namespace ulma::store {
namespace {

std::string as_text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(Base64, DecodesCanonicalText) {
  EXPECT_EQ(as_text(decode_base64_strict("").bytes), "");
  EXPECT_EQ(as_text(decode_base64_strict("Zg==").bytes), "f");
  EXPECT_EQ(as_text(decode_base64_strict("Zm8=").bytes), "fo");
  EXPECT_EQ(as_text(decode_base64_strict("Zm9vYmFy").bytes), "foobar");
  // The values 62, 63, 62, 63 regroup from six bits to eight as FB FF BF.
  EXPECT_EQ(as_text(decode_base64_strict("+/+/").bytes), "\xFB\xFF\xBF");
  EXPECT_FALSE(decode_base64_strict("Zm9vYmE=").error.has_value());
}

TEST(Base64, RoundTripsEveryLength) {
  // The fixed seed repeats the same bytes on every run. Lengths 0 to 69 cover all three remainders
  // by 3, and so every amount of padding.
  std::mt19937 rng(7);
  for (std::size_t n = 0; n < 70; ++n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    const Base64Result r = decode_base64_strict(encode_base64(bytes.data(), bytes.size()));
    ASSERT_FALSE(r.error) << n;
    EXPECT_EQ(r.bytes, bytes) << n;
  }
}

struct Refusal {
  std::string in;
  std::string message;
};

class Base64Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Base64Refusals, NamesTheFault) {
  const Base64Result r = decode_base64_strict(GetParam().in);
  ASSERT_TRUE(r.error.has_value()) << GetParam().in;
  EXPECT_EQ(*r.error, GetParam().message);
  // A refusal hands back no partly decoded bytes.
  EXPECT_TRUE(r.bytes.empty());
}

// Symbols are named by character code and zero-based offset. In "Zh==" the h is 33, binary 100001,
// whose last four bits belong to no byte and must be zero.
INSTANTIATE_TEST_SUITE_P(
    Messages, Base64Refusals,
    ::testing::Values(
        Refusal{"Zg", "Invalid padding"},             // padding left out
        Refusal{"Zm8", "Invalid padding"},
        Refusal{"Zg=", "Invalid padding"},            // one "=" short
        Refusal{"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},  // a line break inside
        Refusal{"Zm9vYmFy\n", "Invalid symbol 10, offset 8."},  // a trailing newline
        Refusal{"Zm9v YmFy", "Invalid symbol 32, offset 4."},
        Refusal{"Zm9v-mFy", "Invalid symbol 45, offset 4."},  // the URL-safe alphabet
        Refusal{"Zg==Zg==", "Invalid symbol 61, offset 2."},  // padding in the middle
        Refusal{"Z===", "Invalid symbol 61, offset 1."},
        Refusal{"Zm9vY", "Invalid input length: 5"},
        Refusal{"Zh==", "Invalid last symbol 104, offset 1."},  // unused bits set
        Refusal{"Zm9=", "Invalid last symbol 57, offset 2."}));

}  // namespace
}  // namespace ulma::store
