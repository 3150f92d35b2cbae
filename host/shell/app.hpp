// The desktop application: single instance, the window "main", the setup hook and the second
// launch, over the web view of webview.hpp.
#pragma once

#include <span>

#include "../lib.hpp"

namespace ulma {

struct AppOptions {
  const Flavour* flavour = nullptr;
  std::span<const std::uint8_t> asset_blob;  // the embedded table
  bool selftest = false;                      // the test build: report lines, start page override
};

// Runs the application to its end and returns the process's exit status.
int run_app(const AppOptions& options, int argc, char** argv);

}  // namespace ulma
