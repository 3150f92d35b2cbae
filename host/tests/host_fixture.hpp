// A temporary home for host tests: a fresh folder, an environment that points HOME at it, and
// services that refuse, so the dispatcher can run without a display.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands.hpp"

namespace ulma::testing {

// Owns one folder under the system's temporary directory and removes it with all its contents when
// it goes out of scope.
class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulma-host-XXXXXX").string();
    // mkdtemp() writes the chosen name over the X's in place, so tmpl holds the real path
    // afterwards.
    const char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    // Resolves links in the temporary path, so that paths built from it equal the canonical ones
    // the host answers with.
    path_ = std::filesystem::canonical(tmpl);
  }
  ~TempHome() {
    std::error_code ec;
    // A test may have taken rights from this folder, and without them its contents could not be
    // removed. Both calls use the error_code form, because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  Environment env(std::vector<std::pair<std::string, std::string>> extra = {}) const {
    extra.emplace_back("HOME", path_.string());
    return Environment::fixed(std::move(extra), "io.example.Test");
  }
  // Only names the folder; nothing exists there until a test or a command makes it.
  std::filesystem::path root() const { return path_ / "Documents" / "ULMA"; }
  void write(const std::filesystem::path& p, const std::string& text) const {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

class RefusingDialogs final : public DialogService {
 public:
  // Answers before returning, so a dialog command settles within the dispatch() call.
  void open_files(const std::vector<DialogFilter>&, bool, const std::filesystem::path&,
                  OpenDone done) override {
    done(UlmaError::make("dialog-failed", "no dialogs in tests"));
  }
  void save_file(const std::vector<DialogFilter>&, const std::string&, const std::filesystem::path&,
                 SaveDone done) override {
    done(UlmaError::make("dialog-failed", "no dialogs in tests"));
  }
};

class RefusingReveal final : public RevealService {
 public:
  Status show_item(const std::filesystem::path&) override {
    return UlmaError::make("reveal-failed", "no file manager in tests");
  }
};

}  // namespace ulma::testing
