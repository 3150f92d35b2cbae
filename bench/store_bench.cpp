// The document store's cost: saves per second (each one written, flushed to disk and renamed)
// of a 4 KiB and a 16 MiB document, and the time to list a shelf of 10,000 files. Built with the
// host (so an interface change breaks the build, not the bench) and run by bench/store.sh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "commands.hpp"
#include "store/base64.hpp"

using namespace ulma;
using Clock = std::chrono::steady_clock;

namespace {
struct NoDialogs final : DialogService {
  void open_files(const std::vector<DialogFilter>&, bool, const std::filesystem::path&, OpenDone) override {}
  void save_file(const std::vector<DialogFilter>&, const std::string&, const std::filesystem::path&,
                 SaveDone) override {}
};
struct NoReveal final : RevealService {
  Status show_item(const std::filesystem::path&) override { return Unit{}; }
};
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
}  // namespace

int main(int, char** argv) {
  const std::string home = argv[1];
  const Environment env = Environment::fixed({{"HOME", home}}, "bench.ulma");
  UlmaState state;
  NoDialogs dialogs;
  NoReveal reveal;
  HostContext ctx{state, env, dialogs, reveal};
  std::printf("| operation | size | runs | total s | per second | ms each |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const auto row = [](const char* op, const char* size, int runs, double s) {
    std::printf("| %s | %s | %d | %.3f | %.1f | %.3f |\n", op, size, runs, s, runs / s, 1000 * s / runs);
  };

  struct Case { const char* label; std::size_t bytes; int runs; };
  for (Case c : {Case{"4 KiB", 4096, 200}, Case{"16 MiB", 16u << 20, 12}}) {
    const std::string doc(c.bytes, 'u');
    // Overwriting one name, as the page re-saves a session.
    auto t = Clock::now();
    for (int i = 0; i < c.runs; ++i) {
      Outcome o = save_text_document(ctx, {WriteTarget{UlmaDir::Sessions, "field.ulma", std::nullopt, true}, doc});
      if (!o.is_value()) { std::fprintf(stderr, "%s\n", o.err().message.c_str()); return 1; }
    }
    row("save_text_document, overwrite", c.label, c.runs, seconds_since(t));
    // A new numbered name each time.
    t = Clock::now();
    for (int i = 0; i < c.runs; ++i)
      save_text_document(ctx, {WriteTarget{UlmaDir::Exports, "take.wav", std::nullopt, false}, doc});
    row("save_text_document, unique name", c.label, c.runs, seconds_since(t));
    const std::string b64 = store::encode_base64(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
    t = Clock::now();
    for (int i = 0; i < c.runs; ++i)
      save_binary_document(ctx, {WriteTarget{UlmaDir::Recordings, "take.wav", std::nullopt, true}, b64});
    row("save_binary_document (Base64)", c.label, c.runs, seconds_since(t));
  }

  // A shelf of 10,000 files with scattered times.
  const std::string shelf = home + "/Documents/ULMA/Banks";
  std::filesystem::create_directories(shelf);
  for (int i = 0; i < 10000; ++i) {
    const std::string p = shelf + "/moment-" + std::to_string(i) + ".ulma";
    std::ofstream(p) << i;
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() -
                                            std::chrono::seconds((i * 7919) % 10000));
  }
  for (std::uint64_t limit : {25u, 500u}) {
    const int runs = 20;
    auto t = Clock::now();
    std::size_t n = 0;
    for (int i = 0; i < runs; ++i) n = list_recent_documents(ctx, {UlmaDir::Banks, limit}).json().size();
    const double s = seconds_since(t);
    std::printf("| list_recent_documents, limit %zu of 10,000 files | %zu entries | %d | %.3f | %.1f | %.3f |\n",
                static_cast<std::size_t>(limit), n, runs, s, runs / s, 1000 * s / runs);
  }
  return 0;
}
