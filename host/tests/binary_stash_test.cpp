// One-shot binary answers: served once under an id nobody can guess, then forgotten.
#include <gtest/gtest.h>

#include <set>

#include "shell/binary_stash.hpp"

namespace ulma {
namespace {

TEST(BinaryStash, HandsBytesOverOnce) {
  BinaryStash stash;
  const std::string a = stash.put({1, 2, 3});
  const std::string b = stash.put({});
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(stash.take(a), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(stash.take(a), std::nullopt);
  EXPECT_EQ(stash.take(b), std::vector<std::uint8_t>{});
  EXPECT_EQ(stash.take("not-an-id"), std::nullopt);
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) ids.insert(stash.put({}));
  EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace ulma
