// A writer killed at random moments must never leave a partial document behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../store/atomic_write.hpp"
#include "../store/listing.hpp"
#include "store_tmpdir.hpp"

namespace ulma::store {
namespace {

using ulma::testing::slurp;
using ulma::testing::TempDir;

// The text follows from the generation alone, so a reader can rebuild it and compare. Generation
// 1001 gives 65536 letters "n", as 1001 % 7 is 0 and 1001 % 26 is 13.
std::string document(int generation) {
  // Large enough that a write spans many system calls.
  nlohmann::ordered_json doc = {{"format", "ulma.session"},
                                {"version", 1},
                                {"generation", generation},
                                {"state", {{"pad", std::string(64 * 1024 + generation % 7, 'a' + generation % 26)}}}};
  return doc.dump();
}

// Runs in the forked child and ends only when that is killed; never returning keeps it out of the
// test code.
[[noreturn]] void save_forever(const std::filesystem::path& target, int first) {
  for (int g = first;; ++g) {
    const std::string text = document(g);
    write_atomic(target, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
}

TEST(CrashSafety, AKilledWriterLeavesOneCompleteDocument) {
  TempDir tmp;
  const auto target = tmp / "Sessions" / "field.ulma";
  const std::string first = document(0);
  // A whole document stands there first, since a child may die before finishing one.
  ASSERT_TRUE(write_atomic(target, {reinterpret_cast<const std::uint8_t*>(first.data()), first.size()}).ok());

  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int generation = 1;
  for (int round = 0; round < 100; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(target, generation);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the writer is gone before its file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    generation += 1000;

    const std::string text = slurp(target);
    // With exceptions off, broken JSON comes back as discarded.
    const auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << "round " << round << ": " << text.size() << " bytes";
    // Catches damage that still parses.
    EXPECT_EQ(text, document(parsed["generation"].get<int>())) << "round " << round;

    const auto listed = list_folder(target.parent_path(), 500);
    ASSERT_TRUE(listed.ok());
    // A killed save may leave a temporary; the listing must not show it.
    ASSERT_EQ(listed.value().size(), 1u) << "round " << round;
    EXPECT_EQ(listed.value()[0].name, "field.ulma");
  }
}

}  // namespace
}  // namespace ulma::store
