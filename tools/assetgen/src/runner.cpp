/*
 * Turns a list of jobs into files on disk, using worker threads that take the next job from a
 * shared counter. Each worker first compares the job's stamp and outputs, then either counts it as
 * skipped or runs it, writes its files and finally its stamp. The totals are shared by the workers
 * and changed under one mutex; an exception from running or writing a job is counted as a failure
 * and the worker moves on.
 */
#include "runner.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "rng.hpp"

namespace ulma {
namespace fs = std::filesystem;
namespace {

// A spec is "root:path", and a root other than "icons" means the assets folder. With no colon,
// npos + 1 wraps to 0, so the whole spec becomes the path under assets.
fs::path resolve(const RunOptions& opt, const std::string& spec) {
  const auto colon = spec.find(':');
  const std::string root = spec.substr(0, colon), rel = spec.substr(colon + 1);
  return (root == "icons" ? opt.icons : opt.assets) / rel;
}

std::string stamp_name(const std::string& key) {
  std::string s = key;
  for (char& c : s)
    if (c == '/') c = '_';
  return s + ".stamp";
}

// A file that cannot be opened reads as empty, so a missing stamp fails the comparison in
// up_to_date and the job runs.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_atomic(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    out.flush();
    // Throwing here comes before the rename, so a failed write leaves the previous file in place.
    if (!out) throw std::runtime_error("could not write " + tmp.string());
  }
  fs::rename(tmp, p);
}

bool up_to_date(const Job& j, const RunOptions& opt) {
  if (opt.force || opt.stamps.empty()) return false;
  if (read_all(opt.stamps / stamp_name(j.key)) != stamp_text(opt.generator_hash, j.key))
    return false;
  return std::all_of(j.outputs.begin(), j.outputs.end(),
                     [&](const std::string& o) { return fs::exists(resolve(opt, o)); });
}

// For example "assets:bank/a.wav" gives "bank"; a path without a slash gives the whole path.
std::string kind_of(const std::string& spec) {
  const std::string rel = spec.substr(spec.find(':') + 1);
  return spec.rfind("icons:", 0) == 0 ? "icons" : rel.substr(0, rel.find('/'));
}

}  // namespace

uint64_t file_hash(const fs::path& p) { return fnv1a64(read_all(p)); }

std::string stamp_text(uint64_t generator_hash, const std::string& key) {
  char b[64];
  std::snprintf(b, sizeof b, "%016llx %016llx\n", static_cast<unsigned long long>(generator_hash),
                static_cast<unsigned long long>(fnv1a64(key)));
  return b;
}

RunStats run_jobs(const std::vector<Job>& input, const RunOptions& opt) {
  std::vector<const Job*> jobs;
  for (const auto& j : input) jobs.push_back(&j);
  // Costly jobs start first, so a long one is less likely to run alone at the end; equal costs
  // keep their input order.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const Job* a, const Job* b) { return a->cost > b->cost; });
  RunStats stats;
  std::mutex mu;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // fetch_add hands each index to one worker, so no job runs twice.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      const Job& j = *jobs[i];
      if (up_to_date(j, opt)) {
        std::lock_guard lock(mu);
        ++stats.skipped;
        for (const auto& o : j.outputs)
          stats.bytes_by_kind[kind_of(o)] += fs::file_size(resolve(opt, o));
        continue;
      }
      try {
        const auto outs = j.run();
        uint64_t total = 0;
        for (const auto& o : outs) {
          write_atomic((o.root == Root::Icons ? opt.icons : opt.assets) / o.path, o.bytes);
          total += o.bytes.size();
        }
        // The stamp follows the outputs, so a failed output write cannot leave a new stamp behind.
        if (!opt.stamps.empty()) {
          const std::string st = stamp_text(opt.generator_hash, j.key);
          write_atomic(opt.stamps / stamp_name(j.key), Bytes(st.begin(), st.end()));
        }
        std::lock_guard lock(mu);
        ++stats.generated;
        for (const auto& o : outs)
          stats.bytes_by_kind[o.root == Root::Icons ? "icons"
                                                    : o.path.substr(0, o.path.find('/'))] +=
              o.bytes.size();
        if (!opt.quiet)
          std::printf("assetgen: %-28s %10llu bytes\n", j.key.c_str(),
                      static_cast<unsigned long long>(total));
      } catch (const std::exception& e) {
        std::lock_guard lock(mu);
        ++stats.failed;
        std::fprintf(stderr, "assetgen: %s failed: %s\n", j.key.c_str(), e.what());
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, opt.threads); ++t) pool.emplace_back(worker);
  // Joining first lets stats be read without the lock, and keeps the locals the workers hold by
  // reference alive.
  for (auto& t : pool) t.join();
  return stats;
}

}  // namespace ulma
