// assetgen --out web/assets [--icons DIR] [--stamps DIR] [--jobs N] [--force] [--only PREFIX]
// [--list]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "runner.hpp"

// Reads the options, narrows the job list, runs it and prints a summary. The exit code is 0 on
// success or after --list, 1 if a job failed and 2 for a bad command line.
int main(int argc, char** argv) {
  using namespace ulma;
  RunOptions opt;
  opt.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string only;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so an option may call this only once. It ends
    // the program when nothing follows.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "assetgen: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--out")
      opt.assets = value();
    else if (a == "--icons")
      opt.icons = value();
    else if (a == "--stamps")
      opt.stamps = value();
    else if (a == "--jobs")
      opt.threads = std::max(1, std::atoi(value().c_str()));
    else if (a == "--only")
      only = value();
    else if (a == "--force")
      opt.force = true;
    else if (a == "--list")
      list = true;
    else if (a == "--quiet")
      opt.quiet = true;
    else {
      std::fprintf(stderr, "assetgen: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::vector<Job> jobs;
  // Keeps jobs whose key starts with the prefix; an empty one matches all. "specimen" also selects
  // "specimen2/0", while "specimen/" does not.
  for (auto& j : all_jobs())
    if (j.key.rfind(only, 0) == 0) jobs.push_back(std::move(j));
  // Comes before the --out check so that listing needs no directory, and before the icon filter,
  // so icon outputs are listed too.
  if (list) {
    for (const auto& j : jobs)
      for (const auto& o : j.outputs) std::printf("%s\n", o.c_str());
    return 0;
  }
  if (opt.assets.empty()) {
    std::fprintf(stderr, "assetgen: --out DIR is required\n");
    return 2;
  }
  if (opt.icons.empty()) {  // without a place for them, the window icons are not drawn
    std::erase_if(jobs, [](const Job& j) { return j.key == "icons"; });
  }
  // Hashes the running program itself, so a changed build gives a different value.
  opt.generator_hash = file_hash("/proc/self/exe");
  const auto t0 = std::chrono::steady_clock::now();
  const RunStats s = run_jobs(jobs, opt);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  unsigned long long total = 0;
  for (const auto& [k, v] : s.bytes_by_kind) total += v;
  std::printf("assetgen: %d generated, %d up to date, %d failed, %.1f MB, %.1f s on %d threads\n",
              s.generated, s.skipped, s.failed, total / 1e6, secs, opt.threads);
  if (!opt.quiet)
    for (const auto& [k, v] : s.bytes_by_kind)
      std::printf("assetgen:   %-10s %8.2f MB\n", k.c_str(), v / 1e6);
  return s.failed ? 1 : 0;
}
