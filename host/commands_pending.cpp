// Placeholder bodies for the document, dialog and folder commands, and placeholder dialog and
// reveal services. Each answers an error saying it is not available yet. This file goes away as a
// whole when the real bodies and services land.
#include <string>

#include "commands.hpp"

namespace ulma {

namespace {

UlmaError pending(std::string_view command) {
  return UlmaError::make("not-available", std::string(command) + " is not available yet");
}

class PendingDialogs final : public DialogService {
 public:
  void open_files(const std::vector<DialogFilter>&, bool, OpenDone done) override {
    done(pending("open_file_dialog"));
  }
  void save_file(const std::vector<DialogFilter>&, const std::string&, SaveDone done) override {
    done(pending("save_file_dialog"));
  }
};

class PendingReveal final : public RevealService {
 public:
  Status show_item(const std::filesystem::path&) override {
    return pending("reveal_in_file_manager");
  }
};

}  // namespace

std::unique_ptr<DialogService> make_native_dialog_service(_GtkWindow*) {
  return std::make_unique<PendingDialogs>();
}
std::unique_ptr<RevealService> make_native_reveal_service() {
  return std::make_unique<PendingReveal>();
}

void open_file_dialog(HostContext&, const OpenFileDialogArgs&, Reply reply) {
  reply(Outcome::error(pending("open_file_dialog")));
}
void save_file_dialog(HostContext&, const SaveFileDialogArgs&, Reply reply) {
  reply(Outcome::error(pending("save_file_dialog")));
}
Outcome save_text_document(HostContext&, const SaveTextDocumentArgs&) {
  return Outcome::error(pending("save_text_document"));
}
Outcome read_text_document(HostContext&, const ReadTextDocumentArgs&) {
  return Outcome::error(pending("read_text_document"));
}
Outcome save_binary_document(HostContext&, const SaveBinaryDocumentArgs&) {
  return Outcome::error(pending("save_binary_document"));
}
Outcome read_binary_document(HostContext&, const ReadBinaryDocumentArgs&) {
  return Outcome::error(pending("read_binary_document"));
}
Outcome list_recent_documents(HostContext&, const ListRecentDocumentsArgs&) {
  return Outcome::error(pending("list_recent_documents"));
}
Outcome reveal_in_file_manager(HostContext&, const RevealInFileManagerArgs&) {
  return Outcome::error(pending("reveal_in_file_manager"));
}

}  // namespace ulma
