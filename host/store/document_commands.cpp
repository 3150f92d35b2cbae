// The four document commands: two saves routed through one target, two reads behind the guard.
#include <algorithm>

#include "../commands.hpp"
#include "base64.hpp"
#include "documents.hpp"
#include "leftovers.hpp"
#include "reading.hpp"
#include "sealed_bytes.hpp"

namespace ulma {

namespace {

// The length comes from the string, not from a terminator, so NUL bytes inside the contents are
// counted.
store::ByteView view(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

store::ByteView view(const std::vector<std::uint8_t>& b) { return {b.data(), b.size()}; }

// Shared ending of the three saves: an error passes through unchanged, and a success becomes the
// JSON answer.
Outcome saved(Result<store::SavedDocument> r) {
  if (!r.ok()) return Outcome::error(std::move(r.error()));
  return Outcome::value(r.value().to_json());
}

// A request can lower the cap but not raise it: with a cap of 100, asking 500 gives 100, asking 10
// gives 10 and asking 0 gives 0.
std::uint64_t read_limit(const std::optional<std::uint64_t>& asked, std::uint64_t cap) {
  return asked ? std::min(*asked, cap) : cap;
}

}  // namespace

Outcome save_text_document(HostContext& ctx, const SaveTextDocumentArgs& args) {
  return saved(store::write_to_target(ctx.state, ctx.env, args.target, view(args.contents)));
}

Outcome save_binary_document(HostContext& ctx, const SaveBinaryDocumentArgs& args) {
  // Decoded before the target is looked at: a bad text touches nothing.
  store::Base64Result decoded = store::decode_base64_strict(args.contents);
  // Empty text is no error: it decodes to zero bytes, which go on to the target.
  if (decoded.error) return Outcome::error(UlmaError::make("bad-base64", *decoded.error));
  return saved(store::write_to_target(ctx.state, ctx.env, args.target, view(decoded.bytes)));
}

// Tied to the cap for binary reads, so changing that constant moves both.
std::uint64_t save_limit_bytes() { return store::kReadLimitBytes; }

Outcome save_binary_bytes(HostContext& ctx, const SaveBinaryBytesArgs& args) {
  // The claimed size is checked before anything is mapped, and a size equal to the limit is
  // accepted.
  if (args.size > save_limit_bytes()) {
    // The path names the document when there is one, then the shelf name, then an empty string.
    // The conditional yields a temporary string, which the reference keeps alive to the end of the
    // block.
    const std::string& named = args.target.path ? *args.target.path : args.target.name.value_or("");
    return Outcome::error(
        store::too_large(args.size, save_limit_bytes(), store::document_kind(named)));
  }
  Result<store::SealedBytes> bytes = store::SealedBytes::map(args.fd, args.size);
  if (!bytes.ok()) return Outcome::error(std::move(bytes.error()));
  // The view is taken from the mapping, so `bytes` must stay in scope until the write has
  // returned.
  return saved(store::write_to_target(ctx.state, ctx.env, args.target, bytes.value().view()));
}

Outcome read_text_document(HostContext& ctx, const ReadTextDocumentArgs& args) {
  Result<fs::path> canonical = guard_read(ctx.state, ctx.env, ctx.state.named_by(args.path));
  if (!canonical.ok()) return Outcome::error(std::move(canonical.error()));
  // This deletes files, so it comes after the guard: a refused path changes nothing on disk. The
  // count it returns is ignored, and the read goes ahead either way.
  store::remove_own_temporaries(canonical.value(), std::chrono::system_clock::now());
  // Capped at what a page can use as text: one request never pulls an unbounded file into memory.
  Result<std::string> text =
      store::read_text_capped(canonical.value(), read_limit(args.limit, store::kTextReadLimitBytes));
  if (!text.ok()) return Outcome::error(std::move(text.error()));
  return Outcome::value(Json(std::move(text.value())));
}

Outcome read_binary_document(HostContext& ctx, const ReadBinaryDocumentArgs& args) {
  Result<fs::path> canonical = guard_read(ctx.state, ctx.env, ctx.state.named_by(args.path));
  if (!canonical.ok()) return Outcome::error(std::move(canonical.error()));
  store::remove_own_temporaries(canonical.value(), std::chrono::system_clock::now());
  // Same order as the text read, but with the binary cap, and the answer carries raw bytes instead
  // of JSON.
  Result<std::vector<std::uint8_t>> bytes = store::read_capped(canonical.value(), read_limit(args.limit, store::kReadLimitBytes));
  if (!bytes.ok()) return Outcome::error(std::move(bytes.error()));
  return Outcome::bytes(std::move(bytes.value()));
}

}  // namespace ulma
