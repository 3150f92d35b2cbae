// The generation plan: one job per independent piece of work, each naming every file it writes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "audio_io.hpp"

namespace ulma {

enum class Root { Assets, Icons };

struct Output {
  Root root;
  std::string path;  // relative to its root
  Bytes bytes;
};

struct Job {
  std::string key;                   // unique; part of the stamp
  std::vector<std::string> outputs;  // "assets:<path>" or "icons:<path>"
  std::function<std::vector<Output>()> run;
  double cost;  // rough weight, heaviest first
};

std::vector<Job> all_jobs();

}  // namespace ulma
