/*
 * Runs small in-memory jobs through run_jobs in temporary directories and checks the returned
 * counts and the files on disk. The first test calls it repeatedly on the same directories, so
 * each step relies on what earlier runs left there and their order matters.
 */
#include "runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

using namespace ulma;
namespace fs = std::filesystem;

TEST(Runner, SkipsUpToDateJobsAndRerunsWhenTheGeneratorChanges) {
  // The process id keeps concurrent test processes apart, and the removal clears leftovers that
  // could make the first run skip.
  const fs::path root =
      fs::temp_directory_path() / ("assetgen-runner-" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Atomic so the count stays right if the job is called from another thread.
  std::atomic<int> runs{0};
  std::vector<Job> jobs = {
      {"k/one",
       {"assets:k/one.txt"},
       [&] {
         ++runs;
         // Root::Assets with this relative path must correspond to the declared output
         // "assets:k/one.txt".
         return std::vector<Output>{{Root::Assets, "k/one.txt", Bytes{'h', 'i'}}};
       },
       1}};
  RunOptions opt{root / "a", root / "i", root / "s", 2, false, 42, true};
  EXPECT_EQ(run_jobs(jobs, opt).generated, 1);
  EXPECT_EQ(run_jobs(jobs, opt).skipped, 1);
  EXPECT_EQ(runs, 1);
  opt.generator_hash = 43;
  EXPECT_EQ(run_jobs(jobs, opt).generated, 1);
  // The hash stays at 43, so the deleted file is the only reason for this rerun.
  fs::remove(root / "a/k/one.txt");
  EXPECT_EQ(run_jobs(jobs, opt).generated, 1);  // a missing output is made again
  // The first run, the new hash and the deleted file make three; the skipped run never called the
  // job.
  EXPECT_EQ(runs, 3);
  std::ifstream in(root / "a/k/one.txt");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "hi");
  fs::remove_all(root);
}

TEST(Runner, AFailingJobIsCountedAndOthersStillRun) {
  const fs::path root = fs::temp_directory_path() / ("assetgen-fail-" + std::to_string(::getpid()));
  // The failing job is listed first, so the good one shows that work continues after an exception.
  // Its lambda spells out the return type because a body that only throws would be deduced as
  // void.
  std::vector<Job> jobs = {{"bad",
                            {"assets:bad.txt"},
                            []() -> std::vector<Output> { throw std::runtime_error("boom"); },
                            2},
                           {"good",
                            {"assets:good.txt"},
                            [] {
                              return std::vector<Output>{{Root::Assets, "good.txt", Bytes{'x'}}};
                            },
                            1}};
  RunOptions opt{root / "a", root / "i", {}, 1, false, 1, true};
  const auto s = run_jobs(jobs, opt);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(s.generated, 1);
  EXPECT_TRUE(fs::exists(root / "a/good.txt"));
  fs::remove_all(root);
}
