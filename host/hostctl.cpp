// ulma-hostctl CMD [JSON]: runs one host command through the same dispatcher the window uses and
// prints its answer: the value as JSON on stdout (exit 0), raw bytes for read_binary_document,
// or the rejection (an error record, or the shell's plain string as a JSON string) on stdout
// with exit 1; argument text the window would refuse is refused the same way. Without a window there are no dialogs and no file manager.
#include <cstdio>
#include <iostream>

#include "lib.hpp"

namespace {

class NoDialogs final : public ulma::DialogService {
 public:
  void open_files(const std::vector<ulma::DialogFilter>&, bool, const std::filesystem::path&,
                  OpenDone done) override {
    done(ulma::UlmaError::make("dialog-failed", "ulma-hostctl has no window for a dialog"));
  }
  void save_file(const std::vector<ulma::DialogFilter>&, const std::string&,
                 const std::filesystem::path&, SaveDone done) override {
    done(ulma::UlmaError::make("dialog-failed", "ulma-hostctl has no window for a dialog"));
  }
};

class NoFileManager final : public ulma::RevealService {
 public:
  ulma::Status show_item(const std::filesystem::path&) override {
    return ulma::UlmaError::make("reveal-failed", "ulma-hostctl does not open the file manager");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: ulma-hostctl COMMAND [JSON-ARGUMENTS]\n");
    return 2;
  }
  // The window's own reading of the argument text: what it refuses, this refuses alike.
  ulma::ParsedArguments parsed{ulma::Json::object(), {}};
  if (argc == 3) parsed = ulma::parse_arguments(argv[1], argv[2]);
  ulma::UlmaState state;
  // Grants a command-line document exactly as the window's setup hook would, when asked to.
  if (const char* doc = std::getenv("ULMA_HOSTCTL_GRANT")) state.grant(doc);
  const ulma::Environment env =
      ulma::Environment::system(std::string(ulma::studio_flavour().application_id));
  NoDialogs dialogs;
  NoFileManager reveal;
  ulma::HostContext ctx{state, env, dialogs, reveal};
  int status = 1;
  const auto answer = [&](ulma::Outcome o) {
    const auto dump = [](const ulma::Json& j) {
      return j.dump(-1, ' ', false, ulma::Json::error_handler_t::replace);
    };
    if (o.is_value()) {
      std::cout << dump(o.json()) << "\n";
      status = 0;
    } else if (o.is_bytes()) {
      std::fwrite(o.data().data(), 1, o.data().size(), stdout);
      status = 0;
    } else if (o.is_error()) {
      std::cout << dump(o.err().to_json()) << "\n";
    } else {
      std::cout << dump(ulma::Json(o.refusal_text())) << "\n";
    }
  };
  if (!parsed.args) {
    answer(ulma::Outcome::refusal(ulma::is_command(argv[1]) ? parsed.refusal
                                                            : ulma::not_found_text(argv[1])));
  } else {
    ulma::dispatch(ctx, argv[1], *parsed.args, answer);
  }
  std::cout.flush();
  return status;
}
