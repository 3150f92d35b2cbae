// Fakes of the platform services and a staged machine for the command bodies: a home folder
// of its own, a dialog service the test answers by hand, and a file manager that records.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "../commands.hpp"
#include "store_tmpdir.hpp"

namespace ulma::testing {

class FakeDialogs final : public DialogService {
 public:
  struct OpenCall {
    std::vector<DialogFilter> filters;
    bool multiple;
    OpenDone done;
  };
  struct SaveCall {
    std::vector<DialogFilter> filters;
    std::string default_name;
    SaveDone done;
  };
  void open_files(const std::vector<DialogFilter>& f, bool multiple, const std::filesystem::path& folder,
                  OpenDone done) override {
    open_folders.push_back(folder);
    opens.push_back({f, multiple, std::move(done)});
  }
  void save_file(const std::vector<DialogFilter>& f, const std::string& name,
                 const std::filesystem::path& folder, SaveDone done) override {
    save_folders.push_back(folder);
    saves.push_back({f, name, std::move(done)});
  }
  std::deque<OpenCall> opens;
  std::deque<SaveCall> saves;
  std::vector<std::filesystem::path> open_folders, save_folders;
};

class FakeReveal final : public RevealService {
 public:
  Status show_item(const std::filesystem::path& p) override {
    shown.push_back(p);
    if (refuse) return UlmaError::make("reveal-failed", *refuse);
    return Unit{};
  }
  std::vector<std::filesystem::path> shown;
  std::optional<std::string> refuse;
};

// A machine whose documents folder is <tmp>/home/Documents, so the data root is .../ULMA.
struct Machine {
  TempDir tmp;
  std::filesystem::path home = tmp / "home";
  Environment env = Environment::fixed({{"HOME", home.string()}}, "test.ulma");
  UlmaState state;
  FakeDialogs dialogs;
  FakeReveal reveal;
  HostContext ctx{state, env, dialogs, reveal};

  Machine() { std::filesystem::create_directories(home); }
  std::filesystem::path root() const { return home / "Documents" / "ULMA"; }
  std::filesystem::path outside() const { return tmp.path(); }
};

// The single answer of a body that must reply before returning.
struct Captured {
  std::optional<Outcome> outcome;
  Reply reply() {
    return [this](Outcome o) { outcome.emplace(std::move(o)); };
  }
};

}  // namespace ulma::testing
