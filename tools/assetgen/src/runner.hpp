// Runs jobs on a pool of threads, skipping a job whose stamp (generator hash + job key) matches
// and whose outputs all exist. Files are written to a temporary name and renamed into place.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jobs.hpp"

namespace ulma {

struct RunOptions {
  std::filesystem::path assets, icons, stamps;  // stamps empty: never skip
  int threads = 1;
  bool force = false;
  uint64_t generator_hash = 0;
  bool quiet = false;
};

struct RunStats {
  int generated = 0, skipped = 0, failed = 0;
  std::map<std::string, uint64_t> bytes_by_kind;  // by first path segment (bank, specimen, …)
};

RunStats run_jobs(const std::vector<Job>& jobs, const RunOptions& opt);
uint64_t file_hash(const std::filesystem::path& p);  // FNV-1a 64 of a file's bytes
std::string stamp_text(uint64_t generator_hash, const std::string& key);

}  // namespace ulma
