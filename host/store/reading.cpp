/*
 * Loads a whole regular file into memory while holding it to a byte limit, and words the refusals.
 * Both public readers go through read_into, which opens the file, judges the open descriptor and
 * then reads to the end; the text reader checks the encoding afterwards. The limit is tested on
 * the reported size and again on the bytes received, since the file may grow in between.
 */
#include "reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fd.hpp"
#include "utf8.hpp"

namespace ulma::store {

std::string_view document_kind(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ext == ".ulma") return "a ULMA document";
  if (ext == ".room") return "a room";
  for (std::string_view audio : {".wav", ".mp3", ".ogg", ".flac", ".m4a", ".aac", ".opus", ".webm"})
    if (ext == audio) return "a recording";
  return "a document";
}

std::string mebibytes_text(std::uint64_t bytes) {
  // Tenths rounded up, so a file over the limit never reads as the limit itself.
  const std::uint64_t tenths = (bytes / 1048576) * 10 + ((bytes % 1048576) * 10 + 1048575) / 1048576;
  // One byte over 512 MiB gives 5120 + (10 + 1048575) / 1048576 = 5121 tenths, "512.1"; exactly
  // 512 MiB gives 5120, and the zero tenth is dropped.
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

UlmaError too_large(std::uint64_t size, std::uint64_t limit, std::string_view kind) {
  return UlmaError::make("too-large", "file is " + mebibytes_text(size) + " MB; " + std::string(kind) +
                                          " may be at most " + mebibytes_text(limit) + " MB");
}

namespace {

// Reads into any contiguous byte container; one spare byte notices a file that grew meanwhile.
template <class Buffer>
Result<Buffer> read_into(const std::filesystem::path& path, std::uint64_t limit) {
  // Without O_NONBLOCK a FIFO would hold the main thread until some writer came along.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return UlmaError::io_errno(errno);
  // Asking the descriptor rather than the path ties these checks to the very file that is read
  // below.
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return UlmaError::io_errno(errno);
  if (S_ISDIR(st.st_mode)) return UlmaError::io_errno(EISDIR);
  if (!S_ISREG(st.st_mode)) return UlmaError::make("io", "not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) return too_large(size, limit, document_kind(path));

  Buffer bytes;
  bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > limit) break;
      // Growth stops at limit + 1, enough to prove the file too long. The new size is above `got`
      // here, so read is never asked for zero bytes, whose answer of 0 would pass for the end of
      // the file.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, bytes.size() * 2 + 4096)));
    }
    const ssize_t n = ::read(fd.get(), reinterpret_cast<char*>(bytes.data()) + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return UlmaError::io_errno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) {
    // `got` stops at limit + 1, so the message asks for the current size and falls back to `got`.
    struct stat now{};
    return too_large(::fstat(fd.get(), &now) == 0 ? static_cast<std::uint64_t>(now.st_size) : got, limit,
                     document_kind(path));
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_capped(const std::filesystem::path& path, std::uint64_t limit) {
  return read_into<std::vector<std::uint8_t>>(path, limit);
}

Result<std::string> read_text_capped(const std::filesystem::path& path, std::uint64_t limit) {
  Result<std::string> text = read_into<std::string>(path, limit);
  if (!text.ok()) return text.error();
  if (!is_valid_utf8(text.value())) return UlmaError::make("io", "stream did not contain valid UTF-8");
  return text;
}

}  // namespace ulma::store
